#include "screen/status_line.h"

#include "console/console.h"

namespace vespad {

void show_notice(const std::string& text) {
  con::Screen& s = con::screen();
  int col = s.col, row = s.row;
  con::go_to(1, con::kRows);
  con::clear_eol();
  con::put_text_in_row(text.c_str());
  con::go_to(col, row);
}

void show_key_bar(Place) {}

}  // namespace vespad
