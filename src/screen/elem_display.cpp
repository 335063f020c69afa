#include "screen/elem_display.h"

#include <cmath>

#include "console/console.h"
#include "model/cell_format.h"
#include "model/mismatch.h"

namespace vespad {
namespace {

int first_column(int elem_x) {
  return 11 * (elem_x - 1) + 13;
}

// The input marker stands after the last element: from column 17 while there
// is at most one element, ending on the border after the last one otherwise.
void draw_input_marker(con::Screen& s, const Model& model) {
  con::move_cursor(s, 17, 5);
  con::clear_to_eol(s);
  if (model.elem_count != 0) con::move_cursor(s, 11 * model.elem_count + 6, 5);
  con::put_text(s, "<INPUT>");
}

// Row 4, blank on the classic screen, says above an element's column that
// the fit leaves it as it is, or that it may move a tank's or a branch's
// resonance (f0).
void draw_fixed_mark(con::Screen& s, int k, bool fixed, bool resonance_free = false) {
  con::move_cursor(s, first_column(k), 4);
  con::put_text(s, fixed ? "  fixed   " : resonance_free ? " f0 free  " : "          ");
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

namespace {

// A number in at most `width` characters, with as many significant digits
// as fit (3 at most), and its unit letter.
std::string short_number(double v, char unit, std::size_t width) {
  for (int digits = 3; digits >= 1; --digits) {
    std::string t = con::format("%.*g%c", digits, v, unit);
    if (t.size() <= width) return t;
  }
  return con::format("%.0e%c", v, unit);
}

// A tank or a branch: what it is on row 8, its signed reactance at its own
// frequency on row 9 (what the data screen calculates with), the frequency
// on row 11 and its coil and capacitor on row 13 ("20u/1.01n").
void draw_two_part(con::Screen& s, const ElementValue& e, int col) {
  con::move_cursor(s, col, 8);
  con::put_text(s, e.two.form == ElementForm::tank ? "-- TANK --" : "- BRANCH -");
  con::move_cursor(s, col, 9);
  std::string x = std::fabs(e.react) >= 1e17 ? "OPEN"
                  : e.react == 0             ? "SHORT"
                                             : con::format("%+.2f", e.react);
  if (x.size() > 9) x = con::format("%+.2e", e.react);
  con::put_text(s, con::format("%9s ", x.c_str()));
  con::move_cursor(s, col, 11);
  con::put_text(s, cell_text(CellKind::elem_freq, e.freq));
  double c = e.two.c_pf;
  char c_unit = 'p';
  if (c >= 1000) {
    c /= 1000;
    c_unit = 'n';
  }
  if (c >= 1000) {
    c /= 1000;
    c_unit = 'u';
  }
  // The whole cell when it needs it: at least two digits of each.
  std::string l = short_number(e.two.l_uh, 'u', 5);
  std::string parts = l + "/" + short_number(c, c_unit, 9 - l.size());
  if (parts.size() > 10)
    parts = short_number(e.two.l_uh, 'u', 4) + "/" + short_number(c, c_unit, 5);
  con::move_cursor(s, col, 13);
  con::put_text(s, con::format("%10s", parts.substr(0, 10).c_str()));
}

}  // namespace

void draw_element(con::Screen& s, const Model& model, int k) {
  const ElementValue& e = model.elements[static_cast<std::size_t>(k - 1)];
  int col = first_column(k);
  draw_input_marker(s, model);
  if (e.two.form != ElementForm::plain) {
    con::move_cursor(s, col, 7);
    con::put_text(s, e.type == ser ? "  SERIES  " : " PARALLEL ");
    draw_two_part(s, e, col);
    draw_fixed_mark(s, k, e.fixed, e.two.resonance_free);
    return;
  }
  con::move_cursor(s, col, 7);
  con::put_text(s, e.type == ser ? "  SERIES  " : " PARALLEL ");
  con::move_cursor(s, col, 8);
  con::put_text(s, e.react > 0 ? "--- XL ---" : "--- XC ---");
  con::move_cursor(s, col, 9);
  con::put_text(s, cell_text(CellKind::elem_react, std::fabs(e.react)));
  con::move_cursor(s, col, 11);
  con::put_text(s, cell_text(CellKind::elem_freq, e.freq));
  con::move_cursor(s, col, 13);
  con::put_text(s, component_value_text(e.react, e.freq));
  draw_fixed_mark(s, k, e.fixed);
}

void draw_no_element(con::Screen& s, const Model& model, int k) {
  int col = first_column(k);
  draw_input_marker(s, model);
  for (int row : {7, 9, 11, 13}) {
    con::move_cursor(s, col, row);
    con::put_text(s, "          ");
  }
  con::move_cursor(s, col, 8);
  con::put_text(s, "---    ---");
  draw_fixed_mark(s, k, false);
}

}  // namespace vespad
