// The console layer's writing rules, its window and its saved rectangles.
#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/cursor.h"
#include "console/scripted_backend.h"

namespace {

// Each test gets its own backend and a fresh attach, so screen contents and bell counts never
// carry over from one test to another. TearDown detaches while backend_ still exists, because the
// members are destroyed only afterwards. s() refers to the live screen, so a check reads the state
// after the latest call. Positions are column first, then row, both counted from 1.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { con::attach(backend_); }
  void TearDown() override { con::detach(); }
  const con::Screen& s() { return con::screen(); }
  con::ScriptedBackend backend_;
};

TEST_F(ConsoleTest, BellRingsAndShowsNothing) {
  con::go_to(5, 3);
  con::put_text("a\ab");
  EXPECT_EQ(backend_.bells(), 1);
  EXPECT_EQ(s().at(5, 3).ch, 'a');
  EXPECT_EQ(s().at(6, 3).ch, 'b');
  // Two printed characters from column 5 leave the cursor at 7, so the bell took no cell.
  EXPECT_EQ(s().col, 7);
}

TEST_F(ConsoleTest, BackspaceMovesLeftWithoutErasing) {
  con::go_to(10, 2);
  con::put_text("xy\b");
  EXPECT_EQ(s().col, 11);
  EXPECT_EQ(s().at(11, 2).ch, 'y');
  // From column 11 this steps back to 10, blanks the x there, which moves the cursor to 11, and
  // steps back to 10 again.
  con::put_text("\b \b");  // the line editor's erase
  EXPECT_EQ(s().col, 10);
  EXPECT_EQ(s().at(11, 2).ch, 'y') << "the erase overwrote the wrong column";
  EXPECT_EQ(s().at(10, 2).ch, ' ');
}

TEST_F(ConsoleTest, BackspaceStopsAtTheLeftEdge) {
  con::go_to(1, 4);
  con::put_text("\b");
  EXPECT_EQ(s().col, 1);
  EXPECT_EQ(s().row, 4);
}

TEST_F(ConsoleTest, LineFeedGoesToColumnOneOfTheNextRow) {
  con::go_to(30, 7);
  con::put_text("ab\ncd");
  EXPECT_EQ(s().at(1, 8).ch, 'c');
  EXPECT_EQ(s().row, 8);
  EXPECT_EQ(s().col, 3);
}

TEST_F(ConsoleTest, CharacterInColumn80WrapsToTheNextRow) {
  con::go_to(79, 10);
  // x and y fill columns 79 and 80, then z goes to column 1 of row 11 and leaves the cursor in
  // column 2.
  con::put_text("xyz");
  EXPECT_EQ(s().at(79, 10).ch, 'x');
  EXPECT_EQ(s().at(80, 10).ch, 'y');
  EXPECT_EQ(s().at(1, 11).ch, 'z');
  EXPECT_EQ(s().col, 2);
  EXPECT_EQ(s().row, 11);
}

TEST_F(ConsoleTest, WritingPastTheBottomRightScrollsTheWindowUp) {
  con::go_to(1, 1);
  con::put_text("top");
  con::go_to(1, 2);
  con::put_text("second");
  con::go_to(80, 25);
  con::put_text("!");  // wraps below the last row: the screen scrolls
  EXPECT_EQ(s().at(80, 24).ch, '!');
  EXPECT_EQ(s().row_text(1).substr(0, 6), "second");
  EXPECT_EQ(s().row_text(25), std::string(80, ' '));
  EXPECT_EQ(s().row, 25);
  EXPECT_EQ(s().col, 1);
}

TEST_F(ConsoleTest, EightyCharacterLinesFillRowsWithoutScrolling) {
  con::clear_screen();
  // Filling column 80 already moves the cursor to the next row, so these lines need no line feed.
  // Row r holds the letter 'A' + r, from B to Y; a 25th full line would scroll the first one away.
  for (int r = 1; r <= 24; ++r) con::put_text(std::string(80, static_cast<char>('A' + r)).c_str());
  EXPECT_EQ(s().row_text(1), std::string(80, 'B'));
  EXPECT_EQ(s().row_text(24), std::string(80, 'Y'));
  EXPECT_EQ(s().row, 25);
  EXPECT_EQ(s().col, 1);
}

TEST_F(ConsoleTest, ClearToEndOfLineKeepsTheCursor) {
  con::go_to(1, 5);
  con::put_text(std::string(80, '#').c_str());
  con::go_to(40, 5);
  con::clear_eol();
  // The cursor's own cell is cleared too: 39 characters stay and columns 40 to 80, 41 cells, go
  // blank.
  EXPECT_EQ(s().row_text(5), std::string(39, '#') + std::string(41, ' '));
  EXPECT_EQ(s().col, 40);
}

TEST_F(ConsoleTest, ClearScreenBlanksAndHomesTheCursor) {
  con::go_to(20, 20);
  con::put_text("data");
  con::clear_screen();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s().row_text(r), std::string(80, ' '));
  EXPECT_EQ(s().col, 1);
  EXPECT_EQ(s().row, 1);
}

