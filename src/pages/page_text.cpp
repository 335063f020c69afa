#include "pages/page_text.h"

#include <cmath>
#include <cstdio>

namespace vespad {

int put_at(con::Screen& s, int col, int row, std::string_view text, std::uint8_t attr) {
  if (row < 1 || row > con::kRows) return col;
  for (char c : text) {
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
    for (int d = decimals; d >= 0 && !done; --d) {
      std::snprintf(buf, sizeof buf, "%.*f", d, v);
      done = static_cast<int>(std::string(buf).size()) <= width;
    }
    for (int d = 3; d >= 0 && !done; --d) {
      std::snprintf(buf, sizeof buf, "%.*e", d, v);
      done = static_cast<int>(std::string(buf).size()) <= width;
    }
    text = done ? buf : "OVER";
  }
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
