/*
 * Collects dots and overlaid characters in a grid of cells, then turns each cell into one screen
 * character. Nothing reaches the screen until draw, which leaves the grid unchanged. Dots and
 * overlay share a cell's one attribute, so the latest write colours the whole cell.
 */
#include "pages/canvas.h"

namespace vespad {

BrailleCanvas::BrailleCanvas(int cols, int rows)
    : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols * rows)) {}

std::uint8_t BrailleCanvas::dot_bit(int dx, int dy) {
  // Braille numbers its dots 1, 2, 3 down the left column, 4, 5, 6 down the
  // right, and 7, 8 for the bottom row, left and right.
  static constexpr std::uint8_t bits[4][2] = {
      {0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  return bits[dy][dx];
}

void BrailleCanvas::set(int x, int y, std::uint8_t attr, char ascii) {
  // Tested before dividing: x = -1 would give column 0 and a remainder of -1, outside dot_bit's
  // table.
  if (x < 0 || y < 0 || x >= dot_width() || y >= dot_height()) return;
  CanvasCell& c = cell(x / 2, y / 4);
  // Dots accumulate: (5, 6) falls in cell (2, 1) and adds bit 0x20 to those already there.
  c.bits = static_cast<std::uint8_t>(c.bits | dot_bit(x % 2, y % 4));
  c.attr = attr;
  c.ascii = ascii;
}

bool BrailleCanvas::dot(int x, int y) const {
  if (x < 0 || y < 0 || x >= dot_width() || y >= dot_height()) return false;
  return (cell(x / 2, y / 4).bits & dot_bit(x % 2, y % 4)) != 0;
}

void BrailleCanvas::put_char(int col, int row, std::uint16_t code, std::uint8_t attr) {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
  CanvasCell& c = cell(col, row);
  // The dots stay stored beneath; code 0 uncovers them again.
  c.overlay = code;
  c.attr = attr;
}

std::uint16_t BrailleCanvas::char_at(int col, int row) const {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return 0;
  return cell(col, row).overlay;
}

void BrailleCanvas::draw(con::Screen& s, int left, int top, bool utf8) const {
  for (int row = 0; row < rows_; ++row) {
    for (int col = 0; col < cols_; ++col) {
      int sc = left + col, sr = top + row;
      if (sc < 1 || sc > con::kCols || sr < 1 || sr > con::kRows) continue;
      const CanvasCell& c = cell(col, row);
      con::Cell& out = s.at(sc, sr);
      // Tested first, since an overlay hides dots in both forms.
      if (c.overlay != 0) {
        out = {c.overlay, c.attr};
      } else if (c.bits == 0) {
        out = {' ', con::kDefaultAttr};
      } else if (utf8) {
        out = {static_cast<std::uint16_t>(kBrailleBase + c.bits), c.attr};
      } else {
        out = {static_cast<std::uint8_t>(c.ascii), c.attr};
      }
    }
  }
}

}  // namespace vespad
