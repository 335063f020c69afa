#include "console/frame_bytes.h"

#include <wchar.h>

#include "console/render.h"
#include "text/utf8.h"

namespace con {

namespace {

// How a cell's attribute shows: bold, reverse video and a PC colour, as one
// value, so that a run of cells that look alike changes nothing between them.
struct Look {
  bool bold = false, reverse = false;
  int colour = 0;
  bool operator==(const Look&) const = default;
};

Look look_of(std::uint8_t attr, const TerminalStrings& strings) {
  Look look;
  look.reverse = (attr & 0x70) != 0;
  look.bold = (attr & 0x08) != 0;
  const int colour = foreground_colour(attr);
  if (colour != 0 && !strings.foreground[static_cast<std::size_t>(colour)].empty())
    look.colour = colour;
  return look;
}

void append_look(const TerminalStrings& strings, const Look& look, std::string& out) {
  out += strings.reset;
  if (look.bold) out += strings.bold;
  if (look.reverse) out += strings.reverse;
  if (look.colour != 0) {
    out += strings.foreground[static_cast<std::size_t>(look.colour)];
    out += strings.background;
  }
}

// The character a cell shows, as the terminal takes it: one column wide
// always, so that the cursor is where the next cell expects it.
void append_glyph(std::uint16_t code, bool utf8, std::string& out) {
  char32_t glyph = cell_glyph(code, utf8);
  if (glyph < 32 || glyph == 127 || (glyph >= 0x80 && glyph < 0xA0)) glyph = U'?';
  if (glyph < 128) {
    out += static_cast<char>(glyph);
    return;
  }
  if (code >= kFirstUnicodeCode && ::wcwidth(static_cast<wchar_t>(glyph)) != 1) glyph = U'?';
  text::append_utf8(out, glyph);
}

}  // namespace

bool can_write_frames(const TerminalStrings& strings) {
  return strings.move && !strings.reset.empty() && !strings.bold.empty() &&
         !strings.reverse.empty();
}

bool append_frame_bytes(const TerminalStrings& strings, const Screen& before, const Screen& next,
                        const std::vector<Span>& spans, bool utf8, int cols, int rows,
                        std::string& out) {
  if (strings.last_cell_scrolls && cols == kCols && rows == kRows && !spans.empty() &&
      spans.back().row == kRows && spans.back().last == kCols)
    return false;
  const Look plain;
  Look now;
  // Where the cursor is, 1-based; 0 when not known (after the last column,
  // where a terminal may or may not have wrapped yet).
  int at_row = before.row, at_col = before.col;
  // `move`, when not empty, is the movement there already made.
  auto move_to = [&](int row, int col, const std::string& move) {
    if (row == at_row && col == at_col) return;
    if (!strings.moves_keep_attributes && !(now == plain)) {
      out += strings.reset;
      now = plain;
    }
    out += move.empty() ? strings.move(row - 1, col - 1) : move;
    at_row = row;
    at_col = col;
  };
  for (const Span& span : spans) {
    int first = span.first;
    std::string move;
    if (span.row == at_row && at_col > 0 && at_col < first) {
      // Cells between two changes on a row are written again, as they are,
      // when that is shorter than moving over them: the row's text then
      // arrives as one piece, as a person reading the bytes would expect.
      move = strings.move(span.row - 1, first - 1);
      if (static_cast<std::size_t>(first - at_col) < move.size()) first = at_col;
    }
    move_to(span.row, first, move);
    for (int c = first; c <= span.last; ++c) {
      const Cell& cell = next.at(c, span.row);
      const Look look = look_of(cell.attr, strings);
      if (!(look == now)) {
        append_look(strings, look, out);
        now = look;
      }
      append_glyph(cell.ch, utf8, out);
    }
    at_col = span.last + 1;
    if (span.last >= cols) at_row = at_col = 0;
  }
  if (!(now == plain)) {
    out += strings.reset;
    now = plain;
  }
  move_to(next.row, next.col, {});
  return true;
}

}  // namespace con
