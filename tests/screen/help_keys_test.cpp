// The help as the program opens it (R or Ins at the main menu): its pages
// turned by their keys, every other key ignored, and the data screen back
// as it was after Esc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "help/help_pages.h"
#include "help/page_checks.h"
#include "support/key_script.h"
#include "support/run_program.h"

namespace {

using con::extended_key;
using con::keys;
using con::operator+;
using help_test::expect_page;
using help_test::page_holds;
using Keys = std::vector<int>;

// Scan codes of the extended keys.
constexpr int kF1 = 59, kF10 = 68, kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77,
              kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;

// A data screen with values: a label, an element, a load point with its
// results and Z0.
const Keys kWithValues =
    keys("lLTest network\r1") + keys("10\r50\r0\r") + keys("s50\r\r") + keys("ees100\r10\r\r");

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

// Page 4 quotes the element sub-menu's prompt exactly as the sub-menu writes
// it, and gives the element prompts in their general form: checked against
// what the program itself puts on the prompt line.
TEST(HelpPages, PageFourQuotesTheElementPromptsAsTheProgramShowsThem) {
  const std::string menu = "<E>nter, <C>hange, <I>nsert, <D>elete ELEMENT, or <ENTER>: < >";
  EXPECT_TRUE(page_holds(3, menu));
  EXPECT_EQ(test::trimmed_row(test::run_program("e").screen, 24), menu);

  std::string type_prompt = test::trimmed_row(test::run_program("ee").screen, 24);
  ASSERT_EQ(type_prompt.rfind("ELEMENT #1", 0), 0u) << type_prompt;
  type_prompt[9] = ' ';  // the general form has # and no number
  EXPECT_TRUE(page_holds(3, type_prompt)) << type_prompt;

  std::string react_prompt = test::trimmed_row(test::run_program("ees").screen, 24);
  const std::string react_tail = "REACTANCE <+ for XL> <- for XC>:";
  ASSERT_NE(react_prompt.find(react_tail), std::string::npos) << react_prompt;
  EXPECT_TRUE(page_holds(3, "ELEMENT # (SERIES/PARALLEL) " + react_tail));

  std::string freq_prompt = test::trimmed_row(test::run_program("ees100\r").screen, 24);
  const std::string freq_tail = " @ Freq. <.5-500mhz> :";
  ASSERT_NE(freq_prompt.find(freq_tail), std::string::npos) << freq_prompt;
  EXPECT_TRUE(page_holds(3, "(XL/XC) " + freq_tail));
}

}  // namespace
