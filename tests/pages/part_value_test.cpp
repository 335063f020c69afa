// An element's part as the pages and the CSV show it: the coil or capacitor
// of its reactance at its frequency, in the data screen's unit, and a value
// that is not finite wherever the cell overflows.
#include "pages/part_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using vespad::part_value;
using vespad::PartValue;

TEST(PartValue, IsTheCoilOrCapacitorOfTheReactanceInTheCellsUnit) {
  const double two_pi = 2 * std::acos(-1.0);
  struct Case {
    const char* name;
    double react, freq_mhz;
    const char* unit;
    double value;  // in `unit`, from L = X / (2 pi f) and C = 1 / (2 pi f |X|)
  };
  const std::vector<Case> cases = {
      {"coil", 100, 1, "uH", 100 / (two_pi * 1e6) * 1e6},
      {"large coil", 1e8, 1, "mH", 1e8 / (two_pi * 1e6) * 1e3},
      {"capacitor", -100, 1, "pF", 1 / (two_pi * 1e6 * 100) * 1e12},
      {"large capacitor", -1e-5, 1, "uF", 1 / (two_pi * 1e6 * 1e-5) * 1e6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PartValue v = part_value(c.react, c.freq_mhz);
    EXPECT_STREQ(v.unit, c.unit);
    EXPECT_NEAR(v.value, c.value, 1e-9 * c.value);
    EXPECT_EQ(std::string(v.text).find("OVER"), std::string::npos) << v.text;
  }
}

// Where the cell shows its overflow text, the value is +infinity: a coil at
// no frequency, a capacitor of a reactance so small its capacitance
// overflows, a reactance that is not a number.
TEST(PartValue, AnOverflowingCellHasAValueThatIsNotFinite) {
  struct Case {
    const char* name;
    double react, freq_mhz;
  };
  const std::vector<Case> cases = {
      {"coil at 0 MHz", 100, 0},
      {"capacitor of -1e-320 ohms", -1e-320, 1},
      {"infinite coil", std::numeric_limits<double>::infinity(), 1},
      {"not a number", std::nan(""), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PartValue v = part_value(c.react, c.freq_mhz);
    EXPECT_NE(v.text.find("OVER"), std::string::npos) << v.text;
    EXPECT_EQ(v.value, HUGE_VAL);  // never a NaN, which no comparison orders
  }
}

}  // namespace
