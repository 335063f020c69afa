// The bytes the terminal backend sends for a frame that changes some cells.
// A small terminal of its own reads them back (cursor movement and the
// attribute strings given, UTF-8 text) and must then show the next frame
// exactly, over long random sequences of frames; a few frames are spelled
// out byte for byte.
#include "console/frame_bytes.h"

#include <gtest/gtest.h>
#include <wchar.h>

#include <clocale>
#include <string>
#include <vector>

#include "console/render.h"
#include "support/random_frames.h"
#include "text/utf8.h"

namespace {

using con::kCols;
using con::kRows;
using con::Screen;
using con::Span;
using con::TerminalStrings;

// ANSI strings, as most terminals have them; the colours by PC number.
TerminalStrings ansi_strings() {
  TerminalStrings s;
  s.reset = "\033[m";
  s.bold = "\033[1m";
  s.reverse = "\033[7m";
  s.clear_to_end = "\033[K";
  // Only slots 1 to 6 get a string. The others stay as they were, and plain text, attribute 0x07,
  // is expected to be sent with no colour.
  for (int pc = 1; pc <= 6; ++pc) s.foreground[pc] = "\033[3" + std::to_string(pc) + "m";
  s.moves_keep_attributes = true;
  // Callers count rows and columns from 0 and the ANSI sequence counts from 1, so move(20, 29)
  // gives ESC[21;30H.
  s.move = [](int row, int col) {
    return "\033[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  };
  s.move_in_row = [](int col) { return "\033[" + std::to_string(col + 1) + "G"; };
  s.back_one = "\b";
  return s;
}

// Strings that are easy to read in an expected frame.
TerminalStrings readable_strings() {
  // Neither move_in_row nor back_one is set, so in frames written with these strings each movement
  // appears in the full form.
  TerminalStrings s;
  s.reset = "{0}";
  s.bold = "{B}";
  s.reverse = "{R}";
  s.clear_to_end = "{K}";
  for (int pc = 1; pc <= 6; ++pc) s.foreground[pc] = "{F" + std::to_string(pc) + "}";
  s.moves_keep_attributes = true;
  // The numbers are printed as they are given, counted from 0: "<20,29>" is the cell that Screen
  // calls column 30 of row 21.
  s.move = [](int row, int col) {
    return "<" + std::to_string(row) + "," + std::to_string(col) + ">";
  };
  return s;
}

// A default Look is a cell or a pen with all attributes off, and the comparisons with Look{} below
// rely on that.
struct Look {
  bool bold = false, reverse = false;
  int colour = 0;
  bool operator==(const Look&) const = default;
};

// A terminal of 80x25 that understands the ANSI strings above and nothing
// else, and says what a real one would get wrong: text past the last column,
// the last cell of a terminal that scrolls there, a movement with the
// attributes on where they do not survive it.
struct ModelTerminal {
  // The arrays count from 0, while row and col below count from 1 as Screen does, hence the - 1 at
  // each access.
  char32_t glyph[kRows][kCols]{};
  Look look[kRows][kCols]{};
  int row = 1, col = 1;
  // The attributes in force, which the next character written takes on; they last from one play to
  // the next, as on a real terminal.
  Look now;
  bool scrolls_at_last_cell = false, moves_keep_attributes = true;
  // The first fault ends the loop in play and stays set, so expect_shows reports it instead of the
  // wrong cells that follow from it.
  std::string fault;

  // Fills the cells directly, without bytes, and leaves the cursor at row 1, column 1 with the
  // attributes off, which is where a default Screen has its cursor.
  void show(const Screen& s, bool utf8) {
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) {
        glyph[r - 1][c - 1] = expected_glyph(s.at(c, r).ch, utf8);
        look[r - 1][c - 1] = expected_look(s.at(c, r).attr);
      }
  }

  static char32_t expected_glyph(std::uint16_t code, bool utf8) {
    const char32_t g = con::cell_glyph(code, utf8);
    // What cannot be shown in exactly one column is expected as '?': control codes, delete, and
    // wide or combining characters. The width comes from wcwidth, so the fixture's UTF-8 locale
    // must be in force.
    if (g < 32 || g == 127) return U'?';
    if (g >= 128 && ::wcwidth(static_cast<wchar_t>(g)) != 1) return U'?';
    return g;
  }
  static Look expected_look(std::uint8_t attr) {
    // Any background bit counts as reverse video, bit 0x08 is bold. So 0x78 is both, and 0x0C is
    // bold in colour 4.
    return {(attr & 0x08) != 0, (attr & 0x70) != 0, con::foreground_colour(attr)};
  }

  // The assertions in here leave only this function, so the caller has to look at HasFatalFailure
  // before it goes on to another frame.
  void play(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && fault.empty()) {
      if (bytes[i] == '\b') {
        if (!moves_keep_attributes && !(now == Look{})) fault = "moved with attributes on";
        // After the last column is written col is 81. Some terminals hold the cursor on column 80
        // then and others do not, so a step back from there has no single meaning.
        if (col > kCols) fault = "back from past the last column, where terminals differ";
        if (col > 1) --col;
        ++i;
        continue;
      }
      if (bytes[i] == '\033') {
        // Finds the letter that ends the sequence by skipping the digits and semicolons after
        // "ESC[".
        std::size_t end = bytes.find_first_not_of("0123456789;", i + 2);
        ASSERT_EQ(bytes[i + 1], '[');
        ASSERT_NE(end, std::string::npos);
        std::vector<int> params;
        std::string digits;
        // Runs up to and including the final letter, so that the last parameter is closed too.
        // "21;30H" gives 21 and 30; the bare "m" of the reset gives a single 0, which turns the
        // attributes off.
        for (std::size_t k = i + 2; k <= end; ++k) {
          if (k == end || bytes[k] == ';') {
            params.push_back(digits.empty() ? 0 : std::stoi(digits));
            digits.clear();
          } else {
            digits += bytes[k];
          }
        }
        if (bytes[end] == 'G') {
          if (!moves_keep_attributes && !(now == Look{})) fault = "moved with attributes on";
          col = params.at(0);
        } else if (bytes[end] == 'H') {
          if (!moves_keep_attributes && !(now == Look{})) fault = "moved with attributes on";
          row = params.at(0);
          col = params.at(1);
        } else if (bytes[end] == 'K') {
          // Terminals differ in whether a cleared cell takes the current attributes, so clearing
          // is accepted only with them off.
          if (!(now == Look{})) fault = "a row cleared with attributes on";
          // Clears from the cursor's own cell to the last column and leaves the cursor where it
          // is, so no movement back is needed afterwards.
          for (int c = col; c <= kCols; ++c) {
            glyph[row - 1][c - 1] = U' ';
            look[row - 1][c - 1] = Look{};
          }
        } else {
          ASSERT_EQ(bytes[end], 'm');
          for (int p : params) {
            if (p == 0) now = Look{};
            if (p == 1) now.bold = true;
            if (p == 7) now.reverse = true;
            // The inverse of ansi_strings: 31 to 36 are the colours 1 to 6. A colour stays until a
            // 0 resets it.
            if (p >= 31 && p <= 36) now.colour = p - 30;
          }
        }
        i = end + 1;
        continue;
      }
      const text::Decoded d = text::decode_utf8(bytes, i);
      ASSERT_TRUE(d.valid) << "byte " << i;
      i += d.length;
      // The model does not wrap. Text after column 80 without a movement first is a fault, because
      // the frame must not depend on what the terminal does there.
      if (row < 1 || row > kRows || col < 1 || col > kCols) {
        fault = "text written at row " + std::to_string(row) + ", column " + std::to_string(col);
        return;
      }
      if (scrolls_at_last_cell && row == kRows && col == kCols) fault = "the last cell written";
      glyph[row - 1][col - 1] = d.code_point;
      look[row - 1][col - 1] = now;
      ++col;
    }
  }

