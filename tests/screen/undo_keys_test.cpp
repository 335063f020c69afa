// Ctrl+U and Ctrl+R at the menus, through the whole program: every command
// that changes the model is one undo step named after it, a command given up
// is none, and inside a typed value both keys do nothing.
#include <gtest/gtest.h>

#include <string>

#include "console/key_codes.h"
#include "support/run_program.h"

namespace {

const std::string kUndo(1, static_cast<char>(con::key::kCtrlU));
const std::string kRedo(1, static_cast<char>(con::key::kCtrlR));

// Rows 1 to 24 and the cursor: the screen without its status line.
std::string screen_above_status(const test::Run& run) {
  std::string text;
  for (int r = 1; r <= 24; ++r) text += test::trimmed_row(run.screen, r) + "\n";
  return text + std::to_string(run.screen.col) + "," + std::to_string(run.screen.row);
}

TEST(UndoKeys, EachCommandIsUndoneAndRedoneByName) {
  const std::string two_elements = "EEs50\r1\rEp-20\r2\r";
  struct Case {
    const char* undone;  // what row 25 names
    std::string before;  // keys up to the command, ending at the menu it runs from
    std::string command;
  } cases[] = {
      {"enter element 1", "E", "Es50\r1\r"},
      {"change element 2", two_elements, "C2s30\r1\r"},
      {"delete element 1", two_elements, "D1"},
      {"insert element 1", two_elements, "I1p10\r1\r"},
      {"enter load point 2", "L", "21\r50\r0\r"},
      {"clear load point 1", "L11\r50\r0\r", "10\r"},  // a 0 frequency clears the point
      {"set Z0", "L", "S50\r"},
      {"clear Z0", "LS50\r", "S\r"},
      {"enter label", "LLold\r", "L\b\b\bnew\r"},
      {"start over", "EEs50\r1\r\rLLkept\r\r", "S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.undone);
    test::Run before = test::run_program(c.before);
    test::Run after = test::run_program(c.before + c.command);
    ASSERT_NE(screen_above_status(after), screen_above_status(before))
        << "the command changed nothing";

    test::Run undone = test::run_program(c.before + c.command + kUndo);
    EXPECT_EQ(screen_above_status(undone), screen_above_status(before));
    EXPECT_EQ(test::trimmed_row(undone.screen, 25), std::string("undone: ") + c.undone);

    test::Run redone = test::run_program(c.before + c.command + kUndo + kRedo);
    EXPECT_EQ(screen_above_status(redone), screen_above_status(after));
    EXPECT_EQ(test::trimmed_row(redone.screen, 25), std::string("redone: ") + c.undone);
  }
}

TEST(UndoKeys, CommandsGivenUpOrChangingNothingMakeNoStep) {
  struct Case {
    const char* name;
    std::string keys;
    int steps;  // the undo steps made by the commands before the last
  } cases[] = {
      {"element type abandoned by Enter", "EE\r", 0},
      {"element reactance 0", "EEs0\r", 0},
      {"element frequency 0", "EEs50\r0\r", 0},
      {"change given up at its number", "EEs50\r1\rC\r", 1},
      {"insert abandoned at its type", "EEs50\r1\rI1\r", 1},
      {"label kept by Esc", "LLnew\x1b", 0},
      {"label entered as it was", "LL\r", 0},
      {"nothing at all", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string undos;
    for (int k = 0; k < c.steps; ++k) undos += kUndo;
    test::Run run = test::run_program(c.keys + undos);
    EXPECT_NE(test::trimmed_row(run.screen, 25), "Nothing to undo");
    run = test::run_program(c.keys + undos + kUndo);
    EXPECT_EQ(test::trimmed_row(run.screen, 25), "Nothing to undo");
  }
}

TEST(UndoKeys, InsideATypedValueBothKeysDoNothing) {
  // Ctrl+U and Ctrl+R in the middle of the reactance: the entry goes on.
  test::Run run = test::run_program("EEs5" + kUndo + kRedo + "0\r1\r");
  EXPECT_EQ(run.row(9).substr(0, 22), "|  React.  |    50.00 ");
  EXPECT_EQ(test::trimmed_row(run.screen, 25),
            "F1 Help F2 Chart F3 Detail F4 Tune F5 Follow F6 Design F7 Band ^P Print ^U Undo");
}

TEST(UndoKeys, ANewCommandDropsTheRedoSteps) {
  test::Run run = test::run_program("EEs50\r1\r" + kUndo + "Es60\r1\r" + kRedo);
  EXPECT_EQ(test::trimmed_row(run.screen, 25), "Nothing to redo");
  EXPECT_EQ(run.row(9).substr(0, 22), "|  React.  |    60.00 ");
}

TEST(UndoKeys, AtTheMainMenuTooAndEveryStepBack) {
  // Two elements entered, the sub-menu left, then two undos at the main
  // menu: the start screen again, and a third undo has nothing left.
  test::Run start = test::run_program("");
  test::Run run = test::run_program("EEs50\r1\rEp-20\r2\r\r" + kUndo + kUndo);
  EXPECT_EQ(screen_above_status(run), screen_above_status(start));
  EXPECT_EQ(test::trimmed_row(run.screen, 25), "undone: enter element 1");
  run = test::run_program("EEs50\r1\rEp-20\r2\r\r" + kUndo + kUndo + kUndo);
  EXPECT_EQ(test::trimmed_row(run.screen, 25), "Nothing to undo");
}

}  // namespace
