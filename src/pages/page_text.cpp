/*
 * Turns numbers into text of an exact cell width and places text in a cell screen, clipped at its
 * edges. Fixed notation is tried first, then e-notation, then OVER, so columns of figures stay
 * aligned whatever the values.
 */
#include "pages/page_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vespad {
namespace {

// e-notation without the exponent's plus sign and leading zeros: "-2.50e6",
// so a narrow cell keeps one more digit.
std::string compact_e(double v, int decimals) {
  // With a finite value, snprintf gives "-2.50e+06", which splits into "-2.50" and, through atoi,
  // 6.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", decimals, v);
  std::string text = buf;
  std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  int exponent = std::atoi(text.c_str() + e + 1);
  return mantissa + "e" + std::to_string(exponent);
}

}  // namespace

int put_at(con::Screen& s, int col, int row, std::string_view text, std::uint8_t attr) {
  if (row < 1 || row > con::kRows) return col;
  for (char c : text) {
    // The column advances past cells off the screen too, so the result counts the dropped
    // characters.
    if (col >= 1 && col <= con::kCols) s.at(col, row) = {static_cast<unsigned char>(c), attr};
    ++col;
  }
  return col;
}

void blank_screen(con::Screen& s) {
  for (con::Cell& c : s.cells) c = con::Cell{};
}

std::string fit_number(double v, int width, int decimals) {
  std::string text;
  if (!std::isfinite(v)) {
    text = "OVER";
  } else {
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0;  // no "-0.00"
    char buf[64];
    bool done = false;
    // 1234.567 in 7 columns at 3 decimals takes 8 characters, so the next turn's 1234.57 is kept.
    for (int d = decimals; d >= 0 && !done; --d) {
      std::snprintf(buf, sizeof buf, "%.*f", d, v);
      done = static_cast<int>(std::string(buf).size()) <= width;
    }
    if (done) text = buf;
    // 1234567 in 6 columns: 1.235e6 is one too long, 1.23e6 fits.
    for (int d = 3; d >= 0 && !done; --d) {
      text = compact_e(v, d);
      done = static_cast<int>(text.size()) <= width;
    }
    if (!done) text = "OVER";
  }
  // Only "OVER" can still be too long here; uncut, it would make the subtraction below wrap
  // around.
  if (static_cast<int>(text.size()) > width) text.resize(static_cast<std::size_t>(width));
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string impedance_text(double re, double im, int width) {
  // A reactance that shows as 0.00 takes no minus sign.
  bool negative = im < 0 && fit_number(im, width, 2) != fit_number(0.0, width, 2);
  return fit_number(re, width, 2) + (negative ? " -j" : " +j") +
         fit_number(std::fabs(im), width, 2);
}

}  // namespace vespad