  void expect_shows(const Screen& s, bool utf8) {
    ASSERT_EQ(fault, "");
    // The next frame is written on the assumption that it starts with the attributes off, so one
    // left on would spoil text that needs no change of its own.
    EXPECT_EQ(now, Look{}) << "attributes left on";
    EXPECT_EQ(row, s.row);
    // The cursor must have been moved off column 81 if the frame's last text ended in column 80.
    EXPECT_EQ(col, s.col);
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) {
        // Fatal at the first wrong cell; one misplaced run could otherwise report up to 2000
        // cells.
        ASSERT_EQ(glyph[r - 1][c - 1], expected_glyph(s.at(c, r).ch, utf8))
            << "row " << r << " column " << c;
        ASSERT_EQ(look[r - 1][c - 1], expected_look(s.at(c, r).attr))
            << "row " << r << " column " << c;
      }
  }
};

// Tests that send characters run in a UTF-8 locale, because the width of a character, and so
// whether it is replaced by '?', depends on LC_CTYPE.
class FrameBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  // GoogleTest calls this after a skip in SetUp too, so saved_ is filled before anything there can
  // skip.
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }
  std::string saved_;
};

TEST_F(FrameBytes, RandomFramesPlayedOnATerminalShowTheNextFrame) {
  struct Case {
    const char* what;
    bool utf8, moves_keep_attributes;
    int cols, rows;
  };
  // The last case has room to the right and below, so the last column of the screen is not the
  // terminal's edge; the model still watches only the 80x25 cells.
  const Case cases[] = {{"UTF-8, 80x25", true, true, 80, 25},
                        {"ASCII, 80x25", false, true, 80, 25},
                        {"attributes lost in a movement", true, false, 80, 25},
                        {"a terminal larger than the screen", true, true, 132, 43}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TerminalStrings strings = ansi_strings();
    strings.moves_keep_attributes = k.moves_keep_attributes;
    for (unsigned seed = 1; seed <= 10; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      // Seeded by the number in the trace, so that a failing sequence can be run again.
      std::mt19937 rng(seed);
      Screen frame;
      ModelTerminal term;
      term.moves_keep_attributes = k.moves_keep_attributes;
      term.show(frame, k.utf8);  // the repaint curses draws first
      std::vector<Span> spans;
      for (int step = 0; step < 150; ++step) {
        Screen next = frame;
        // Zero changes are among the draws, so a frame equal to the one before is tried as well.
        for (int n = std::uniform_int_distribution<int>(0, 3)(rng); n > 0; --n)
          test::change_frame(next, rng);
        con::changed_spans(frame, next, spans);
        std::string bytes;
        ASSERT_TRUE(
            con::append_frame_bytes(strings, frame, next, spans, k.utf8, k.cols, k.rows, bytes));
        // The terminal is carried on from step to step and never repainted, so each frame builds
        // on the cells, cursor and attributes that the earlier bytes left.
        term.play(bytes);
        SCOPED_TRACE("step " + std::to_string(step));
        term.expect_shows(next, k.utf8);
        // Stops the whole test, since the frames after a wrong one would fail only because of it.
        if (HasFatalFailure()) return;
        frame = next;
      }
    }
  }
}

