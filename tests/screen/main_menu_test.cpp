// The data screen as the program draws it at start, and the main menu's keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/network.h"
#include "support/run_program.h"

namespace {

using con::extended_key;
using con::keys;
using con::operator+;

// Rows 1 to 25 in order, without the blanks at their right end, so row r is element r - 1. The
// loop in expect_start_screen indexes the table unchecked: it must keep an entry for each of the
// 25 rows, empty ones included.
const std::vector<std::string> kStartScreen = {
    "VESPAD         ++++ Calculate RF Networks by TRIAL & ERROR ++++",
    "",
    "LABEL:",
    "",
    " Network: <LOAD><INPUT>",
    "+- ELEM # -+--- 1  ---+--- 2  ---+--- 3  ---+--- 4  ---+--- 5  ---+--- 6  ---+",
    "| Ser/Par  |          |          |          |          |          |          |",
    "+- XL/XC  -+---    ---+---    ---+---    ---+---    ---+---    ---+---    ---|",
    "|  React.  |          |          |          |          |          |          |",
    "+----------+----------+----------+----------+----------+----------+----------+",
    "|  Freq.   |          |          |          |          |          |          |",
    "+----------+----------+----------+----------+----------+----------+----------+",
    "|  Value   |          |          |          |          |          |          |",
    "+----------+----------+----------+----------+----------+----------+----------+",
    " Network Input and Load Impedance:",
    "+----------+----------+----------+---------------------+----------+----------+",
    "| Freq(mHz)| - R -- LOAD  -- X - | - INPUT --- PHASE - | - R -- INPUT -- X - |",
    "| .5 - 500 |.01 - 10K | 0 - 10K  |   VSWR   |  SHIFT   |   OHMS   |   OHMS   |",
    "+----------+----------+----------+----------+----------+----------+----------+",
    "|          |          |          |          |          |          |          |",
    "|          |          |          |          |          |          |          |",
    "|          |          |          |          |          |          |          |",
    "+----------+----------+----------+----------+----------+----------+----------+",
    "EDIT NETWORK <E>lements, <L>oads, <R>ead info, <S>tart-over, or <Q>uit: < >",
    "F1 Help F2 Chart F3 Detail F4 Tune F5 Follow F6 Design F7 Band ^P Print ^U Undo",
};

// Also used after keys that should leave no trace, so a leftover notice on row 25 or a prompt
// other than the main menu's on row 24 fails here too.
void expect_start_screen(const test::Run& run) {
  for (int r = 1; r <= 25; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(test::trimmed_row(run.screen, r), kStartScreen[r - 1]);
  }
  // Columns count from 1: 74 is the blank between '<' and '>' that ends the prompt on row 24.
  EXPECT_EQ(run.screen.col, 74);
  EXPECT_EQ(run.screen.row, 24);
}

TEST(StartScreen, IsDrawnWholeWithTwoBells) {
  test::Run run = test::run_program(std::vector<int>{});
  expect_start_screen(run);
  EXPECT_EQ(run.bells, 2);
  // The script ran out with the program still at its menu; ended is true only where a key made it
  // quit.
  EXPECT_FALSE(run.ended);
  // The model is a global that outlives the run, so it can be read here as the run left it.
  EXPECT_EQ(vespad::network.elem_no, 0);
  EXPECT_EQ(vespad::check_invariants(), "");
  // The captions keep their trailing blanks: "LABEL: " and row 15's.
  EXPECT_EQ(run.row(3).substr(0, 8), "LABEL:  ");
  EXPECT_EQ(run.row(15).substr(0, 36), " Network Input and Load Impedance:  ");
}

TEST(MainMenu, EndsTheRunWithStatusZeroAndAClearScreen) {
  struct Case {
    const char* name;
    std::vector<int> codes;
  };
  // PgDn arrives as 0 and then 81, which is the code of 'Q'. The last case shows that refused keys
  // do not stop a later q from working.
  const std::vector<Case> cases = {
      {"Q", keys("Q")},
      {"q", keys("q")},
      {"Enter", keys("\r")},
      {"PgDn", extended_key(81)},
      {"after other keys", keys("x1") + keys("q")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run run = test::run_program(c.codes);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0);
    // The untrimmed row is compared, so each row must be a full 80 blanks.
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(run.row(r), std::string(80, ' '));
  }
}

TEST(MainMenu, OtherKeysShowThePromptAgainWithTheBell) {
  struct Case {
    const char* name;
    std::vector<int> codes;
    int bells;  // after the two of the start
  };
  const std::vector<Case> cases = {
      {"letter", keys("x"), 1},
      {"digit", keys("1"), 1},
      {"Esc", keys("\x1b"), 1},
      {"Backspace", keys("\b"), 1},
      {"space and high code", {' ', 200}, 2},
      // An extended key is two codes: the 0 rings, the scan code is a key.
      {"Up arrow (scan code 72, 'H')", extended_key(72), 2},
      {"F8 (scan code 66, 'B')", extended_key(66), 2},
      {"lower case of a menu letter is not a different command", keys("X"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run run = test::run_program(c.codes);
    EXPECT_FALSE(run.ended);
    expect_start_screen(run);
    // Space and code 200 are refused one by one: 2 at the start and 2 more make 4.
    EXPECT_EQ(run.bells, 2 + c.bells);
  }
}

TEST(MainMenu, StartOverRedrawsWithTwoBells) {
  // Del's scan code 83 is the code of 'S', so it starts over as the letter does.
  for (const auto& codes : {keys("S"), keys("s"), extended_key(83)}) {
    // Del is the only case of two codes, so the size tells it from the letters.
    SCOPED_TRACE(codes.size() == 2 ? "Del" : std::string(1, static_cast<char>(codes[0])));
    test::Run run = test::run_program(codes);
    expect_start_screen(run);
    // Two bells at the start and two for the redraw make 4; Del has 5.
    EXPECT_EQ(run.bells, codes.size() == 2 ? 5 : 4);  // Del's 0 rings once more
  }
}

TEST(MainMenu, StartOverKeepsLoadsAndZ0ButForgetsTheElements) {
  // A load point, Z0 and one element, then start-over.
  std::vector<int> codes = keys(
                               "l1"
                               "1\r"
                               "50\r"
                               "0\r"
                               "s50\r"
                               "\r") +
                           keys(
                               "ee"
                               "s25\r"
                               "1\r"
                               "\r");
  test::Run before = test::run_program(codes);
  // Three columns of 11 cells come before position 33, so this is the calculated part of the row.
  // The 50 ohm load with 25 ohms in series gives 50 + j25: against Z0 50 the reflection is 0.2425,
  // hence VSWR 1.2425 / 0.7575 = 1.64, and the shift is -atan(25 / 50) = -26.57 degrees.
  EXPECT_EQ(test::trimmed_row(before.screen, 20).substr(33),
            "|     1.64 |   -26.57 |    50.00 |    25.00 |");
  // Each run replays the whole script from the start, so this one differs from the run before only
  // by the final s.
  test::Run after = test::run_program(codes + keys("s"));
  EXPECT_EQ(test::trimmed_row(after.screen, 25),
            "start over removed 1 element: Ctrl+U brings it back");
  // The load table is blank here although the load is still stored, which is why the model is
  // checked separately below.
  expect_start_screen(test::run_program(codes + keys("sx")));  // the notice goes at a key
  EXPECT_EQ(vespad::network.elem_no, 0);
  // Load points and elements count from 1 in these arrays; the values are those left by the "sx"
  // run above.
  EXPECT_EQ(vespad::network.freq[1], 1);
  EXPECT_EQ(vespad::network.line_zo, 50);
  EXPECT_EQ(vespad::network.elem_react[1], 0);  // gone from the model; undo brings it back
  // The next calculation uses the stored load and Z0 with no elements.
  test::Run recalc = test::run_program(codes + keys("s"
                                                    "l\r"));
  // With no elements the input is the load itself, 50 + j0, which matches Z0 50: VSWR 1.00 and no
  // shift. The load's own three columns stay blank.
  EXPECT_EQ(test::trimmed_row(recalc.screen, 20),
            "|          |          |          |     1.00 |     0.00 |    50.00 |     0.00 |");
}

TEST(MainMenu, MenuKeysOpenTheirSubMenus) {
  test::Run elements = test::run_program(keys("e"));
  EXPECT_EQ(test::trimmed_row(elements.screen, 24),
            "<E>nter, <C>hange, <I>nsert, <D>elete ELEMENT, or <ENTER>: < >");
  test::Run loads = test::run_program(keys("L"));
  // Compared untrimmed because this prompt is 71 characters long and the main menu's is 75: the
  // end of the longer one must be wiped.
  EXPECT_EQ(loads.row(24),
            "ENTER/CHANGE Load Data Line <1...3>, <L>abel, <S>wr Z0, or <ENTER>: < >         ");
  EXPECT_EQ(loads.screen.col, 70);
  test::Run help = test::run_program(keys("r"));
  EXPECT_TRUE(help.screen.cursor_hidden());
  // Ins sends 0 and then 82, the code of 'R', so it opens the same screen as r; the hidden cursor
  // is the sign of it.
  test::Run ins = test::run_program(extended_key(82));
  EXPECT_TRUE(ins.screen.cursor_hidden());
  // Back from each, the main menu rings as it shows its prompt again.
  test::Run back =
      test::run_program(keys("e\r"
                             "l\r"
                             "r\x1b"));
  expect_start_screen(back);
  // Two at the start and one for each of the three returns.
  EXPECT_EQ(back.bells, 5);
}

}  // namespace
