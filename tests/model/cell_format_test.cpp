// The text of every number cell: exactly its width over the whole range of
// magnitudes, never a smaller-looking number, the classic form wherever it fits.
#include "model/cell_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vespad::cell_text;
using vespad::CellKind;
using vespad::kCellWidth;

// The classic printf forms of the cells.
std::string classic_2(double v) {
  char text[400];
  std::snprintf(text, sizeof text, " %8.2f ", v);
  return text;
}
std::string classic_3(double v) {
  char text[400];
  std::snprintf(text, sizeof text, " %8.3f ", v);
  return text;
}
std::string classic_input(double v) {
  char text[400];
  std::snprintf(text, sizeof text, "%9.2f ", v);
  return text;
}
std::string classic_farads(double v) {
  char text[400];
  std::snprintf(text, sizeof text, v > 1000 ? "%8.1fpf" : "%8.3fpf", v);
  return text;
}
std::string classic_henries(double v) {
  char text[400];
  std::snprintf(text, sizeof text, v > 1000 ? "%8.1fuh" : "%8.3fuh", v);
  return text;
}

struct Kind {
  CellKind kind;
  const char* name;
  std::string (*classic)(double);  // 10 columns when the number fits
  bool signed_values;              // the cell can hold negative numbers
};

const Kind kKinds[] = {
    {CellKind::elem_react, "element reactance", classic_2, false},
    {CellKind::elem_freq, "element frequency", classic_3, false},
    {CellKind::capacitance, "capacitance", classic_farads, false},
    {CellKind::inductance, "inductance", classic_henries, false},
    {CellKind::load_freq, "load frequency", classic_3, false},
    {CellKind::load_r, "load R", classic_2, false},
    {CellKind::load_x, "load X", classic_2, true},
    {CellKind::vswr, "VSWR", classic_2, false},
    {CellKind::phase, "phase", classic_2, true},
    {CellKind::input_r, "input R", classic_input, true},
    {CellKind::input_x, "input X", classic_input, true},
};

// The number a cell's text shows, in the cell's base unit (pF, uH, ohms...),
// and half a step of its last digit: how far from it the held value may lie.
struct Reading {
  long double value = 0;  // a rounded-up DBL_MAX reads back beyond a double
  long double half_step = 0;
  bool ok = false;
};

Reading read_back(const std::string& text, CellKind kind) {
  std::string number = text;
  double unit = 1;
  if (kind == CellKind::capacitance || kind == CellKind::inductance) {
    std::string suffix = text.substr(kCellWidth - 2);
    number = text.substr(0, kCellWidth - 2);
    if (suffix == "pf" || suffix == "uh")
      unit = 1;
    else if (suffix == "nf" || suffix == "mh")
      unit = 1e3;
    else if (suffix == "uf")
      unit = 1e6;
    else
      return {};
  }
  Reading r;
  char* end = nullptr;
  r.value = std::strtold(number.c_str(), &end) * unit;
  while (*end == ' ') ++end;
  if (*end != '\0' || end == number.c_str()) return {};
  std::size_t point = number.find('.');
  std::size_t e = number.find('e');
  int decimals = 0;
  if (point != std::string::npos) {
    std::size_t stop = e == std::string::npos ? number.find_last_not_of(' ') + 1 : e;
    decimals = static_cast<int>(stop - point - 1);
  }
  int exponent = e == std::string::npos ? 0 : std::atoi(number.c_str() + e + 1);
  r.half_step = 0.5L * std::pow(10.0L, exponent - decimals) * unit;
  r.ok = true;
  return r;
}

std::vector<double> magnitudes() {
  std::vector<double> values;
  for (int e = -12; e <= 12; ++e)
    for (double m : {1.0, 1.5, 2.2250738, 4.7, 9.9999, 9.99999999})
      values.push_back(m * std::pow(10.0, e));
  // The edges of the fixed forms and of the units.
  for (double v :
       {999.9995, 999.9996, 1000.0, 1000.0001, 99999.994, 99999.996, 999999.95, 999999.949,
        9999999.95, 999999949.0, 999999951.0, 1e15, 1e100, 1e300, 1.7976931348623157e308})
    values.push_back(v);
  return values;
}

