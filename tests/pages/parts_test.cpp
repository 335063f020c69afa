// Real parts on the details page and in the CSV: the losses of coils and
// capacitors of a given Q, and the ratings for the modulation's peaks,
// against an independent walk (ABCD matrices in long double) and figures
// worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen.h"
#include "model/model.h"
#include "pages/chart_page.h"
#include "pages/details_page.h"
#include "pages/fixture.h"
#include "pages/lossy_tee.h"
#include "pages/stress.h"
#include "support/abcd.h"

namespace {

using pages_test::reference;
using pages_test::tee;
using pages_test::Tee;
using pages_test::vswr_of;

// The cell of load point p in `row`, as a number (the first one in it).
double number_at(const con::Screen& s, int row, int p) {
  std::string text = s.row_text(row).substr(static_cast<std::size_t>(vespad::details_column(p) - 1),
                                            vespad::kDetailsColWidth);
  double v = NAN;
  EXPECT_EQ(std::sscanf(text.c_str(), "%lf", &v), 1) << "row " << row << ": " << text;
  return v;
}

// The tee at 1 kW: each element's loss on page 3, the efficiency there and
// on page 2, the input's VSWR with the losses on page 1.
TEST(Parts, TheLossyTeeOnTheDetailsPage) {
  struct Row {
    const char* name;
    double degrees, q_coil, q_cap, own_shunt_q;
  } rows[] = {
      {"90 degrees, coils Q 200, capacitor Q 2000", 90, 200, 2000, 0},
      {"135 degrees, the same parts", 135, 200, 2000, 0},
      {"90 degrees, the shunt's own Q 100", 90, 200, 2000, 100},
      {"90 degrees, only the coils lose", 90, 200, 0, 0},
  };
  double efficiency_90 = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Tee t = tee(row.degrees);
    vespad::Model m = pages_test::tee_model(t, row.q_coil, row.q_cap, row.own_shunt_q);
    double q_shunt = row.own_shunt_q > 0 ? row.own_shunt_q : row.q_cap;
    test::RefFlow ref = reference(t, row.q_coil, row.q_cap, q_shunt);
    double efficiency = static_cast<double>(100 * ref.p_load / ref.p_in);

    con::Screen page1, page2, page3;
    vespad::draw_details_page(page1, m, true, 1);
    vespad::draw_details_page(page2, m, true, 2);
    vespad::draw_details_page(page3, m, true, 3);
    EXPECT_EQ(page1.row_text(1).rfind("DETAILS WITH LOSSES", 0), 0U) << page1.row_text(1);
    EXPECT_NEAR(number_at(page1, 14, 1), static_cast<double>(vswr_of(ref.z_in, 50)), 0.0051);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(number_at(page3, 4 + k, 1), static_cast<double>(ref.part_loss_w[k]), 0.0051)
          << "element " << k + 1;
    EXPECT_NEAR(number_at(page3, 13, 1), efficiency, 0.0051);
    EXPECT_NEAR(number_at(page2, 16, 1), efficiency, 0.0051);
    if (row.degrees == 90 && row.own_shunt_q == 0 && row.q_cap > 0) {
      // By hand: 4.47 A through each coil's 0.25 ohm is 5 W, 6.32 A
      // through the capacitor's 0.025 ohm 1 W: 11 W of 1000.
      EXPECT_NE(page3.row_text(13).find("98.91 %"), std::string::npos) << page3.row_text(13);
      EXPECT_NEAR(number_at(page3, 4, 1), 5, 0.1);
      EXPECT_NEAR(number_at(page3, 5, 1), 1, 0.05);
      EXPECT_NEAR(number_at(page3, 6, 1), 5, 0.1);
      efficiency_90 = efficiency;
    }
    if (row.degrees == 135) {
      EXPECT_LT(efficiency, efficiency_90 - 0.1);
    }
    if (row.q_cap == 0) {
      EXPECT_NEAR(number_at(page3, 5, 1), 0, 1e-9);
    }
  }
}

