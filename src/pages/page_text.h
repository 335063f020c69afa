// Writing text into a cell screen without the console, for the pages: their
// drawing is a pure function of the model into a con::Screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace vespad {

// Writes `text` (PC codes, one byte a cell) at (col, row), 1-based, with
// `attr`; what passes column 80 is dropped. Returns the column after it.
int put_at(con::Screen& s, int col, int row, std::string_view text,
           std::uint8_t attr = con::kDefaultAttr);

// Blanks every cell of `s` to the default attribute.
void blank_screen(con::Screen& s);

// `v` in at most `width` characters, right-aligned: fixed with up to
// `decimals` decimals, fewer when the number is too wide, e-notation when
// even no decimals do not fit; a value that is not finite shows as "OVER"
// (cut to the width). Never a number cut into a smaller-looking one.
std::string fit_number(double v, int width, int decimals);

// "50.00 +j25.00" style: R and X each by fit_number in `width`, the sign of X
// between them ("+j" or "-j").
std::string impedance_text(double re, double im, int width);

}  // namespace vespad
