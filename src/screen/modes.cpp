#include "screen/modes.h"

#include <cstring>

#include "console/console.h"
#include "model/calc.h"
#include "model/model.h"
#include "model/network.h"
#include "screen/results.h"
#include "screen/session.h"

namespace vespad {

void draw_mode_markers(con::Screen& s, const Model& model) {
  const int n = static_cast<int>(std::strlen(kFollowMarker));
  auto cell = [&](int k) -> con::Cell& { return s.at(kFollowMarkerColumn + k, 2); };
  // Off: the marker's place is blanked only when it holds the marker.
  if (!model.follow_frequency) {
    for (int k = 0; k < n; ++k)
      if (cell(k).ch != static_cast<unsigned char>(kFollowMarker[k])) return;
  }
  // Written cell by cell: the text ends in column 80, where writing through
  // the console would move the cursor on into row 3.
  for (int k = 0; k < n; ++k)
    cell(k) =
        con::Cell{static_cast<std::uint16_t>(
                      model.follow_frequency ? static_cast<unsigned char>(kFollowMarker[k]) : ' '),
                  con::kDefaultAttr};
}

std::string toggle_follow_frequency() {
  Model draft = committed_model();
  draft.follow_frequency = !draft.follow_frequency;
  const con::Screen& s = con::screen();
  int col = s.col, row = s.row;
  draw_results(con::screen(), draft);
  show_file_name();  // row 2's names take the marker's place or give it back
  draw_mode_markers(con::screen(), draft);
  con::go_to(col, row);
  std::string what =
      draft.follow_frequency ? "reactances follow frequency" : "reactances as entered";
  commit(draft, what);
  return what;
}

}  // namespace vespad
