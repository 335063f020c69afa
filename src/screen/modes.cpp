#include "screen/modes.h"

#include <cstring>

#include "console/console.h"
#include "model/calc.h"
#include "model/network.h"

namespace vespad {

void draw_mode_markers() {
  con::Screen& s = con::screen();
  // Written cell by cell: the text ends in column 80, where writing through
  // the console would move the cursor on into row 3.
  std::size_t n = std::strlen(kFollowMarker);
  for (std::size_t k = 0; k < n; ++k) {
    con::Cell& cell = s.at(kFollowMarkerColumn + static_cast<int>(k), 2);
    cell.ch = follow_frequency ? static_cast<unsigned char>(kFollowMarker[k]) : ' ';
    cell.attr = con::kDefaultAttr;
  }
}

std::string toggle_follow_frequency() {
  follow_frequency = !follow_frequency;
  con::Screen& s = con::screen();
  int col = s.col, row = s.row;
  calc_net();
  draw_mode_markers();
  con::go_to(col, row);
  return follow_frequency ? "reactances follow frequency" : "reactances as entered";
}

}  // namespace vespad
