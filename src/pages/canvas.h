// A braille canvas: a rectangle of screen cells, each 2 dots wide and 4
// high, drawn as the Unicode braille patterns (U+2800 plus one bit a dot).
// Without UTF-8 it draws at cell resolution instead: a cell with any dot in
// it shows the ASCII character of the last dot set there.
#pragma once

#include <cstdint>
#include <vector>

#include "console/screen.h"

namespace vespad {

class BrailleCanvas {
 public:
  // A canvas of cols x rows cells: 2 * cols by 4 * rows dots.
  BrailleCanvas(int cols, int rows);

  int dot_width() const { return cols_ * 2; }
  int dot_height() const { return rows_ * 4; }

  // Sets the dot at (x, y), from the top left (0, 0); the cell takes `attr`
  // and, for the ASCII form, `ascii`. Dots outside the canvas are ignored.
  void set(int x, int y, std::uint8_t attr, char ascii);
  bool dot(int x, int y) const;

  // Puts one character over cell (col, row) of the canvas (0-based): it
  // replaces the dots there in both forms.
  void put_char(int col, int row, std::uint16_t code, std::uint8_t attr);
  // The character put over cell (col, row), or 0 (also outside the canvas).
  std::uint16_t char_at(int col, int row) const;

  // Writes the canvas into `s` with its top left cell at (left, top),
  // 1-based. Cells without a dot become blanks of the default attribute.
  void draw(con::Screen& s, int left, int top, bool utf8) const;

  // The braille code point of a cell's dot bits.
  static constexpr std::uint16_t kBrailleBase = 0x2800;
  // The bit of the dot at (dx, dy) within its cell, dx 0 or 1, dy 0 to 3.
  static std::uint8_t dot_bit(int dx, int dy);

 private:
  struct CanvasCell {
    std::uint8_t bits = 0;
    std::uint8_t attr = con::kDefaultAttr;
    char ascii = ' ';
    std::uint16_t overlay = 0;  // a character put over the dots, or 0
  };
  CanvasCell& cell(int col, int row) { return cells_[static_cast<std::size_t>(row * cols_ + col)]; }
  const CanvasCell& cell(int col, int row) const {
    return cells_[static_cast<std::size_t>(row * cols_ + col)];
  }

  int cols_, rows_;
  std::vector<CanvasCell> cells_;
};

}  // namespace vespad
