// The load sub-menu: load points cell by cell, Z0, the label, and the one
// calculation when it is left.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/network.h"
#include "screen/status_line.h"
#include "support/run_program.h"

namespace {

using con::extended_key;
using con::keys;
using con::operator+;

// Exactly 80 characters, the nine trailing blanks included, because run.row gives the whole screen
// row and the tests compare it unshortened.
const char* kLoadPrompt =
    "ENTER/CHANGE Load Data Line <1...3>, <L>abel, <S>wr Z0, or <ENTER>: < >         ";
// Seven cells of ten blanks between eight borders, 7 * 11 + 1 = 78 columns: the three typed values
// and the four results of one load point.
const std::string kBlankRow =
    "|          |          |          |          |          |          |          |";

// Load points 1 to 3 sit on rows 20 to 22. The first 34 characters are frequency, R and X with
// their borders, 3 * 11 + 1; the result cells begin at that last border.
std::string load_cells(const test::Run& run, int point) {
  return run.row(19 + point).substr(0, 34);
}

TEST(LoadMenu, PromptCoversRow24AndRunsOnIntoRow25) {
  // The script stops right after the key that opens the sub-menu, so the screen checked is the one
  // waiting for a choice.
  test::Run run = test::run_program(keys("l"));
  EXPECT_EQ(run.row(24), kLoadPrompt);
  // The prompt's blanks run into row 25; the key bar is drawn over them.
  EXPECT_EQ(test::trimmed_row(run.screen, 25), "F1 Help  ^P Print  ^U Undo  ^O Sweep");
  // Columns count from 1: the prompt's "<" is in column 69 and ">" in 71, so the cursor waits
  // between them.
  EXPECT_EQ(run.screen.col, 70);
  EXPECT_EQ(run.screen.row, 24);
  // Two bells have rung by the time the sub-menu is open. The later tests count their extra bells
  // from this 2.
  EXPECT_EQ(run.bells, 2) << "the load prompt rings no bell";
  // Keys it does not list, and L, write the prompt again in silence.
  test::Run other = test::run_program(keys("lLlx9\x1b") + extended_key(65));
  // L opens the label entry, so l, x and 9 land there as text and Esc drops them; the extended key
  // 65 then goes to the sub-menu itself.
  EXPECT_EQ(other.row(24), kLoadPrompt);
  EXPECT_EQ(other.bells, 2);
}

TEST(LoadMenu, EnteredPointIsShownCellByCell) {
  test::Run run =
      test::run_program(keys("l2"
                             "10\r"
                             "50\r"
                             "-25.5\r"));
  // Numbers end in the cell's ninth column with a blank after them, the frequency with three
  // decimals, R and X with two.
  EXPECT_EQ(load_cells(run, 2), "|   10.000 |    50.00 |   -25.50 |");
  // The arrays are indexed by load point number, without subtracting 1. The network is global, so
  // these checks must come before another run_program changes it.
  EXPECT_EQ(vespad::network.freq[2], 10);
  EXPECT_EQ(vespad::network.r[2], 50);
  EXPECT_EQ(vespad::network.x[2], -25.5);
  EXPECT_EQ(run.row(24), kLoadPrompt);
  // The check answers with text; the empty string means that it found nothing to report.
  EXPECT_EQ(vespad::check_invariants(), "");
}

TEST(LoadMenu, BoundsOfEachCell) {
  struct Case {
    const char* name;
    std::string keys;  // after "l1"
    const char* cells;
    // Bells beyond the usual two: one for each value that is refused and asked for again.
    int extra_bells;
  };
  // The limits themselves are accepted: frequency 0.5 to 500, R 0.01 to 10000, X -10000 to 10000.
  // A refused value leaves the entry at the same cell, so in "frequency just outside" 0.499,
  // 500.001 and -3 ring three times before 1, 50 and 0 fill the point. S ends a cell without
  // Enter, which is why "5S" has none.
  const std::vector<Case> cases = {
      // -10000.00 takes the cell's leading blank; the border stays in column 34.
      {"lowest values",
       "0.5\r"
       "0.01\r"
       "-10000\r",
       "|    0.500 |     0.01 |-10000.00 |", 0},
      {"highest values",
       "500\r"
       "10000\r"
       "10000\r",
       "|  500.000 | 10000.00 | 10000.00 |", 0},
      {"frequency just outside, then valid",
       "0.499\r"
       "500.001\r"
       "-3\r"
       "1\r"
       "50\r"
       "0\r",
       "|    1.000 |    50.00 |     0.00 |", 3},
      {"resistance just outside, then valid",
       "1\r"
       "0.0099\r"
       "10000.1\r"
       "10001\r"
       "-5\r"
       "50\r"
       "0\r",
       "|    1.000 |    50.00 |     0.00 |", 4},
      {"reactance just outside, then valid",
       "1\r"
       "50\r"
       "-10001\r"
       "10001\r"
       "-1.01e4\r"
       "7\r",
       "|    1.000 |    50.00 |     7.00 |", 3},
      {"empty reactance is 0",
       "1\r"
       "50\r"
       "\r",
       "|    1.000 |    50.00 |     0.00 |", 0},
      {"S in the reactance cell is 0",
       "1\r"
       "50\r"
       "5S",
       "|    1.000 |    50.00 |     0.00 |", 0},
      // A number beyond the range of a double is refused, never taken as 0.
      {"overflowing frequency, then valid",
       "1e400\r"
       "1\r"
       "50\r"
       "0\r",
       "|    1.000 |    50.00 |     0.00 |", 1},
      {"overflowing resistance, then valid",
       "1\r"
       "1e400\r"
       "-1e400\r"
       "50\r"
       "0\r",
       "|    1.000 |    50.00 |     0.00 |", 2},
      {"overflowing reactance, then valid",
       "1\r"
       "50\r"
       "-1e400\r"
       "1e999\r"
       "5\r",
       "|    1.000 |    50.00 |     5.00 |", 2},
      {"minus zero reactance shows as 0.00",
       "1\r"
       "50\r"
       "-0\r",
       "|    1.000 |    50.00 |     0.00 |", 0},
      {"tiny negative reactance shows as 0.00",
       "1\r"
       "50\r"
       "-0.001\r",
       "|    1.000 |    50.00 |     0.00 |", 0},
      {"text after a number is ignored",
       "12mhz\r"
       "75ohm\r"
       "1e2\r",
       "|   12.000 |    75.00 |   100.00 |", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run run = test::run_program(keys("l1" + c.keys));
    // Only the length of the expected text is compared, 34 characters, so the result cells play no
    // part here.
    EXPECT_EQ(run.row(20).substr(0, std::string(c.cells).size()), c.cells);
    EXPECT_EQ(run.bells, 2 + c.extra_bells);
    EXPECT_EQ(vespad::check_invariants(), "");
    // Accepting X finishes the point and brings the sub-menu back; a script with one value too few
    // would still be waiting in a cell.
    EXPECT_EQ(run.row(24), kLoadPrompt);
  }
}

// Frequency and R cannot be 0, so an empty entry, a zero, text without a number or S gives up the
// whole point there. A negative value is refused and asked for again instead, and in the X cell
// empty or S simply means 0.
TEST(LoadMenu, AbandoningLeavesThePointEmpty) {
  struct Case {
    const char* name;
    std::string keys;
  };
  // 1e-400 is too small for a double and comes out as 0, so it abandons the point like a typed
  // zero, while 1e400 in the test above is refused with a bell.
  const std::vector<Case> cases = {
      {"empty frequency", "\r"},        {"zero frequency", "0\r"},
      {"text frequency", "abc\r"},      {"S in the frequency", "12S"},
      {"empty resistance", "10\r\r"},   {"zero resistance", "10\r0\r"},
      {"S in the resistance", "10\rs"}, {"underflowing resistance", "10\r1e-400\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Load point 1 held values and results before: they all go.
    test::Run run = test::run_program(keys("l1"
                                           "1\r"
                                           "50\r"
                                           "0\r"
                                           "s50\r"
                                           "\r") +
                                      keys("l1" + c.keys));
    // All 78 columns are checked, so the results calculated by the first visit must be gone along
    // with the typed values.
    EXPECT_EQ(run.row(20).substr(0, 78), kBlankRow);
    // An accepted frequency is at least 0.5 and an accepted R at least 0.01, so zeros here cannot
    // be mistaken for entered values.
    EXPECT_EQ(vespad::network.freq[1], 0);
    EXPECT_EQ(vespad::network.r[1], 0);
    EXPECT_EQ(vespad::network.x[1], 0);
    EXPECT_EQ(vespad::check_invariants(), "");
    // One bell beyond the main menu's three for abandoning.
    EXPECT_EQ(run.bells, 4);
  }
}

// A cell typed with more than its number is read as the number; row 25 says
// what was read and what was ignored.
TEST(LoadMenu, ReadingNoteOnRow25) {
  struct Case {
    const char* name;
    std::string keys;  // after "l1"
    // A null pointer stands for no note: the key bar is then expected on row 25.
    const char* note;  // row 25, trailing blanks removed
  };
  const std::vector<Case> cases = {
      {"decimal comma in the frequency", "1,5\r", "read 1; ignored \",5\""},
      {"unit after the resistance", "1\r75ohm\r", "read 75; ignored \"om\""},  // h is dropped
      {"plain numbers leave the key bar", "1\r50\r-2\r", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two scripts stop with the next cell waiting, before a further key could replace
    // the note.
    test::Run run = test::run_program(keys("l1" + c.keys));
    EXPECT_EQ(test::trimmed_row(run.screen, 25),
              c.note ? c.note : vespad::key_bar_text(vespad::Place::loads));
  }
}

TEST(LoadMenu, RefusedValueIsNotShownAndTheCellIsAskedAgain) {
  // The first run stops before Enter to catch the text while it is being typed; the second adds
  // Enter and has the value refused.
  test::Run run =
      test::run_program(keys("l1"
                             "10\r"
                             "20000"));
  // Typed text starts at the left of the cell, after one blank; it is set to the right with its
  // decimals once accepted, as 10.000 is.
  EXPECT_EQ(load_cells(run, 1), "|   10.000 | 20000    |          |");
  test::Run again =
      test::run_program(keys("l1"
                             "10\r"
                             "20000\r"));
  // The refusal wipes the typed text but keeps the frequency accepted before it.
  EXPECT_EQ(load_cells(again, 1), "|   10.000 |          |          |");
  // The R cell's left border is in column 12 and a blank in 13, so typing starts again in column
  // 14.
  EXPECT_EQ(again.screen.col, 14);
  EXPECT_EQ(again.screen.row, 20);
}

TEST(LoadMenu, Z0EntryAndDisplay) {
  struct Case {
    const char* name;
    std::string keys;
    double z0;
    const char* display;  // row 15 from column 65
    // Clearing Z0 rings once, just as refusing a value does, so a 1 here does not by itself mean a
    // refusal.
    int extra_bells;
  };
  // The highest Z0, 1000, is itself accepted. A negative value is refused and asked for again, but
  // a zero, an empty entry or S ends the entry with Z0 cleared to 0. The display has one decimal,
  // so 0.01 shows as 0.0 although it is set.
  const std::vector<Case> cases = {
      {"fifty", "50\r", 50, "Z0 =    50.0", 0},
      {"highest", "1000\r", 1000, "Z0 =  1000.0", 0},
      {"smallest shown as 0.0", "0.01\r", 0.01, "Z0 =     0.0", 0},
      {"above the range, then valid",
       "1000.1\r"
       "75\r",
       75, "Z0 =    75.0", 1},
      {"overflow, then valid",
       "1e400\r"
       "75\r",
       75, "Z0 =    75.0", 1},
      {"negative, then valid",
       "-50\r"
       "300\r",
       300, "Z0 =   300.0", 1},
      {"empty clears", "\r", 0, "", 1},
      {"zero clears", "0\r", 0, "", 1},
      {"minus zero clears as zero", "-0\r", 0, "", 1},
      {"S clears", "5s", 0, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run run = test::run_program(keys("ls" + c.keys));
    EXPECT_EQ(vespad::network.line_zo, c.z0);
    // The comparison above cannot see this, since -0.0 == 0.0 holds; only the sign bit tells them
    // apart.
    EXPECT_FALSE(std::signbit(vespad::network.line_zo)) << "a file would say z0 = -0.0";
    std::string shown = run.row(15).substr(64);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    EXPECT_EQ(shown, c.display);
    EXPECT_EQ(run.bells, 2 + c.extra_bells);
  }
  // The prompt and the typed text: the text goes in from column 26.
  test::Run typing =
      test::run_program(keys("ls"
                             "75"));
  EXPECT_EQ(test::trimmed_row(typing.screen, 24), "Z0 for VSWR calculation: 75");
  // Erasing Z0 after it was set blanks the display.
  test::Run erased = test::run_program(keys("ls50\rs\r"));
  // From column 65 to the end of the row are 80 - 64 = 16 characters, all of which must be blank.
  EXPECT_EQ(erased.row(15).substr(64), std::string(16, ' '));
}

TEST(LoadMenu, LeavingCalculatesOnceWhileZ0IsSet) {
  // Load point 1 becomes 50 + j0 at frequency 1 and Z0 becomes 50, a perfect match. The script
  // ends inside the sub-menu, so each use below adds its own way of leaving.
  std::vector<int> setup = keys(
      "l1"
      "1\r"
      "50\r"
      "0\r"
      "s50\r");
  // Scan code 81 is PgDn, and 81 is also the character code of Q: the extended key acts as that
  // letter.
  for (const auto& leave : {keys("\r"), keys("q"), keys("Q"), extended_key(81)}) {
    SCOPED_TRACE("leaving with code " + std::to_string(leave.back()));
    test::Run run = test::run_program(setup + leave);
    // Four result cells with their borders, 4 * 11 + 1 = 45 characters from column 34. The first
    // is the VSWR, 1.00 for 50 ohms on a Z0 of 50; the last two repeat the load's R and X.
    EXPECT_EQ(run.row(20).substr(33, 45), "|     1.00 |     0.00 |    50.00 |     0.00 |");
    // These twelve characters begin the main menu's prompt, which shows that the sub-menu was
    // really left.
    EXPECT_EQ(test::trimmed_row(run.screen, 24).substr(0, 12), "EDIT NETWORK");
  }
  // No results while the sub-menu runs.
  test::Run inside = test::run_program(setup);
  EXPECT_EQ(inside.row(20).substr(33, 45), "|          |          |          |          |");
  // With Z0 cleared, leaving blanks the results of every load point that is
  // not empty: no old result stays on screen as if current.
  test::Run cleared = test::run_program(setup + keys("\r"
                                                     "l"
                                                     "s\r"
                                                     "1"
                                                     "2\r"
                                                     "75\r"
                                                     "0\r"
                                                     "\r"));
  EXPECT_EQ(cleared.row(20).substr(33, 45), "|          |          |          |          |");
  // Here the point is not typed again, so new values in its cells cannot be what blanks the old
  // results.
  test::Run blanked = test::run_program(setup + keys("\r"
                                                     "l"
                                                     "s\r"
                                                     "\r"));
  EXPECT_EQ(blanked.row(20).substr(33, 45), "|          |          |          |          |");
}

TEST(LoadMenu, DelOpensZ0LikeS) {
  // Del has scan code 83, the character code of S, so the sub-menu takes it for that letter.
  test::Run run = test::run_program(keys("l") + extended_key(83) + keys("60\r"));
  EXPECT_EQ(vespad::network.line_zo, 60);
  EXPECT_EQ(run.row(15).substr(64, 12), "Z0 =    60.0");
}

TEST(LoadMenu, StartOverKeepsLoadsAndZ0ForTheNextCalculation) {
  // After the main menu's S, the sub-menu is only opened and left again. No value is typed the
  // second time, so results can come only from what was kept.
  test::Run run = test::run_program(keys("l1"
                                         "1\r"
                                         "50\r"
                                         "0\r"
                                         "3"
                                         "2\r"
                                         "10\r"
                                         "5\r"
                                         "s50\r"
                                         "\r") +
                                    keys("s"
                                         "l\r"));
  // Start-over blanks Z0 and the load cells on the screen alone; the results below prove that
  // their values still exist.
  EXPECT_EQ(run.row(15).substr(64), std::string(16, ' '));
  EXPECT_EQ(run.row(20).substr(0, 34), "|          |          |          |");
  EXPECT_EQ(run.row(20).substr(33, 45), "|     1.00 |     0.00 |    50.00 |     0.00 |");
  // Point 2 was never entered, and the calculation leaves an empty point without results.
  EXPECT_EQ(run.row(21).substr(0, 78), kBlankRow);
  // For 10 + j5 on 50 ohms the reflection is |-40 + j5| / |60 + j5| = 0.6695, and the VSWR (1 +
  // 0.6695) / (1 - 0.6695) = 5.05.
  EXPECT_EQ(run.row(22).substr(33, 45), "|     5.05 |     0.00 |    10.00 |     5.00 |");
}

TEST(LoadMenu, LabelEntry) {
  struct Case {
    const char* name;
    std::vector<int> codes;
    std::string label;
    int extra_bells;
  };
  // The label holds at most 72 characters. The y and z typed after these are refused with a bell
  // each and the label stays as it is.
  std::string full(72, 'x');
  // S and h are plain text here, although S ends a number cell and h is dropped from one. In the
  // control key case "\x01" and "b\r" must stay separate literals: joined, the escape would take
  // in the b and become "\x1b", which is Esc.
  const std::vector<Case> cases = {
      {"typed and kept",
       keys("lL"
            "Mast 3 ATU, 1 MHz\r"),
       "Mast 3 ATU, 1 MHz", 0},
      {"every letter, S and H included",
       keys("ll"
            "SHsh Qq\r"),
       "SHsh Qq", 0},
      {"backspace erases",
       keys("lL"
            "abc\b\bZ\r"),
       "aZ", 0},
      {"backspace on nothing",
       keys("lL"
            "\b\bk\r"),
       "k", 0},
      {"extended and control keys are not text",
       keys("lL"
            "a") +
           extended_key(72) +
           keys("\t\x01"
                "b\r"),
       "ab", 0},
      {"full refuses more", keys("lL" + full + "yz\r"), full, 2},
      {"Esc keeps the previous label",
       keys("lL"
            "first\r"
            "L"
            "second\x1b"),
       "first", 0},
      {"edit continues from the previous label",
       keys("lL"
            "first\r"
            "L"
            "\b\b\b\b\bnext\r"),
       "next", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run run = test::run_program(c.codes);
    EXPECT_EQ(std::string(vespad::network.label), c.label);
    // The expected row is padded and cut to 80 characters, so a character left behind by a
    // backspace or by the dropped "second" would fail the test.
    EXPECT_EQ(run.row(3), ("LABEL: " + c.label + std::string(80, ' ')).substr(0, 80));
    EXPECT_EQ(run.bells, 2 + c.extra_bells);
  }
  // Start-over blanks the label and forgets it.
  test::Run over =
      test::run_program(keys("lL"
                             "title\r"
                             "\r"
                             "s"));
  // The Enter after the title's own leaves the sub-menu, so the s reaches the main menu as
  // start-over and not the load menu as Z0.
  EXPECT_EQ(over.row(3), ("LABEL: " + std::string(80, ' ')).substr(0, 80));
  EXPECT_EQ(std::string(vespad::network.label), "");
  // Back in the menu after the label: its prompt, and the label stays.
  test::Run after =
      test::run_program(keys("lL"
                             "title\r"));
  EXPECT_EQ(after.row(24), kLoadPrompt);
}

}  // namespace

namespace {

// Puts the text between the codes that mark the beginning and end of a paste, so that the program
// can tell it from the same keys typed.
std::vector<int> pasted(const std::string& text) {
  return std::vector<int>{con::key::kPasteBegin} + keys(text) +
         std::vector<int>{con::key::kPasteEnd};
}

// A row pasted at a load point's frequency feeds the point's prompts in
// turn; a value refused drops the rest, and nothing pasted runs together.
TEST(LoadMenu, APastedRowFillsFrequencyRAndX) {
  struct Case {
    const char* name;
    std::vector<int> codes;
    double f, r, x;
    std::string row25;
  };
  // A tab, a semicolon or a comma with a blank after it ends a value; a last value with nothing
  // behind it waits for Enter. 990 is above 500, so 21.5 and -38 are dropped and the typed 1, 2
  // and 3 fill the point. "0.99021544" must not be cut to seven characters: "0.99021" would pass
  // as a valid frequency.
  const std::vector<Case> cases = {
      {"tabs, X confirmed with Enter", keys("l1") + pasted("0.990\t21.5\t-38") + keys("\r"), 0.99,
       21.5, -38, "F1 Help  ^P Print  ^U Undo  ^O Sweep"},
      {"a separator after X ends it too", keys("l1") + pasted("0.990, 21.5, -38;"), 0.99, 21.5, -38,
       "F1 Help  ^P Print  ^U Undo  ^O Sweep"},
      {"a frequency out of range drops the rest",
       keys("l1") + pasted("990\t21.5\t-38") + keys("1\r2\r3\r"), 1, 2, 3,
       "F1 Help  ^P Print  ^U Undo  ^O Sweep"},
      {"a value too long is refused whole", keys("l1") + pasted("0.99021544\t21.5\t-38"), 0, 0, 0,
       "pasted value longer than 7 characters: not taken; the rest of the paste dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run run = test::run_program(c.codes);
    // The doubles are compared exactly, so a value rounded to what its cell displays would not do
    // for every input.
    EXPECT_EQ(vespad::network.freq[1], c.f);
    EXPECT_EQ(vespad::network.r[1], c.r);
    EXPECT_EQ(vespad::network.x[1], c.x);
    EXPECT_EQ(test::trimmed_row(run.screen, 25), c.row25);
  }
  // A paste is one key to row 25: what its first value's entry read is not
  // lost to the refusal of its second, but follows at the next key.
  const std::vector<int> row = keys("l1") + pasted("1,5\t0.001\t3");
  // 0.001 is below the lowest R. This refusal takes row 25 first, ahead of the note about the
  // frequency.
  EXPECT_EQ(test::trimmed_row(test::run_program(row).screen, 25), "R must be 0.01 to 10000 ohms");
  // With no blank after it, the comma in "1,5" belongs to the value: 1 is read and ",5" ignored.
  // The note waits behind the refusal until the typed 5 brings it out.
  EXPECT_EQ(test::trimmed_row(test::run_program(row + keys("5")).screen, 25),
            "read 1; ignored \",5\"");
  // The cells show what a typed entry of the same values shows.
  EXPECT_EQ(load_cells(test::run_program(keys("l1") + pasted("0.990\t21.5\t-38") + keys("\r")), 1),
            load_cells(test::run_program(keys("l10.990\r21.5\r-38\r")), 1));
}

}  // namespace
