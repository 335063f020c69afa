/*
 * Works on a Screen held in memory; nothing here reaches a terminal. Text goes from put_text
 * through put_code, which on leaving the window's bottom row scrolls by way of next_row and
 * scroll_window_up. Cursor and window both hold screen coordinates, and only move_cursor takes
 * window-relative ones.
 */
#include "console/screen.h"

namespace con {

std::string Screen::row_text(int r) const {
  std::string text(kCols, ' ');
  for (int c = 1; c <= kCols; ++c) {
    std::uint16_t code = at(c, r).ch;
    text[c - 1] = code < kFirstUnicodeCode ? static_cast<char>(code) : '?';
  }
  return text;
}

void scroll_window_up(Screen& s) {
  const Window& w = s.window;
  // Top down, so each row is read before it is overwritten; a window of one row skips this and is
  // just blanked.
  for (int r = w.top; r < w.bottom; ++r)
    for (int c = w.left; c <= w.right; ++c) s.at(c, r) = s.at(c, r + 1);
  for (int c = w.left; c <= w.right; ++c) s.at(c, w.bottom) = Cell{' ', s.attr};
}

static void next_row(Screen& s) {
  s.col = s.window.left;
  if (s.row >= s.window.bottom) {
    scroll_window_up(s);
    s.row = s.window.bottom;
  } else {
    ++s.row;
  }
}

bool put_code(Screen& s, std::uint8_t code) {
  switch (code) {
    case 7:
      return true;
    case 8:
      if (s.col > s.window.left) --s.col;
      return false;
    case 10:
      next_row(s);
      return false;
    case 13:
      s.col = s.window.left;
      return false;
    default:
      s.at(s.col, s.row) = Cell{code, s.attr};
      // The wrap is immediate: filling the window's bottom-right cell already scrolls it, before
      // another character comes.
      if (s.col >= s.window.right)
        next_row(s);
      else
        ++s.col;
      return false;
  }
}

void clear_window(Screen& s) {
  for (int r = s.window.top; r <= s.window.bottom; ++r)
    for (int c = s.window.left; c <= s.window.right; ++c) s.at(c, r) = Cell{' ', s.attr};
  s.col = s.window.left;
  s.row = s.window.top;
}

void clear_to_eol(Screen& s) {
  for (int c = s.col; c <= s.window.right; ++c) s.at(c, s.row) = Cell{' ', s.attr};
}

void move_cursor(Screen& s, int col, int row) {
  const Window& w = s.window;
  // Both are 1-based, hence the -1: with left at 10, column 3 is screen column 12.
  int c = w.left + col - 1, r = w.top + row - 1;
  if (c < w.left || c > w.right || r < w.top || r > w.bottom) return;
  s.col = c;
  s.row = r;
}

bool put_text(Screen& s, std::string_view text) {
  bool bell = false;
  // put_code stands first in the ||, so text after a bell is still written.
  for (char c : text) bell = put_code(s, static_cast<std::uint8_t>(c)) || bell;
  return bell;
}

void save_rect(const Screen& s, int left, int top, int right, int bottom, std::uint8_t* buf) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      *buf++ = static_cast<std::uint8_t>(s.at(c, r).ch);  // PC codes only
      *buf++ = s.at(c, r).attr;
    }
}

void restore_rect(Screen& s, int left, int top, int right, int bottom, const std::uint8_t* buf) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      s.at(c, r).ch = *buf++;
      s.at(c, r).attr = *buf++;
    }
}

}  // namespace con
