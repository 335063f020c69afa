// The emulated PC text screen: 80x25 cells of a character code and an
// attribute byte, the cursor, the text window and the cursor shape. It is a
// plain value: tests compare screens with ==, the help pager copies cells out
// and back, and the terminal backend shows whatever the screen holds.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "text/screen_text.h"

namespace con {

inline constexpr int kCols = 80;
inline constexpr int kRows = 25;
inline constexpr std::uint8_t kDefaultAttr = 0x07;  // light grey on black

// A cell's code is a PC character (0 to 255, code page 437) or, from 256 up,
// a Unicode code point drawn as itself: the chart's braille dots
// (U+2800 to U+28FF), which the PC's character set does not have.
inline constexpr std::uint16_t kFirstUnicodeCode = text::kFirstUnicodeCell;

struct Cell {
  std::uint16_t ch = ' ';
  std::uint8_t attr = kDefaultAttr;
  // Always 0. With it a cell has no padding, so rows of cells that are equal
  // are equal byte for byte, and the frame's diff compares them as bytes.
  std::uint8_t spare = 0;
  bool operator==(const Cell&) const = default;
};
static_assert(std::has_unique_object_representations_v<Cell>);

// A text window in 1-based screen coordinates, both corners inclusive.
struct Window {
  int left = 1, top = 1, right = kCols, bottom = kRows;
  bool operator==(const Window&) const = default;
};

struct Screen {
  std::array<Cell, kCols * kRows> cells{};
  int col = 1, row = 1;  // cursor, 1-based screen coordinates
  Window window{};
  std::uint8_t attr = kDefaultAttr;  // attribute for text written from now on
  // Cursor shape as the video service keeps it: start and end scan line.
  // Bit 5 of the start byte set means the cursor is not shown.
  std::uint8_t shape_start = 6, shape_end = 7;

  bool operator==(const Screen&) const = default;

  // Cell (c, r), 1-based; a cell off the screen is a fault of the caller,
  // caught in debug and sanitizer builds.
  Cell& at(int c, int r) {
    assert(c >= 1 && c <= kCols && r >= 1 && r <= kRows);
    return cells[(r - 1) * kCols + (c - 1)];
  }
  const Cell& at(int c, int r) const {
    assert(c >= 1 && c <= kCols && r >= 1 && r <= kRows);
    return cells[(r - 1) * kCols + (c - 1)];
  }
  bool cursor_hidden() const { return (shape_start & 0x20) != 0; }

  // Row r (1-based) as 80 characters, PC codes taken as they are (a Unicode
  // code point shows as '?').
  std::string row_text(int r) const;
};

// Writing rules of the PC console, applied to one code at the cursor:
// 7 rings (the caller's business, reported through the return value), 8 moves
// one column left, 10 moves to column 1 of the next row, 13 to column 1 of the
// same row; any other code is stored with the current attribute and the cursor
// advances, wrapping after the window's right edge. Moving below the window's
// bottom scrolls the window up one row. Returns true when the code was a bell.
bool put_code(Screen& s, std::uint8_t code);

void clear_window(Screen& s);      // blanks the window, cursor to its top left
void clear_to_eol(Screen& s);      // blanks from the cursor to the window's right edge
void scroll_window_up(Screen& s);  // one row, the bottom row blanked

// The console's cursor movement and text, on a screen of the caller's (so
// that a drawing is a function of what it is given into a screen): the
// cursor to (col, row) of the window, 1-based, left where it is when that
// lies outside the window; `text` written by put_code at the cursor.
// put_text returns true when the text held a bell.
void move_cursor(Screen& s, int col, int row);
bool put_text(Screen& s, std::string_view text);

// Copies the rectangle (left, top)-(right, bottom) of screen cells into buf,
// two bytes a cell (character, attribute), row by row; and back again.
void save_rect(const Screen& s, int left, int top, int right, int bottom, std::uint8_t* buf);
void restore_rect(Screen& s, int left, int top, int right, int bottom, const std::uint8_t* buf);

}  // namespace con
