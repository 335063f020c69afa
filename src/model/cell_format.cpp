#include "model/cell_format.h"

#include <cmath>
#include <cstdio>

namespace vespad {
namespace {

constexpr std::size_t kNumberRoom = kCellWidth - 1;  // then one blank
constexpr std::size_t kValueRoom = kCellWidth - 2;   // then a two-letter unit
constexpr double kVswrOverflow = 100000;

// printf's fixed form; a value that rounds to zero loses its minus sign.
std::string fixed(double v, int decimals) {
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  std::string s = text;
  if (s[0] == '-' && s.find_first_of("123456789") == std::string::npos) s.erase(0, 1);
  return s;
}

// e-notation with the most mantissa digits that fit `room` columns.
std::string scientific(double v, std::size_t room) {
  char text[64];
  for (int digits = static_cast<int>(room); digits > 0; --digits) {
    std::snprintf(text, sizeof text, "%.*e", digits, v);
    if (std::string(text).size() <= room) return text;
  }
  std::snprintf(text, sizeof text, "%.0e", v);  // "-1e+308" fits any room used here
  return text;
}

std::string right_aligned(const std::string& s, std::size_t room) {
  return s.size() >= room ? s : std::string(room - s.size(), ' ') + s;
}

std::string number_cell(double v, int decimals) {
  std::string text = fixed(v, decimals);
  if (text.size() > kNumberRoom) text = scientific(v, kNumberRoom);
  return right_aligned(text, kNumberRoom) + " ";
}

// A component value in the first unit of `units` (each 1000 times the one
// before) whose fixed form fits: as the classic cell shows it, one decimal
// above 1000 and three up to 1000.
std::string value_cell(double v, const char* const* units, int unit_count) {
  double in_unit = v;
  for (int k = 0; k < unit_count; ++k, in_unit /= 1000) {
    std::string text = fixed(in_unit, in_unit > 1000 ? 1 : 3);
    if (text.size() <= kValueRoom) return right_aligned(text, kValueRoom) + units[k];
  }
  in_unit *= 1000;  // back to the last unit
  return right_aligned(scientific(in_unit, kValueRoom), kValueRoom) + units[unit_count - 1];
}

}  // namespace

std::string cell_text(CellKind kind, double value) {
  static constexpr const char* kFarads[] = {"pf", "nf", "uf"};
  static constexpr const char* kHenries[] = {"uh", "mh"};
  bool over = !std::isfinite(value) || (kind == CellKind::vswr && value >= kVswrOverflow);
  switch (kind) {
    case CellKind::capacitance:
      return over ? std::string("**OVER**") + kFarads[0] : value_cell(value, kFarads, 3);
    case CellKind::inductance:
      return over ? std::string("**OVER**") + kHenries[0] : value_cell(value, kHenries, 2);
    default:
      break;
  }
  if (over) return " **OVER** ";
  bool three_decimals = kind == CellKind::elem_freq || kind == CellKind::load_freq;
  return number_cell(value, three_decimals ? 3 : 2);
}

}  // namespace vespad
