#include "pages/canvas.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using vespad::BrailleCanvas;

TEST(BrailleCanvas, EachDotIsItsOwnBrailleBit) {
  // (dx, dy) within a cell and the braille dot number it is (1 to 8).
  struct Row {
    int dx, dy, dot;
  } rows[] = {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {1, 0, 4},
              {1, 1, 5}, {1, 2, 6}, {0, 3, 7}, {1, 3, 8}};
  for (const Row& row : rows) {
    SCOPED_TRACE("dot " + std::to_string(row.dot));
    BrailleCanvas c(3, 2);
    // In the middle cell of the bottom row, so the cell's offset counts too.
    c.set(2 + row.dx, 4 + row.dy, 0x02, '*');
    con::Screen s;
    c.draw(s, 10, 5, true);
    EXPECT_EQ(s.at(11, 6).ch, 0x2800 + (1 << (row.dot - 1)));
    EXPECT_EQ(s.at(11, 6).attr, 0x02);
    for (int x = 0; x < c.dot_width(); ++x)
      for (int y = 0; y < c.dot_height(); ++y)
        EXPECT_EQ(c.dot(x, y), x == 2 + row.dx && y == 4 + row.dy) << x << "," << y;
  }
}

TEST(BrailleCanvas, DotsOfOneCellCombineAndTheLastSetterColoursIt) {
  BrailleCanvas c(1, 1);
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 4; ++y) c.set(x, y, 0x07, '.');
  c.set(1, 3, 0x05, '#');
  con::Screen utf8, ascii;
  c.draw(utf8, 1, 1, true);
  c.draw(ascii, 1, 1, false);
  EXPECT_EQ(utf8.at(1, 1), (con::Cell{0x28FF, 0x05}));
  EXPECT_EQ(ascii.at(1, 1), (con::Cell{'#', 0x05}));
}

TEST(BrailleCanvas, AsciiFormHasOneCharacterACell) {
  BrailleCanvas c(4, 2);
  c.set(0, 0, 0x07, '.');  // cell (0, 0)
  c.set(7, 7, 0x03, '*');  // cell (3, 1)
  c.set(6, 4, 0x03, '+');  // cell (3, 1) again: the last one shows
  con::Screen s;
  s.at(2, 1) = {'X', 0x70};  // under the canvas: blanked
  c.draw(s, 1, 1, false);
  EXPECT_EQ(s.row_text(1).substr(0, 5), ".    ");
  EXPECT_EQ(s.row_text(2).substr(0, 5), "   + ");
  EXPECT_EQ(s.at(2, 1), con::Cell{});
  for (const con::Cell& cell : s.cells) EXPECT_LT(cell.ch, con::kFirstUnicodeCode);
}

TEST(BrailleCanvas, OverlayAndEdges) {
  BrailleCanvas c(2, 1);
  c.set(-1, 0, 0x07, '.');
  c.set(4, 0, 0x07, '.');
  c.set(0, 4, 0x07, '.');
  c.set(1, 1, 0x07, '.');
  c.put_char(0, 0, '1', 0x03);  // over the dots
  c.put_char(5, 0, '2', 0x03);  // outside: ignored
  con::Screen s;
  // Drawn at the screen's right edge: the second cell falls off, quietly.
  c.draw(s, con::kCols, con::kRows, true);
  EXPECT_EQ(s.at(con::kCols, con::kRows), (con::Cell{'1', 0x03}));
  int marked = 0;
  for (const con::Cell& cell : s.cells) marked += cell != con::Cell{};
  EXPECT_EQ(marked, 1);
}

}  // namespace
