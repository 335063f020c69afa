#include "screen/elem_display.h"

#include <cmath>

#include "console/console.h"
#include "model/network.h"

namespace vespad {
namespace {

int first_column(int elem_x) {
  return 11 * (elem_x - 1) + 13;
}

// The input marker stands after the last element: from column 17 while there
// is at most one element, ending on the border after the last one otherwise.
void draw_input_marker() {
  con::go_to(17, 5);
  con::clear_eol();
  if (elem_no != 0) con::go_to(11 * elem_no + 6, 5);
  con::put_text("<INPUT>");
}

// A number is printed in full and may run over the borders to its right; one
// too long for the rest of its row is shown in e-notation instead, rather than
// cut (which would show a smaller number) or wrapped into the row below.
void put_fitting(const std::string& fixed, const std::string& scientific) {
  bool fits = static_cast<int>(fixed.size()) <= con::room_in_row();
  con::put_text_in_row((fits ? fixed : scientific).c_str());
}

}  // namespace

std::string component_value_text(double react, double frequency, bool scientific) {
  const double pi = 4 * std::atan(1.0);
  if (react < 0) {
    double value = 1 / (pi * (std::fabs(react) * frequency * 2000000));
    double p = std::fabs(value) * 1e12;
    if (scientific) return con::format("%8.1epf", p);
    return con::format(p > 1000 ? "%8.1fpf" : "%8.3fpf", p);
  }
  double value = react / (pi * (frequency * 2000000));
  double u = value * 1e6;
  if (scientific) return con::format("%8.1euh", u);
  return con::format(u > 1000 ? "%8.1fuh" : "%8.3fuh", u);
}

void disp_elem(int elem_x) {
  integer type = elem_type[elem_x];
  double react = elem_react[elem_x];
  double frequency = elem_freq[elem_x];
  int col = first_column(elem_x);
  draw_input_marker();
  con::go_to(col, 7);
  con::put_text(type == ser ? "  SERIES  " : " PARALLEL ");
  con::go_to(col, 8);
  con::put_text(react > 0 ? "--- XL ---" : "--- XC ---");
  con::go_to(col, 9);
  put_fitting(con::format(" %8.2f ", std::fabs(react)), con::format("%9.2e ", std::fabs(react)));
  con::go_to(col, 11);
  con::print(" %8.3f ", frequency);
  con::go_to(col, 13);
  put_fitting(component_value_text(react, frequency), component_value_text(react, frequency, true));
}

void clear_elem(int elem_x) {
  elem_type[elem_x] = none;
  elem_react[elem_x] = 0.0;
  elem_freq[elem_x] = 0.0;
  int col = first_column(elem_x);
  draw_input_marker();
  for (int row : {7, 9, 11, 13}) {
    con::go_to(col, row);
    con::put_text("          ");
  }
  con::go_to(col, 8);
  con::put_text("---    ---");
}

}  // namespace vespad