TEST(CellFormat, EveryTextIsItsCellsWidthAndReadsBackAsTheNumber) {
  for (const Kind& k : kKinds) {
    for (double magnitude : magnitudes()) {
      for (double v : {magnitude, -magnitude}) {
        if (v < 0 && !k.signed_values) continue;
        char trace[96];
        std::snprintf(trace, sizeof trace, "%s of %.10g", k.name, v);
        SCOPED_TRACE(trace);
        std::string text = cell_text(k.kind, v);
        ASSERT_EQ(text.size(), kCellWidth) << '"' << text << '"';
        EXPECT_EQ(text.find_first_of("|"), std::string::npos) << text;
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        if (k.kind == CellKind::vswr && v >= 100000) {
          EXPECT_EQ(text, " **OVER** ");
          continue;
        }
        Reading r = read_back(text, k.kind);
        ASSERT_TRUE(r.ok) << '"' << text << '"';
        EXPECT_LE(std::fabs(r.value - v), r.half_step * (1 + 1e-9L)) << '"' << text << '"';
      }
    }
  }
}

// Where the classic form fits its cell the text is exactly that form, so
// every screen that fitted before is unchanged; only a zero loses the
// minus sign that the classic form would give it.
TEST(CellFormat, ClassicFormWhereverItFits) {
  for (const Kind& k : kKinds) {
    for (double magnitude : magnitudes()) {
      for (double v : {magnitude, -magnitude}) {
        if (v < 0 && !k.signed_values) continue;
        if (k.kind == CellKind::vswr && v >= 100000) continue;
        std::string classic = k.classic(v);
        if (classic.size() != kCellWidth) continue;
        std::size_t minus = classic.find('-');
        if (minus != std::string::npos && classic.find_first_of("123456789") == std::string::npos)
          classic[minus] = ' ';
        char trace[96];
        std::snprintf(trace, sizeof trace, "%s of %.10g", k.name, v);
        SCOPED_TRACE(trace);
        EXPECT_EQ(cell_text(k.kind, v), classic);
      }
    }
  }
}

TEST(CellFormat, ChosenForms) {
  struct Case {
    CellKind kind;
    double value;
    const char* text;
  };
  const Case cases[] = {
      // Component values: the classic form, then a larger unit, then e-notation.
      {CellKind::capacitance, 318.31, " 318.310pf"},
      {CellKind::capacitance, 1000, "1000.000pf"},
      {CellKind::capacitance, 1591.549, "  1591.5pf"},
      {CellKind::capacitance, 999999.9, "999999.9pf"},
      {CellKind::capacitance, 1591549.4, "  1591.5nf"},  // series -0.1 ohms at 1 MHz
      {CellKind::capacitance, 159154943.1, "159154.9nf"},
      {CellKind::capacitance, 1591549430.9, "  1591.5uf"},
      {CellKind::capacitance, 1.59e15, "1.59e+09uf"},
      {CellKind::capacitance, 0.0001, "   0.000pf"},
      {CellKind::inductance, 0.7958, "   0.796uh"},
      {CellKind::inductance, 3183.1, "  3183.1uh"},
      {CellKind::inductance, 1591549.4, "  1591.5mh"},
      {CellKind::inductance, 1.59e12, "1.59e+09mh"},
      {CellKind::inductance, 1e300, "1.0e+297mh"},
      // Number cells: the fixed form while it fits nine columns.
      {CellKind::elem_react, 123456.78, "123456.78 "},
      {CellKind::elem_react, 1234567.8, "1.235e+06 "},
      {CellKind::elem_react, 1.7976931348623157e308, "1.80e+308 "},
      {CellKind::load_x, -10000, "-10000.00 "},
      {CellKind::input_x, -1234567, "-1.23e+06 "},
      {CellKind::phase, 1e12, "1.000e+12 "},
      // Zero never has a minus sign.
      {CellKind::load_x, -0.0, "     0.00 "},
      {CellKind::phase, -0.004, "     0.00 "},
      {CellKind::input_r, -0.0049, "     0.00 "},
      {CellKind::elem_freq, -0.0004, "    0.000 "},
      {CellKind::inductance, -0.0, "   0.000uh"},
      {CellKind::phase, -0.005, "    -0.01 "},
      // Overflow texts.
      {CellKind::vswr, 99999.99, " 99999.99 "},
      {CellKind::vswr, 100000, " **OVER** "},
      {CellKind::vswr, NAN, " **OVER** "},
      {CellKind::phase, INFINITY, " **OVER** "},
      {CellKind::input_x, -INFINITY, " **OVER** "},
      {CellKind::elem_react, NAN, " **OVER** "},
      {CellKind::capacitance, INFINITY, "**OVER**pf"},
      {CellKind::inductance, NAN, "**OVER**uh"},
  };
  for (const Case& c : cases) {
    char trace[64];
    std::snprintf(trace, sizeof trace, "kind %d, value %.10g", static_cast<int>(c.kind), c.value);
    SCOPED_TRACE(trace);
    EXPECT_EQ(cell_text(c.kind, c.value), c.text);
  }
}

}  // namespace
