#include "pages/page_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using vespad::fit_number;

// Over the whole range of magnitudes, both signs, each width the pages use:
// the text is exactly the width, and read back it is the number to within
// the rounding of the form chosen, never a number cut short.
TEST(FitNumber, KeepsItsWidthAndTheMagnitudeAtEveryScale) {
  struct Width {
    int width, decimals;
  } widths[] = {{7, 3}, {8, 2}, {8, 3}, {8, 4}, {9, 2}, {9, 3}};
  for (const Width& w : widths) {
    for (int e = -12; e <= 15; ++e) {
      for (double mantissa : {1.0, 2.5, 9.99951, 4.4721360}) {
        for (double sign : {1.0, -1.0}) {
          double v = sign * mantissa * std::pow(10.0, e);
          std::string text = fit_number(v, w.width, w.decimals);
          SCOPED_TRACE(std::to_string(v) + " in " + std::to_string(w.width) + ": '" + text + "'");
          ASSERT_EQ(text.size(), static_cast<std::size_t>(w.width));
          double back = std::strtod(text.c_str(), nullptr);
          // A value below the last decimal shows as 0; any other keeps at
          // least two significant digits (e-notation at the narrowest).
          if (std::fabs(v) < 0.5 * std::pow(10.0, -w.decimals))
            EXPECT_EQ(back, 0);
          else
            EXPECT_NEAR(back, v,
                        std::fmax(0.5 * std::pow(10.0, -w.decimals), 0.051 * std::fabs(v)));
        }
      }
    }
  }
}

TEST(FitNumber, SpecialValues) {
  EXPECT_EQ(fit_number(-0.0, 8, 2), "    0.00");
  EXPECT_EQ(fit_number(-0.004, 8, 2), "    0.00");
  EXPECT_EQ(fit_number(4472.136, 7, 3), "4472.14");
  EXPECT_EQ(fit_number(INFINITY, 8, 2), "    OVER");
  EXPECT_EQ(fit_number(NAN, 3, 2), "OVE");
  EXPECT_EQ(vespad::impedance_text(50, -0.001, 8), "   50.00 +j    0.00");
  EXPECT_EQ(vespad::impedance_text(50, -25, 8), "   50.00 -j   25.00");
}

TEST(PutAt, ClipsAtTheRightEdgeAndOffTheScreen) {
  con::Screen s;
  EXPECT_EQ(vespad::put_at(s, 78, 2, "abcd", 0x03), 82);
  EXPECT_EQ(s.row_text(2).substr(76), " abc");
  EXPECT_EQ(s.at(79, 2).attr, 0x03);
  vespad::put_at(s, 1, 26, "x");
  vespad::put_at(s, -1, 1, "xyz");
  EXPECT_EQ(s.row_text(1).substr(0, 2), "z ");
}

}  // namespace
