#include "screen/elem_display.h"

#include <cmath>

#include "console/console.h"
#include "model/cell_format.h"
#include "model/mismatch.h"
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
  if (network.elem_no != 0) con::go_to(11 * network.elem_no + 6, 5);
  con::put_text("<INPUT>");
}

// Row 4, blank on the classic screen, says above an element's column that
// the fit leaves it as it is.
void draw_fixed_mark(int elem_x) {
  con::go_to(first_column(elem_x), 4);
  con::put_text(network.elem_fixed[elem_x] ? "  fixed   " : "          ");
}

}  // namespace

std::string component_value_text(double react, double frequency) {
  const double pi = kPi;
  if (react < 0) {
    double value = 1 / (pi * (std::fabs(react) * frequency * 2000000));
    return cell_text(CellKind::capacitance, std::fabs(value) * 1e12);
  }
  double value = react / (pi * (frequency * 2000000));
  return cell_text(CellKind::inductance, value * 1e6);
}

std::string component_value_trimmed(double react, double frequency) {
  std::string text = component_value_text(react, frequency);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

void disp_elem(int elem_x) {
  integer type = network.elem_type[elem_x];
  double react = network.elem_react[elem_x];
  double frequency = network.elem_freq[elem_x];
  int col = first_column(elem_x);
  draw_input_marker();
  con::go_to(col, 7);
  con::put_text(type == ser ? "  SERIES  " : " PARALLEL ");
  con::go_to(col, 8);
  con::put_text(react > 0 ? "--- XL ---" : "--- XC ---");
  con::go_to(col, 9);
  con::put_text(cell_text(CellKind::elem_react, std::fabs(react)).c_str());
  con::go_to(col, 11);
  con::put_text(cell_text(CellKind::elem_freq, frequency).c_str());
  con::go_to(col, 13);
  con::put_text(component_value_text(react, frequency).c_str());
  draw_fixed_mark(elem_x);
}

void clear_elem(int elem_x) {
  network.elem_type[elem_x] = none;
  network.elem_react[elem_x] = 0.0;
  network.elem_freq[elem_x] = 0.0;
  network.elem_q[elem_x] = 0.0;
  network.elem_fixed[elem_x] = false;
  int col = first_column(elem_x);
  draw_input_marker();
  for (int row : {7, 9, 11, 13}) {
    con::go_to(col, row);
    con::put_text("          ");
  }
  con::go_to(col, 8);
  con::put_text("---    ---");
  draw_fixed_mark(elem_x);
}

}  // namespace vespad