// 5 kW into a 50 ohm load with a -50 ohm shunt across it (worked by hand):
// 500 V RMS across it, 707.1 V peak, 10 A through it, 5 kvar; the
// modulation's peak and the margins scale only their own columns.
TEST(Parts, TheRatingsOnPageTwoMatchTheHandFigures) {
  struct Row {
    const char* name;
    double peak, margin_v, margin_i;
    const char* shown;
  } rows[] = {
      // +125 %: 707.1 × 2.25 = 1591.0 V, × 1.4 = 2227.4 V to order;
      // 10 A × √1.5 = 12.247 A, × 1.2 = 14.697 A to order.
      {"the defaults", 125, 40, 20,
       "1 par       -    0.00  10.000  12.247  14.697   707.1  1591.0  2227.4   5.000"},
      // +100 % doubles the peak, no margin on it; 300 % on the current.
      {"other settings", 100, 0, 300,
       "1 par       -    0.00  10.000  12.247  48.990   707.1  1414.2  1414.2   5.000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vespad::Model m = pages_test::network_model({{false, -50}}, {{1, 50, 0}}, 50, false, 5);
    m.modulation_peak_pct = row.peak;
    m.margin_voltage_pct = row.margin_v;
    m.margin_current_pct = row.margin_i;
    con::Screen s;
    vespad::draw_details_page(s, m, true, 2);
    EXPECT_EQ(s.row_text(10).substr(0, 77), row.shown);
    // 5000 W into 25 - j25 ohms: √(5000 / 25) = 14.142 A at the common
    // point; 10 A and 500 V at the load.
    EXPECT_NEAR(number_at(s, 18, 1), std::sqrt(200.0), 0.0005);
    EXPECT_NEAR(number_at(s, 19, 1), 10, 0.0005);
    EXPECT_NEAR(number_at(s, 20, 1), 500, 0.05);
    EXPECT_NE(s.row_text(16).find("100.00 %"), std::string::npos);
  }
}

}  // namespace

namespace {

// The chart stays the data screen's lossless network, and says so once any
// Q is set: the network's or one element's own.
TEST(Parts, TheChartSaysItIsLosslessWhenAQIsSet) {
  struct Row {
    const char* name;
    double q_coil, own_q;
    bool says;
  } rows[] = {{"no Q", 0, 0, false}, {"coils' Q", 200, 0, true}, {"one element's", 0, 300, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vespad::Model m = pages_test::tee_model(tee(90), row.q_coil, 0, row.own_q);
    con::Screen s;
    vespad::draw_chart_page(s, m, true);
    EXPECT_EQ(s.row_text(4).find("LOSSLESS") != std::string::npos, row.says) << s.row_text(4);
  }
}

}  // namespace

namespace {

// Over random lossy networks, some elements with a Q of their own: every
// element's loss is its current squared through |X|/Q, with the Q it should
// have (its own, else its kind's), and the power into the input is the
// load's plus every loss.
TEST(Parts, EachElementLosesByItsOwnQAndThePowerBalances) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  for (int n = 0; n < 200; ++n) {
    SCOPED_TRACE("network " + std::to_string(n));
    vespad::Model m = pages_test::random_network_model(rng, n % 2 == 1);
    m.q_inductor = u(rng) < 0.2 ? 0 : 5 + 1000 * u(rng);
    m.q_capacitor = u(rng) < 0.2 ? 0 : 50 + 10000 * u(rng);
    for (int j = 1; j <= m.elem_count; ++j)
      pages_test::element(m, j).q = u(rng) < 0.3 ? 1 + 99 * u(rng) : 0;
    vespad::NetworkDetails d = vespad::compute_details(m);
    for (int p = 1; p <= vespad::kLoadPoints; ++p) {
      const vespad::PointDetails& pd = d.points[static_cast<std::size_t>(p)];
      if (!pd.computed) continue;
      double losses = 0;
      for (const vespad::ElementStress& e : pd.elements) {
        int j = e.slot;
        double q = pages_test::element(m, j).q > 0       ? pages_test::element(m, j).q
                   : pages_test::element(m, j).react > 0 ? m.q_inductor
                                                         : m.q_capacitor;
        double expected = q > 0 ? e.i_rms * e.i_rms * std::fabs(e.react) / q : 0.0;
        EXPECT_NEAR(e.loss_w, expected, 1e-9 * std::fmax(expected, 1e-300)) << "element " << j;
        losses += e.loss_w;
      }
      EXPECT_NEAR(pd.p_in_w, pd.p_load_w + losses, 1e-9 * pd.p_in_w) << "point " << p;
      EXPECT_NEAR(pd.efficiency_pct, 100 * pd.p_load_w / pd.p_in_w, 1e-9);
    }
  }
}

}  // namespace
