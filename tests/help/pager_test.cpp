#include "help/pager.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/scripted_backend.h"
#include "help/page_checks.h"
#include "help/pages.h"
#include "support/key_script.h"

namespace {

using con::extended_key;
using con::keys;
using con::operator+;
using help_test::expect_page;

constexpr int kDown = 80;  // the scan code of the down arrow

// Called on its own, over a screen of every character and colour, with a
// small text window set: the pages take the whole screen and every cell comes
// back with its attribute.
class PagerOnItsOwn : public ::testing::Test {
 protected:
  void SetUp() override {
    con::attach(backend_);
    con::Screen& s = con::screen();
    // Codes of the whole 16-bit range, 256 and up (braille, Cyrillic) too.
    for (int n = 0; n < con::kCols * con::kRows; ++n) {
      s.cells[n].ch = static_cast<std::uint16_t>(n * 29 + 3);
      s.cells[n].attr = static_cast<std::uint8_t>(n * 13 + 1);
    }
    saved_ = s.cells;
    con::set_window(10, 5, 40, 20);
    con::go_to(3, 4);
  }
  void TearDown() override { con::detach(); }

  con::ScriptedBackend backend_;
  decltype(con::Screen::cells) saved_{};
};

TEST_F(PagerOnItsOwn, PutsBackEveryCellWithItsAttribute) {
  backend_.add(keys("\r") + extended_key(kDown) + keys("\x1b"));
  vespad::help();
  const con::Screen& s = con::screen();
  EXPECT_TRUE(s.cells == saved_);
  EXPECT_EQ(s.window, con::Window{});  // left at the whole screen
  EXPECT_FALSE(s.cursor_hidden());
  EXPECT_EQ(s.shape_start, 6);
  EXPECT_EQ(s.shape_end, 7);
  EXPECT_EQ(backend_.keys_left(), 0u);
  EXPECT_EQ(backend_.bells(), 0);
}

TEST_F(PagerOnItsOwn, DrawsThePagesOverTheWholeScreen) {
  // No Esc: the keys run out while page 3 is shown.
  backend_.add(keys("QQ"));
  EXPECT_THROW(vespad::help(), con::InputEnded);
  expect_page(con::screen(), 2);
  // Written in the console's own colours, none of the old screen's left.
  int other_attrs = 0;
  for (const con::Cell& cell : con::screen().cells) other_attrs += cell.attr != con::screen().attr;
  EXPECT_EQ(other_attrs, 0);
}

// page() on its own: each call hides the cursor and keeps its shape, however
// often it runs.
TEST_F(PagerOnItsOwn, EachPageKeepsTheCursorHiddenWithItsShape) {
  con::set_window(1, 1, con::kCols, con::kRows);
  for (int pg : {0, 1, 1, 3, 4}) {
    SCOPED_TRACE("page " + std::to_string(pg + 1));
    vespad::page(pg);
    expect_page(con::screen(), pg);
    EXPECT_EQ(con::screen().shape_start, 38);
    EXPECT_EQ(con::screen().shape_end, 7);
  }
}

}  // namespace
