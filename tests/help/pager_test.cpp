#include "help/pager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/scripted_backend.h"
#include "help/pages.h"
#include "support/run_program.h"

namespace {

using con::extended_key;
using con::keys;
using con::operator+;
using Keys = std::vector<int>;

// Scan codes of the extended keys.
constexpr int kF1 = 59, kF10 = 68, kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77,
              kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;

// Row 25 while a page is shown: the legend, with the PC's down and up arrows.
std::string legend_row() {
  std::string text = "PRESS: <ENTER> <";
  text += char(25);
  text += "> <Pg Dn> <";
  text += char(24);
  text += "> <Pg Up> <Esc> ";
  return text + std::string(con::kCols - text.size(), ' ');
}

// Checks that `s` shows help page pg (0 to kHelpPages - 1) the way the pager draws it.
void expect_page(const con::Screen& s, int pg) {
  for (int r = 1; r <= vespad::kHelpLines; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(s.row_text(r), std::string(vespad::pgm_info_msg[pg][r - 1]));
  }
  EXPECT_EQ(s.row_text(25), legend_row());
  EXPECT_EQ(s.at(17, 25).ch, 25);
  EXPECT_EQ(s.at(29, 25).ch, 24);
  EXPECT_EQ(s.col, 46);
  EXPECT_EQ(s.row, 25);
  EXPECT_TRUE(s.cursor_hidden());
}

// The help opens from the main menu with R.
test::Run in_help(const Keys& k) {
  return test::run_program(keys("r") + k);
}

TEST(Pager, OpensOnPageOneWithTheCursorHidden) {
  for (const Keys& open : {keys("r"), keys("R"), extended_key(kIns)}) {
    SCOPED_TRACE(open.size() == 1 ? std::string(1, char(open[0])) : "Ins");
    test::Run run = test::run_program(open);
    expect_page(run.screen, 0);
    EXPECT_EQ(run.screen.shape_start, 38);
    EXPECT_EQ(run.screen.shape_end, 7);
  }
}

// `k` typed n times.
Keys times(int n, const Keys& k) {
  Keys out;
  for (int i = 0; i < n; ++i) out = out + k;
  return out;
}

TEST(Pager, PagesForwardAndBackWithinItsLimits) {
  const int kLast = vespad::kHelpPages - 1;
  const Keys enter = keys("\r");
  struct Row {
    const char* name;
    Keys k;
    int page;
  } rows[] = {
      {"Enter", enter, 1},
      {"Down", extended_key(kDown), 1},
      {"PgDn", extended_key(kPgDn), 1},
      {"P", keys("P"), 1},
      {"Q", keys("Q"), 1},
      {"three forward", enter + extended_key(kDown) + keys("Q"), 3},
      {"forward past the last stays on the last", times(vespad::kHelpPages, enter), kLast},
      {"PgDn many times", times(vespad::kHelpPages + 2, extended_key(kPgDn)), kLast},
      {"Enter on the last page", times(kLast, enter) + keys("P"), kLast},
      {"Up from page 3", enter + enter + extended_key(kUp), 1},
      {"PgUp from page 3", enter + enter + extended_key(kPgUp), 1},
      {"H from page 3", enter + enter + keys("H"), 1},
      {"I from page 3", enter + enter + keys("I"), 1},
      {"Up on page 1", extended_key(kUp), 0},
      {"PgUp on page 1", extended_key(kPgUp), 0},
      {"H and I on page 1", keys("HI"), 0},
      {"back after pressing past the end", times(vespad::kHelpPages, enter) + extended_key(kUp),
       kLast - 1},
      {"forward after pressing past the start", extended_key(kUp) + extended_key(kUp) + enter, 1},
      {"to the end and all the way back",
       times(kLast, keys("P")) + times(kLast - 2, extended_key(kPgUp)) + keys("HI"), 0},
  };
  const int bells_in_help = in_help({}).bells;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::Run run = in_help(row.k);
    EXPECT_FALSE(run.ended);
    expect_page(run.screen, row.page);
    EXPECT_EQ(run.bells, bells_in_help);  // paging never rings
  }
}

// Keys the pager does not know change nothing, on the first page and on one
// where a mistaken step forward or back would show.
TEST(Pager, IgnoresEveryOtherKeyWithoutBellOrChange) {
  std::vector<std::pair<std::string, Keys>> ignored = {
      {"p", keys("p")},
      {"q", keys("q")},
      {"h", keys("h")},
      {"i", keys("i")},
      {"r", keys("r")},
      {"a", keys("a")},
      {"E", keys("E")},
      {"R", keys("R")},
      {"S", keys("S")},
      {"space", keys(" ")},
      {"1", keys("1")},
      {"Backspace", keys("\b")},
      {"Tab", keys("\t")},
      {"line feed", keys("\n")},
      {"Left", extended_key(kLeft)},
      {"Right", extended_key(kRight)},
      {"Home", extended_key(kHome)},
      {"End", extended_key(kEnd)},
      {"Ins", extended_key(kIns)},
      {"Del", extended_key(kDel)},
      {"code 255", keys("\xff")},
  };
  for (int f = kF1; f <= kF10; ++f)
    ignored.push_back({"F" + std::to_string(f - kF1 + 1), extended_key(f)});

  for (const Keys& before : {Keys{}, keys("\r")}) {
    const test::Run reference = in_help(before);
    for (const auto& [name, k] : ignored) {
      SCOPED_TRACE(name + (before.empty() ? " on page 1" : " on page 2"));
      test::Run run = in_help(before + k);
      EXPECT_FALSE(run.ended);
      EXPECT_EQ(run.screen, reference.screen);
      EXPECT_EQ(run.bells, reference.bells);
    }
  }
}

// A data screen with values: a label, an element, a load point with its
// results and Z0.
const Keys kWithValues =
    keys("lLTest network\r1") + keys("10\r50\r0\r") + keys("s50\r\r") + keys("ees100\r10\r\r");

TEST(Pager, EscRestoresTheDataScreenAndShowsTheCursorAgain) {
  const test::Run before = test::run_program(kWithValues);
  ASSERT_NE(test::trimmed_row(before.screen, 3).find("Test network"), std::string::npos);
  ASSERT_NE(before.row(20), test::run_program("").row(20)) << "no load point shown";
  ASSERT_NE(before.row(7), test::run_program("").row(7)) << "no element shown";
  ASSERT_EQ(before.screen.shape_start, 6);
  ASSERT_EQ(before.screen.shape_end, 7);

  for (const Keys& paging :
       {Keys{}, keys("\r\r\r\r"), extended_key(kPgDn) + extended_key(kPgUp) + keys("x")}) {
    SCOPED_TRACE("after " + std::to_string(paging.size()) + " paging codes");
    test::Run after = test::run_program(kWithValues + keys("r") + paging + keys("\x1b"));
    EXPECT_FALSE(after.ended);
    // The main menu shows its prompt again, so even its cursor is back.
    EXPECT_EQ(after.screen, before.screen);
    EXPECT_EQ(after.bells, before.bells + 1);  // the prompt's bell, nothing from the pager
  }
}

// The help leaves the program as it found it: the menus go on working.
TEST(Pager, MainMenuWorksAfterTheHelp) {
  test::Run run = test::run_program(keys("r\r\x1bq"));
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0);

  test::Run again = test::run_program(keys("r\r\x1br"));
  expect_page(again.screen, 0);  // every visit starts on page 1
}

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