TEST_F(FrameBytes, FramesSpelledOut) {
  struct Case {
    const char* what;
    void (*change)(Screen&);
    bool utf8;
    const char* bytes;
  };
  // Each case starts from a default Screen with the cursor at row 1, column 1. A change that
  // leaves the cursor alone must therefore end in "<0,0>", the movement back.
  const Case cases[] = {
      {"a digit typed: the cursor is after it already",
       [](Screen& s) {
         // Writing in column 30 takes the cursor to column 31, where the frame wants it, so
         // nothing follows the digit.
         s.at(30, 21).ch = '5';
         s.col = 31;
         s.row = 21;
       },
       true, "<20,29>5"},
      {"a word in reverse video and bold: attributes off again at the end",
       [](Screen& s) {
         for (int c = 4; c <= 7; ++c)
           s.at(c, 25) = {static_cast<std::uint16_t>("Help"[c - 4]), 0x78};
       },
       true, "<24,3>{B}{R}Help{0}<0,0>"},
      {"two changes close on a row: the cells between written again",
       [](Screen& s) {
         // Columns 11 and 12 did not change, but two blanks are shorter than the six bytes of
         // "<2,12>".
         s.at(10, 3).ch = 'a';
         s.at(13, 3).ch = 'b';
       },
       true, "<2,9>a  b<0,0>"},
      {"two changes far apart on a row: a movement between",
       [](Screen& s) {
         // Here 29 unchanged cells lie between, so the movement is the shorter way.
         s.at(10, 3).ch = 'a';
         s.at(40, 3).ch = 'b';
       },
       true, "<2,9>a<2,39>b<0,0>"},
      {"a colour, then plain text",
       [](Screen& s) {
         // The first cell is where the cursor already stands, so no movement comes first. Plain
         // text after a colour needs the full reset, as there is no string that takes off a colour
         // alone.
         s.at(1, 1) = {'x', 0x04};
         s.at(2, 1) = {'y', 0x07};
       },
       true, "{F4}x{0}y<0,0>"},
      {"PC box drawing in UTF-8", [](Screen& s) { s.at(1, 2).ch = 196; }, true, "<1,0>\u2500<0,0>"},
      {"PC box drawing without UTF-8", [](Screen& s) { s.at(1, 2).ch = 196; }, false,
       "<1,0>-<0,0>"},
      {"a wide character is never sent", [](Screen& s) { s.at(1, 2).ch = 0x1100; }, true,
       "<1,0>?<0,0>"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Screen before;
    Screen next = before;
    k.change(next);
    std::vector<Span> spans;
    con::changed_spans(before, next, spans);
    std::string bytes;
    ASSERT_TRUE(
        con::append_frame_bytes(readable_strings(), before, next, spans, k.utf8, 80, 25, bytes));
    EXPECT_EQ(bytes, k.bytes);
  }
}

TEST_F(FrameBytes, TheCursorStartsWhereTheFrameBeforeLeftIt) {
  // A digit typed where the cursor stands: the digit alone, the cursor moved
  // on by it.
  Screen before;
  before.col = 30;
  before.row = 21;
  Screen next = before;
  next.at(30, 21).ch = '5';
  next.col = 31;
  std::vector<Span> spans;
  con::changed_spans(before, next, spans);
  std::string bytes;
  ASSERT_TRUE(
      con::append_frame_bytes(readable_strings(), before, next, spans, true, 80, 25, bytes));
  // Cell and cursor agree at the start, and writing the digit moves the cursor on to column 31, so
  // neither end of the frame needs a movement.
  EXPECT_EQ(bytes, "5");
  // Only the cursor moved: its movement alone.
  next = before;
  next.col = 1;
  // No cell differs now and spans comes back empty, yet the frame still has to send the cursor's
  // movement.
  con::changed_spans(before, next, spans);
  bytes.clear();
  ASSERT_TRUE(
      con::append_frame_bytes(readable_strings(), before, next, spans, true, 80, 25, bytes));
  EXPECT_EQ(bytes, "<20,0>");
}

TEST_F(FrameBytes, WhatIsTakenAwayResetsTheAttributesWhatIsAddedIsAdded) {
  Screen next;
  const std::uint8_t attrs[] = {0x07, 0x70, 0x78, 0x70, 0x04, 0x0C, 0x07};
  for (int c = 1; c <= 7; ++c) next.at(c, 2) = {'a', attrs[c - 1]};
  std::vector<Span> spans;
  con::changed_spans(Screen{}, next, spans);
  std::string bytes;
  ASSERT_TRUE(
      con::append_frame_bytes(readable_strings(), Screen{}, next, spans, true, 80, 25, bytes));
  // Bold is added to reverse by {B} alone. Going back from 0x78 to 0x70 takes bold away, which
  // only {0} can do, so {R} has to be sent again. From 0x04 to 0x0C just {B} is added, and the
  // colour stays.
  EXPECT_EQ(bytes, "<1,0>a{R}a{B}a{0}{R}a{0}{F4}a{B}a{0}a<0,0>");
}

TEST_F(FrameBytes, ARowBlankedToItsEndIsCleared) {
  Screen before;
  for (int c = 1; c <= 60; ++c) before.at(c, 5).ch = 'x';
  for (int c = 1; c <= 60; ++c) before.at(c, 6).ch = 'x';
  Screen next = before;
  // Columns 61 to 80 of the row were blank already, so clearing to the end also gives the right
  // cells beyond the changed run.
  for (int c = 3; c <= 60; ++c) next.at(c, 5).ch = ' ';  // blank to the end
  // The x's from column 6 on must stay, so clearing to the end is ruled out here and the blanks
  // are written.
  for (int c = 3; c <= 5; ++c) next.at(c, 6).ch = ' ';   // three blanks only
  std::vector<Span> spans;
  con::changed_spans(before, next, spans);
  std::string bytes;
  ASSERT_TRUE(
      con::append_frame_bytes(readable_strings(), before, next, spans, true, 80, 25, bytes));
  EXPECT_EQ(bytes, "<4,2>{K}<5,2>   <0,0>");
  // A terminal without the string writes the blanks.
  TerminalStrings strings = readable_strings();
  // An empty string stands for a capability the terminal does not have.
  strings.clear_to_end.clear();
  bytes.clear();
  ASSERT_TRUE(con::append_frame_bytes(strings, before, next, spans, true, 80, 25, bytes));
  // Columns 3 to 60 are 58 blanks; the unchanged ones after them are not sent.
  EXPECT_EQ(bytes, "<4,2>" + std::string(58, ' ') + "<5,2>   <0,0>");
}

TEST_F(FrameBytes, AMovementInTheRowTakesTheShorterString) {
  TerminalStrings strings = readable_strings();
  // "<39>" takes four bytes where "<2,39>" takes six. It keeps the row, so the first movement,
  // from row 1 to row 3, still needs the full form.
  strings.move_in_row = [](int col) { return "<" + std::to_string(col) + ">"; };
  Screen next;
  next.at(10, 3).ch = 'a';
  next.at(40, 3).ch = 'b';
  // The cursor ends in the row just written, so the movement at the end of the frame can be the
  // short one as well.
  next.col = 2;
  next.row = 3;
  std::vector<Span> spans;
  con::changed_spans(Screen{}, next, spans);
  std::string bytes;
  ASSERT_TRUE(con::append_frame_bytes(strings, Screen{}, next, spans, true, 80, 25, bytes));
  EXPECT_EQ(bytes, "<2,9>a<39>b<1>");
}

// Back along the row by cub1 where that is shorter than hpa: Backspace in a
// typed value sends "\b \b" (curses' bytes), also at the end of the row's
// text, where clearing to the end (el) would be longer, while two cells
// erased there are cleared; a jump further back hpa, and another row the
// full movement.
TEST_F(FrameBytes, BackAlongTheRowByCub1WhereThatIsShorter) {
  struct Case {
    const char* what;
    int text_to;                 // row 21 holds x in columns 1 to this
    int erased, count;           // the cells of row 21 made blank from `erased`
    int cursor_row, cursor_col;  // where the cursor ends, from column 10 of row 21
    const char* bytes;
  };
  // The counts decide. Three steps back are 3 bytes against 4 for ESC[7G; four steps tie with
  // ESC[6G, and the tie goes to hpa. For two cells erased at the end, ESC[K is 3 bytes and leaves
  // the cursor in place, while two blanks and two steps back are 4.
  const Case cases[] = {
      {"Backspace", 20, 9, 1, 21, 9, "\b \b"},
      {"Backspace at the end of the text", 9, 9, 1, 21, 9, "\b \b"},
      {"two erased at the end of the text", 9, 8, 2, 21, 8, "\b\b\033[K"},
      {"the cursor three back", 20, 0, 0, 21, 7, "\b\b\b"},
      {"the cursor four back: hpa is as short", 20, 0, 0, 21, 6, "\033[6G"},
      {"a cell far back", 20, 2, 1, 21, 10, "\033[2G \033[10G"},
      {"another row", 20, 9, 1, 20, 9, "\b \033[20;9H"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Screen before;
    for (int c = 1; c <= k.text_to; ++c) before.at(c, 21).ch = 'x';
    before.col = 10;
    before.row = 21;
    Screen next = before;
    // A count of 0 changes no cell, which leaves the cases where only the cursor moves.
    for (int c = k.erased; c < k.erased + k.count; ++c) next.at(c, 21).ch = ' ';
    next.col = k.cursor_col;
    next.row = k.cursor_row;
    std::vector<Span> spans;
    con::changed_spans(before, next, spans);
    std::string bytes;
    ASSERT_TRUE(con::append_frame_bytes(ansi_strings(), before, next, spans, true, 80, 25, bytes));
    EXPECT_EQ(bytes, k.bytes);
  }
}

TEST_F(FrameBytes, AttributesResetBeforeAMovementThatWouldLoseThem) {
  TerminalStrings strings = readable_strings();
  strings.moves_keep_attributes = false;
  Screen next;
  // Both cells are in reverse video, so the only reason for a reset between them is the movement
  // from row 1 to row 2.
  next.at(1, 1) = {'x', 0x70};
  next.at(1, 2) = {'y', 0x70};
  std::vector<Span> spans;
  con::changed_spans(Screen{}, next, spans);
  std::string bytes;
  ASSERT_TRUE(con::append_frame_bytes(strings, Screen{}, next, spans, true, 80, 25, bytes));
  // The reset comes before the movement and reverse is switched on again after it; the last reset
  // likewise comes before the cursor goes back.
  EXPECT_EQ(bytes, "{R}x{0}<1,0>{R}y{0}<0,0>");
}

TEST_F(FrameBytes, LastCellOfATerminalThatScrollsThereIsLeftToARepaint) {
  TerminalStrings strings = readable_strings();
  strings.last_cell_scrolls = true;
  Screen next;
  next.at(kCols, kRows).ch = 'z';
  std::vector<Span> spans;
  con::changed_spans(Screen{}, next, spans);
  // Not empty at the start, to show that a refusal leaves what the caller had already gathered.
  std::string bytes = "kept";
  EXPECT_FALSE(con::append_frame_bytes(strings, Screen{}, next, spans, true, 80, 25, bytes));
  EXPECT_EQ(bytes, "kept") << "a refused frame appends nothing";
  // On a larger terminal the cell is not the last: written as any other.
  EXPECT_TRUE(con::append_frame_bytes(strings, Screen{}, next, spans, true, 81, 25, bytes));
  // One more row is enough, as one more column is above: the cell is then no longer the terminal's
  // bottom right corner, though it is still the screen's.
  EXPECT_TRUE(con::append_frame_bytes(strings, Screen{}, next, spans, true, 80, 26, bytes));
  // The cell before it is written as any other.
  next = Screen{};
  next.at(kCols - 1, kRows).ch = 'y';
  con::changed_spans(Screen{}, next, spans);
  // The accepted frames above were appended to the same string, so it is emptied before the bytes
  // are compared.
  bytes.clear();
  EXPECT_TRUE(con::append_frame_bytes(strings, Screen{}, next, spans, true, 80, 25, bytes));
  EXPECT_EQ(bytes, "<24,78>y<0,0>");
}

TEST(FrameBytesStrings, AFrameNeedsAMovementAResetBoldAndReverse) {
  EXPECT_TRUE(con::can_write_frames(readable_strings()));
  TerminalStrings s = readable_strings();
  s.move = nullptr;
  EXPECT_FALSE(con::can_write_frames(s)) << "no cursor movement";
  for (std::string TerminalStrings::*part :
       {&TerminalStrings::reset, &TerminalStrings::bold, &TerminalStrings::reverse}) {
    // Starts from a full set each time, so that exactly one string is lacking and the refusal can
    // be due to that one alone.
    s = readable_strings();
    s.*part = "";
    EXPECT_FALSE(con::can_write_frames(s));
  }
}

}  // namespace
