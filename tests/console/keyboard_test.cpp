// The line editor and the load cell entry.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/scripted_backend.h"
#include "support/key_script.h"

namespace {

using con::extended_key;
using con::keys;
using con::operator+;

// Runs the line editor at (start_col, 24) on `codes` and reports what it did.
struct Entry {
  std::string text;  // the buffer, limit characters
  bool terminated = false;
  std::string shown;  // row 24 from start_col, trailing blanks removed
  int bells = 0;
  int cursor_col = 0;
  std::size_t keys_left = 0;
};

// Runs one entry against a fresh scripted backend and gathers every result before detaching. The
// buffer holds 130 characters, so limit can be at most 129, leaving one for the terminator.
Entry edit(const std::vector<int>& codes, int limit, int start_col = 20) {
  con::ScriptedBackend backend(codes);
  con::attach(backend);
  con::go_to(start_col, 24);
  char buf[130];
  // Filled with a visible letter so that a padding blank or terminator the editor did not write
  // shows up as Z instead of passing by chance.
  std::memset(buf, 'Z', sizeof buf);
  Entry e;
  vespad::read_entry(buf, static_cast<std::int16_t>(limit));
  e.terminated = buf[limit] == '\0';
  // Copies exactly limit characters rather than stopping at a null, so the blank padding is
  // compared too.
  e.text.assign(buf, static_cast<std::size_t>(limit));
  // Screen columns count from 1 and string positions from 0: start_col 20 begins at index 19.
  e.shown = con::screen().row_text(24).substr(static_cast<std::size_t>(start_col - 1));
  while (!e.shown.empty() && e.shown.back() == ' ') e.shown.pop_back();
  e.bells = backend.bells();
  e.cursor_col = con::screen().col;
  e.keys_left = backend.keys_left();
  con::detach();
  return e;
}

// s must not be longer than limit, because the subtraction is unsigned and would wrap to a huge
// count. With limit 7, "12" gets five blanks.
std::string padded(const std::string& s, int limit) {
  return s + std::string(limit - s.size(), ' ');
}

TEST(LineEditor, KeysWhileNotFull) {
  struct Case {
    const char* name;
    std::vector<int> codes;
    std::string text;   // typed characters before the padding
    std::string shown;  // what stays on the screen
    int bells;
  };
  // No case here reaches seven characters, so none should ring. After S the text is blank although
  // the screen keeps what was typed, which is why text and shown are separate.
  const std::vector<Case> cases = {
      {"enter at once gives blanks", keys("\r"), "", "", 0},
      {"digits", keys("12\r"), "12", "12", 0},
      {"exponent letters are taken", keys("1e3\r"), "1e3", "1e3", 0},
      {"backspace erases the last", keys("123\b4\r"), "124", "124", 0},
      {"backspace on nothing does nothing", keys("\b\b5\r"), "5", "5", 0},
      {"S abandons, text stays shown", keys("1.5S"), "", "1.5", 0},
      {"s abandons too", keys("9s"), "", "9", 0},
      {"H and h are dropped", keys("1H2h3\r"), "123", "123", 0},
      {"extended key drops its scan code", keys("1") + extended_key(72) + keys("2\r"), "12", "12",
       0},
      {"scan codes that look like S or Enter are not obeyed",
       keys("1") + extended_key(83) + extended_key(13) + keys("\r"), "1", "1", 0},
      {"control keys are dropped",
       keys("1\x1b\t\x01"
            "2\r"),
       "12", "12", 0},
      {"codes 128 to 255 are never taken", {'1', 128, 200, 255, '2', 13}, "12", "12", 0},
      {"space and 127 are characters",
       {' ', 127, '7', 13},
       " \x7f"
       "7",
       " \x7f"
       "7",
       0},
      {"line feed is not Enter", {'4', 10, '5', 13}, "45", "45", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entry e = edit(c.codes, 7);
    EXPECT_EQ(e.text, padded(c.text, 7));
    EXPECT_TRUE(e.terminated);
    EXPECT_EQ(e.shown, c.shown);
    EXPECT_EQ(e.bells, c.bells);
    // The S cases have no Enter in their script, so S itself must end the entry; a code left over
    // would mean the editor returned too early.
    EXPECT_EQ(e.keys_left, 0u);
  }
}

TEST(LineEditor, KeysWhileFull) {
  struct Case {
    const char* name;
    std::vector<int> after;  // keys after seven digits
    std::string text;
    int bells;
  };
  // In "8\b9" the 8 rings, the backspace removes the 7 and the 9 takes its place, giving 1234569
  // with one bell.
  const std::vector<Case> cases = {
      {"an eighth character rings", keys("8\r"), "1234567", 1},
      {"backspace frees a place", keys("8\b9\r"), "1234569", 1},
      {"extended key rings once and drops its scan code", extended_key(80) + keys("\r"), "1234567",
       1},
      {"control keys ring", keys("\x1b\t\r"), "1234567", 2},
      {"high codes ring", {200, 13}, "1234567", 1},
      {"H is still dropped in silence", keys("Hh\r"), "1234567", 0},
      {"S still abandons", keys("S"), "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The seven digits fill the limit exactly, so the first key of each case meets a full buffer.
    Entry e = edit(keys("1234567") + c.after, 7);
    EXPECT_EQ(e.text, padded(c.text, 7));
    EXPECT_EQ(e.bells, c.bells);
    EXPECT_EQ(e.keys_left, 0u);
  }
}

TEST(LineEditor, EchoAndCursor) {
  Entry e = edit(keys("12\r"), 10, 26);
  EXPECT_EQ(e.shown, "12");
  EXPECT_EQ(e.cursor_col, 28);  // Enter is not echoed: the cursor stays after the text
}

TEST(LineEditor, LimitOfOne) {
  // The a fills the only place, b rings, the first backspace erases a, the second finds nothing
  // and stays silent, then c is taken.
  Entry e = edit(keys("ab\b\bc\r"), 1);
  EXPECT_EQ(e.text, "c");
  EXPECT_EQ(e.bells, 1);
}

TEST(CellEntry, DrawsTheCellAndStoresTheValue) {
  con::ScriptedBackend backend(keys("12.5\r"));
  con::attach(backend);
  con::go_to(1, 21);
  // The borders stand in columns 1, 12, 23 and 34, so the entry at column 12 starts on the middle
  // cell's left border.
  con::put_text("|##########|##########|##########|");
  double value = -1;
  vespad::read_load_cell(12, 21, &value);
  EXPECT_EQ(value, 12.5);
  std::string row = con::screen().row_text(21);
  // Columns 12 to 21 blanked, the border in 12, the text from column 14.
  EXPECT_EQ(row.substr(0, 34), "|##########| 12.5    #|##########|");
  // Four characters typed from column 14 leave the cursor at 14 + 4 = 18.
  EXPECT_EQ(con::screen().col, 18);
  con::detach();
}

TEST(CellEntry, EmptyTextStoresZeroAndSeventhCharacterIsTheLast) {
  // One script serves both entries: the first Enter ends the first with no text, and the rest
  // belongs to the second.
  con::ScriptedBackend backend(keys("\r") + keys("12345678\r"));
  con::attach(backend);
  // Starts at a value neither entry yields, so reading 0 afterwards proves that the empty entry
  // stored it.
  double value = -1;
  vespad::read_load_cell(1, 20, &value);
  EXPECT_EQ(value, 0);
  vespad::read_load_cell(1, 20, &value);
  EXPECT_EQ(value, 1234567);
  // Border in column 1, a blank, the seven digits in columns 3 to 9, and a blank in column 10; the
  // refused 8 leaves no trace.
  EXPECT_EQ(con::screen().row_text(20).substr(0, 10), "| 1234567 ");
  EXPECT_EQ(backend.bells(), 1);
  con::detach();
}

TEST(Bell, IsCodeSeven) {
  con::ScriptedBackend backend;
  con::attach(backend);
  con::go_to(3, 3);
  vespad::beep();
  EXPECT_EQ(backend.bells(), 1);
  // The bell takes no cell: the cursor does not advance and the cell under it stays blank.
  EXPECT_EQ(con::screen().col, 3);
  EXPECT_EQ(con::screen().at(3, 3).ch, ' ');
  con::detach();
}

}  // namespace
