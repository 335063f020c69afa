// The Smith chart page (F2): the chart of rows 1 to 24 on the left, normalised
// to Z0, with each load point's path through the network; the points named in
// columns 50 to 80.
#pragma once

#include <cstdint>

#include "console/screen.h"
#include "model/model.h"

namespace vespad {

// Attributes (foreground colours) the chart uses.
inline constexpr std::uint8_t kGridAttr = con::kDefaultAttr;
inline constexpr std::uint8_t kVswrAttr = 0x06;  // brown
std::uint8_t point_attr(int p);                  // load point 1 to 3
const char* point_colour_name(int p);
char point_ascii(int p);  // the path's character without UTF-8

// Draws the whole page into `s` from the model `m`: rows 1 to 24, row 25 blank;
// braille in UTF-8, ASCII at cell resolution otherwise. Without Z0 the page
// says how to set it. Leaves the cursor, the window and the cursor shape of
// `s` as they were.
void draw_chart_page(con::Screen& s, const Model& m, bool utf8);

// Where a reflection coefficient lands on the chart's dot grid (96 x 96 dots,
// the unit circle touching all four edges).
struct Dot {
  int x, y;
};
Dot chart_dot(double re, double im);

}  // namespace vespad