TEST_F(ConsoleTest, GoToOutsideTheScreenIsIgnored) {
  con::go_to(12, 6);
  // One step past each limit: columns 0 and 81, rows 0 and 26.
  for (auto [c, r] : std::vector<std::pair<int, int>>{{0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
    SCOPED_TRACE("go_to(" + std::to_string(c) + ", " + std::to_string(r) + ")");
    con::go_to(c, r);
    EXPECT_EQ(s().col, 12);
    EXPECT_EQ(s().row, 6);
  }
}

TEST_F(ConsoleTest, TextInRowIsCutAtTheRightEdge) {
  con::go_to(70, 9);
  con::put_text_in_row("0123456789ABCDEF");
  // Columns 70 to 80 hold 11 characters, so the text is cut after A; row_text counts from 0, which
  // puts column 70 at index 69.
  EXPECT_EQ(s().row_text(9).substr(69), "0123456789A");
  EXPECT_EQ(s().row_text(10), std::string(80, ' '));
  // On the bottom row it stops one short, so the screen cannot scroll.
  con::go_to(1, 1);
  con::put_text("top");
  con::go_to(75, 25);
  con::put_text_in_row("abcdefgh");
  // Only columns 75 to 79 are written, since a character in column 80 of row 25 would scroll the
  // top row away.
  EXPECT_EQ(s().row_text(25).substr(74), "abcde ");
  EXPECT_EQ(s().row_text(1).substr(0, 3), "top");
}

TEST_F(ConsoleTest, PrintFormatsNumbersOfAnyLength) {
  con::go_to(1, 1);
  con::print("%9.2f|", 1e100);
  // The 105 characters run past one row, so the two rows are joined before looking at the end of
  // the number.
  std::string row = s().row_text(1) + s().row_text(2);
  EXPECT_EQ(row.substr(101, 4), ".00|");  // 101 digits, the point, two decimals
}

TEST_F(ConsoleTest, SavedRectangleIsTwoBytesACellRowByRow) {
  con::go_to(3, 2);
  con::put_text("AB");
  con::go_to(3, 3);
  con::put_text("CD");
  std::uint8_t buf[8];
  con::save_rect(3, 2, 4, 3, buf);
  // Each cell is its character followed by its attribute, 7 for this plain text.
  const std::uint8_t expected[8] = {'A', 7, 'B', 7, 'C', 7, 'D', 7};
  EXPECT_TRUE(std::equal(buf, buf + 8, expected));
}

TEST_F(ConsoleTest, WholeScreenRestoresCellForCell) {
  con::go_to(1, 1);
  // One short of the 2000 cells, because filling the last one would scroll the screen. Codes run
  // from 32 to 231, clear of control codes such as bell and line feed that would act instead of
  // filling a cell.
  for (int k = 0; k < 1999; ++k) con::put_char(32 + k % 200);
  con::screen().at(5, 5).attr = 0x1E;  // an attribute of its own must come back too
  con::Screen before = con::screen();
  std::vector<std::uint8_t> buf(4000);
  con::save_rect(1, 1, 80, 25, buf.data());
  con::clear_screen();
  // Set to a different value, so a restore that dropped attributes would fail the comparison.
  con::screen().at(5, 5).attr = 0x07;
  con::restore_rect(1, 1, 80, 25, buf.data());
  EXPECT_TRUE(con::screen().cells == before.cells);
}

TEST_F(ConsoleTest, KeysWithAndWithoutEcho) {
  backend_.add({'7', 'x', 0, 72});
  con::go_to(10, 24);
  EXPECT_EQ(con::read_key(), '7');
  EXPECT_EQ(s().at(10, 24).ch, ' ');
  EXPECT_EQ(con::read_key_echo(), 'x');
  EXPECT_EQ(s().at(10, 24).ch, 'x');
  EXPECT_EQ(con::read_key_echo(), 0);  // the first code of an extended key shows nothing
  EXPECT_EQ(s().col, 11);
  EXPECT_TRUE(con::key_waiting());
  EXPECT_EQ(con::read_key(), 72);
  EXPECT_THROW(con::read_key(), con::InputEnded);
}

TEST_F(ConsoleTest, CursorShapeHidesAndShowsKeepingTheShape) {
  struct Case {
    std::uint8_t start, end;
  };
  // Hiding sets bit 0x20 of the start line and showing clears it, leaving other bits alone: 0x46
  // becomes 0x66 and returns to 0x46. 0x26 starts out hidden, so showing it gives 0x06.
  for (Case c : {Case{6, 7}, Case{0x46, 13}, Case{0x26, 7}}) {
    SCOPED_TRACE(int(c.start));
    con::set_cursor_shape({c.start, c.end});
    vespad::hide_cursor();
    vespad::hide_cursor();  // twice changes nothing more
    EXPECT_EQ(s().shape_start, c.start | 0x20);
    EXPECT_EQ(s().shape_end, c.end);
    EXPECT_TRUE(s().cursor_hidden());
    vespad::show_cursor();
    EXPECT_EQ(s().shape_start, c.start & ~0x20);
    EXPECT_EQ(s().shape_end, c.end);
    EXPECT_FALSE(s().cursor_hidden());
  }
}

TEST_F(ConsoleTest, DefaultCursorShapeIsLinesSixToSeven) {
  const con::CursorShape shape = con::cursor_shape();
  EXPECT_EQ(shape.start, 6);
  EXPECT_EQ(shape.end, 7);
  vespad::hide_cursor();
  // 6 with the hiding bit 0x20 added is 38.
  EXPECT_EQ(s().shape_start, 38);
}

}  // namespace
