// A help page as the pager shows it, checked cell for cell: the pager's
// tests and those of the help opened from the program share it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "help/help_pages.h"

namespace help_test {

// Row 25 while a page is shown: the legend, with the PC's down and up arrows.
inline std::string legend_row() {
  std::string text = "PRESS: <ENTER> <";
  text += char(25);
  text += "> <Pg Dn> <";
  text += char(24);
  text += "> <Pg Up> <Esc> ";
  return text + std::string(con::kCols - text.size(), ' ');
}

// Checks that `s` shows help page pg (0 to kHelpPages - 1) the way the pager draws it.
inline void expect_page(const con::Screen& s, int pg) {
  for (int r = 1; r <= vespad::kHelpLines; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(s.row_text(r), std::string(vespad::help_page_text[pg][r - 1]));
  }
  EXPECT_EQ(s.row_text(25), legend_row());
  EXPECT_EQ(s.at(17, 25).ch, 25);
  EXPECT_EQ(s.at(29, 25).ch, 24);
  EXPECT_EQ(s.col, 46);
  EXPECT_EQ(s.row, 25);
  EXPECT_TRUE(s.cursor_hidden());
}

// Whether a line of page pg (0 to kHelpPages - 1) holds `text`.
inline bool page_holds(int pg, const std::string& text) {
  for (const auto& line : vespad::help_page_text[pg])
    if (std::string(line).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace help_test
