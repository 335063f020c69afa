#include "console/frame_bytes.h"

#include <algorithm>
#include <utility>

#include "console/render.h"
#include "text/utf8.h"

namespace con {

namespace {

// A cell's look, as one value, so that a run of cells that look alike
// changes nothing between them; a colour the terminal has no string for
// shows as plain text, as curses shows it there.
using Look = CellLook;

Look look_of(std::uint8_t attr, const TerminalStrings& strings) {
  Look look = cell_look(attr);
  if (strings.foreground[static_cast<std::size_t>(look.colour)].empty()) look.colour = 0;
  return look;
}

// Changes the attributes from `now` to `look`: what is only added is added,
// and anything taken away resets them all first.
void append_look(const TerminalStrings& strings, const Look& now, const Look& look,
                 std::string& out) {
  Look from = now;
  if ((from.bold && !look.bold) || (from.reverse && !look.reverse) ||
      (from.colour != 0 && from.colour != look.colour)) {
    out += strings.reset;
    from = Look{};
  }
  if (look.bold && !from.bold) out += strings.bold;
  if (look.reverse && !from.reverse) out += strings.reverse;
  if (look.colour != 0 && look.colour != from.colour)
    out += strings.foreground[static_cast<std::size_t>(look.colour)];
}

void append_glyph(std::uint16_t code, bool utf8, std::string& out) {
  const char32_t glyph = cell_glyph(code, utf8);  // one column wide always
  if (glyph < 128)
    out += static_cast<char>(glyph);
  else
    text::append_utf8(out, glyph);
}

// The first column from which row `row` of `next` shows blanks with no
// attribute to its end; kCols + 1 when its last cell is not such a blank.
int blank_from(const Screen& next, int row, bool utf8, const TerminalStrings& strings) {
  int c = kCols;
  while (c >= 1) {
    const Cell& cell = next.at(c, row);
    if (cell_glyph(cell.ch, utf8) != U' ' || !(look_of(cell.attr, strings) == Look{})) break;
    --c;
  }
  return c + 1;
}

// The most unchanged cells between two changes on a row that are written
// again rather than moved over: a movement is rarely longer.
constexpr int kLongestGap = 12;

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
  auto set_look = [&](const Look& look) {
    if (look == now) return;
    append_look(strings, now, look, out);
    now = look;
  };
  // The shortest movement from (from_row, from_col) to (row, col).
  auto movement_from = [&](int from_row, int from_col, int row, int col) {
    std::string move = strings.move(row - 1, col - 1);
    if (row != from_row || from_col <= 0 || from_col > cols) return move;
    if (strings.move_in_row) {
      std::string in_row = strings.move_in_row(col - 1);
      if (!in_row.empty() && in_row.size() < move.size()) move = std::move(in_row);
    }
    if (!strings.back_one.empty() && col < from_col) {
      const auto steps = static_cast<std::size_t>(from_col - col);
      if (steps * strings.back_one.size() < move.size()) {
        move.clear();
        for (std::size_t k = 0; k < steps; ++k) move += strings.back_one;
      }
    }
    return move;
  };
  // The shortest movement from where the cursor is.
  auto movement = [&](int row, int col) { return movement_from(at_row, at_col, row, col); };
  // `move`, when not empty, is the movement there already made.
  auto move_to = [&](int row, int col, const std::string& move) {
    if (row == at_row && col == at_col) return;
    if (!strings.moves_keep_attributes) set_look(plain);
    out += move.empty() ? movement(row, col) : move;
    at_row = row;
    at_col = col;
  };
  auto write_cells = [&](int row, int first, int last) {
    for (int c = first; c <= last; ++c) {
      const Cell& cell = next.at(c, row);
      set_look(look_of(cell.attr, strings));
      append_glyph(cell.ch, utf8, out);
    }
  };
  std::string move, gap;
  int tail_row = 0, tail = 0;  // row `tail_row` of `next` is blank from `tail` on
  int row_last = 0;            // the last changed cell of row `tail_row`
  int done_row = 0;            // a row cleared to its end: its spans are done
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const Span& span = spans[k];
    if (span.row == done_row) continue;
    if (span.row != tail_row) {
      tail_row = span.row;
      tail = blank_from(next, span.row, utf8, strings);
      row_last = span.last;
      for (std::size_t j = k + 1; j < spans.size() && spans[j].row == span.row; ++j)
        row_last = std::max(row_last, spans[j].last);
    }
    int first = span.first;
    move.clear();
    if (span.row == at_row && at_col > 0 && at_col < first && first - at_col <= kLongestGap) {
      // Cells between two changes on a row are written again, as they are,
      // when that is shorter than moving over them: the row's text then
      // arrives as one piece, as a person reading the bytes would expect.
      move = movement(span.row, first);
      const Look look_before = now;
      gap.clear();
      std::swap(gap, out);
      write_cells(span.row, at_col, first - 1);
      std::swap(gap, out);
      if (gap.size() <= move.size()) {
        out += gap;
        at_col = first;
      } else {
        now = look_before;
      }
    }
    move_to(span.row, first, move);
    // A row that is blank from some column to its end is cleared from there
    // (el) when that is shorter than writing the blanks that changed (the
    // cells past the last change are blank on the terminal already), the
    // cursor's way back counted when it ends on this row: a Backspace at the
    // end of a typed value is "\b \b", not "\b" and el.
    const int clear_at = std::max(first, tail);
    bool clear = !strings.clear_to_end.empty() && clear_at <= span.last;
    if (clear) {
      auto way_back = [&](int from_col) {
        const bool moves = next.row == span.row && next.col != from_col;
        return moves ? movement_from(span.row, from_col, next.row, next.col).size() : 0;
      };
      const std::size_t by_blanks =
          static_cast<std::size_t>(row_last - clear_at + 1) + way_back(row_last + 1);
      const std::size_t by_clearing = strings.clear_to_end.size() + way_back(clear_at);
      clear = by_clearing < by_blanks;
    }
    write_cells(span.row, first, clear ? clear_at - 1 : span.last);
    if (clear) {
      set_look(plain);
      out += strings.clear_to_end;
      at_col = clear_at;
      done_row = span.row;
      continue;
    }
    at_col = span.last + 1;
    if (span.last >= cols) at_row = at_col = 0;
  }
  set_look(plain);
  move_to(next.row, next.col, {});
  return true;
}

}  // namespace con
