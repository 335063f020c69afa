#include "pages/details_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "console/hard_copy.h"
#include "model/network.h"
#include "pages/fixture.h"
#include "pages/stress.h"

namespace {

constexpr int kFirstNodeRow = 4, kFirstStressRow = 17;

void set_fixed_network() {
  pages_test::set_network(
      {{true, 40}, {false, -60}, {true, 25}, {false, 300}, {true, -80}, {false, -45}},
      {{1, 20, -30}, {1.1, 200, 100}, {0.9, 10, 5}}, 50);
  std::snprintf(vespad::label, sizeof vespad::label, "%s", "Six elements, three points");
}

// The cell of load point p in `row`, 21 columns.
std::string cell(const con::Screen& s, int row, int p) {
  return s.row_text(row).substr(static_cast<std::size_t>(vespad::details_column(p) - 1),
                                vespad::kDetailsColWidth);
}

TEST(DetailsPage, MatchesTheStoredPage) {
  set_fixed_network();
  con::Screen s;
  vespad::draw_details_page(s);
  std::string text = con::hard_copy_text(s);
  EXPECT_EQ(text, pages_test::expected_text("details.txt", text));
}

// Read back from the screen, every stress figure and node impedance is the
// one computed, to its shown digits, and the marks sit on the largest of
// each element: for random networks, extreme ones among them.
TEST(DetailsPage, ShowsTheComputedFiguresWithTheLargestMarked) {
  std::mt19937 rng(3);
  for (int n = 0; n < 200; ++n) {
    SCOPED_TRACE("network " + std::to_string(n));
    pages_test::set_random_network(rng, n % 2 == 1);
    con::Screen s;
    vespad::draw_details_page(s);
    vespad::NetworkDetails d = vespad::compute_details();
    for (int p = 1; p <= vespad::kLoadPoints; ++p) {
      const vespad::PointDetails& pd = d.points[static_cast<std::size_t>(p)];
      if (!pd.computed) {
        EXPECT_NE(cell(s, 3, p).find("empty"), std::string::npos);
        continue;
      }
      for (std::size_t k = 0; k < pd.nodes.size(); ++k) {
        std::string text = cell(s, kFirstNodeRow + static_cast<int>(k), p);
        double re = 0, im = 0;
        char sign = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "%lf %cj%lf", &re, &sign, &im), 3) << text;
        if (sign == '-') im = -im;
        EXPECT_NEAR(re, pd.nodes[k].real(), 0.0051 + 1e-3 * std::fabs(pd.nodes[k].real())) << text;
        EXPECT_NEAR(im, pd.nodes[k].imag(), 0.0051 + 1e-3 * std::fabs(pd.nodes[k].imag())) << text;
      }
      for (std::size_t k = 0; k < pd.elements.size(); ++k) {
        const vespad::ElementStress& e = pd.elements[k];
        std::string text = cell(s, kFirstStressRow + static_cast<int>(k), p);
        double amps = 0, volts = 0;
        char a = 0, v = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "%lf A%c%lf V%c", &amps, &a, &volts, &v), 4) << text;
        EXPECT_NEAR(amps, e.i_rms, 0.00051 + 1e-3 * e.i_rms) << text;
        EXPECT_NEAR(volts, e.v_peak, 0.051 + 1e-3 * e.v_peak) << text;
        auto slot = static_cast<std::size_t>(e.slot);
        EXPECT_EQ(text[9] == '*', e.i_rms == d.max_i_rms[slot]) << text;
        EXPECT_EQ(text[20] == '*', e.v_peak == d.max_v_peak[slot]) << text;
      }
    }
    // The row headings never run into the first column.
    for (int r = 3; r <= 22; ++r) {
      if (r == 15) continue;  // the worst VSWR: one line across the page
      EXPECT_EQ(s.at(vespad::kDetailsHeadWidth, r).ch, ' ') << s.row_text(r);
    }
    for (int r = 24; r <= 25; ++r) EXPECT_EQ(s.row_text(r), std::string(80, ' '));
  }
}

TEST(DetailsPage, SaysThePowerReachesTheLoadAndWhatNeedsZ0) {
  pages_test::set_network({{true, 25}}, {{1, 50, -25}}, 0, false, 2.5);
  con::Screen s;
  vespad::draw_details_page(s);
  EXPECT_EQ(s.row_text(1).substr(0, 40), "DETAILS   2.500 kW into the input       ");
  EXPECT_NE(s.row_text(23).find("Lossless: all 2.500 kW reaches the load."), std::string::npos);
  EXPECT_NE(s.row_text(11).find("These need Z0, which is not set:"), std::string::npos);
  EXPECT_NE(s.row_text(12).find("L at the main menu, then S."), std::string::npos);
  // The stress needs no Z0: sqrt(2500 / 50) = 7.071 A through the series
  // element, 7.071 * 25 * sqrt(2) = 250.0 V peak across it.
  EXPECT_EQ(cell(s, kFirstStressRow, 1), "  7.071 A*   250.0 V*");

  pages_test::set_network({}, {}, 50);
  vespad::draw_details_page(s);
  EXPECT_NE(s.row_text(kFirstNodeRow).find("No load point yet"), std::string::npos);
}

}  // namespace
