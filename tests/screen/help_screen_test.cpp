// The help as a component: run on its own over any screen, and driven key
// by key, its pages drawn into a screen of the test's.
#include "screen/help_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "console/console.h"
#include "console/scripted_backend.h"
#include "help/help_pages.h"
#include "help/page_checks.h"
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
class HelpOnItsOwn : public ::testing::Test {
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

TEST_F(HelpOnItsOwn, PutsBackEveryCellWithItsAttribute) {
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

TEST_F(HelpOnItsOwn, DrawsThePagesOverTheWholeScreen) {
  // No Esc: the keys run out while page 3 is shown.
  backend_.add(keys("QQ"));
  EXPECT_THROW(vespad::help(), con::InputEnded);
  expect_page(con::screen(), 2);
  // Written in the console's own colours, none of the old screen's left.
  int other_attrs = 0;
  for (const con::Cell& cell : con::screen().cells) other_attrs += cell.attr != con::screen().attr;
  EXPECT_EQ(other_attrs, 0);
}

// Driven without a console: the component's own screen, its own keys.
TEST(HelpScreen, TurnsItsPagesAndClosesAtEsc) {
  con::Screen s;
  vespad::Model model;
  vespad::HelpScreen help(vespad::kHelpPages + 3);  // clamped to the last page
  help.opened(s);
  help.render(s, model);
  expect_page(s, vespad::kHelpPages - 1);

  // Up: the page before, to be drawn again.
  vespad::Action a = help.on_key(vespad::Key{72, true}, model);
  ASSERT_TRUE(std::holds_alternative<vespad::act::Stay>(a));
  EXPECT_TRUE(std::get<vespad::act::Stay>(a).redraw);
  EXPECT_EQ(help.page(), vespad::kHelpPages - 2);
  help.render(s, model);
  expect_page(s, vespad::kHelpPages - 2);

  // A key the pager does not know: nothing to draw.
  a = help.on_key(vespad::Key{'x', false}, model);
  ASSERT_TRUE(std::holds_alternative<vespad::act::Stay>(a));
  EXPECT_FALSE(std::get<vespad::act::Stay>(a).redraw);
  EXPECT_EQ(help.page(), vespad::kHelpPages - 2);

  a = help.on_key(vespad::Key{27, false}, model);
  EXPECT_TRUE(std::holds_alternative<vespad::act::Close>(a));
  help.closed(s);
  EXPECT_TRUE(s.cells == con::Screen{}.cells);
  EXPECT_FALSE(s.cursor_hidden());
}

}  // namespace
