// Ratings for the modulation's peaks, against figures worked by hand.
#include "model/ratings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace vespad;

TEST(Ratings, ShuntAtAFiftyOhmNodeMatchesTheHandFigures) {
  // 5 kW into a 50 ohm load with a -50 ohm shunt across it: the node's RMS
  // voltage is √(5000 · 50) = 500 V, 707.1 V peak, 2.25 times that at +125 %
  // (1591.0 V) and 1.4 times that to order (2227.4 V); the shunt carries
  // 500 / 50 = 10 A, √1.5 times at 100 % modulation (12.247 A), 1.2 times
  // that to order (14.697 A), and 10² · 50 = 5 kvar.
  std::vector<Part> shunt = {{false, -50, 1.0}};
  LoadPointFigure load{1.0, {50, 0}};
  RatingSettings s;
  s.power_kw = 5;
  Ratings r = compute_ratings(shunt, {&load, 1}, 50, Reactances::as_entered, s);
  ASSERT_EQ(r.parts.size(), 1u);
  const PartRating& p = r.parts[0];
  EXPECT_NEAR(p.v_peak, 707.1, 0.05);
  EXPECT_NEAR(p.v_peak_mod, 1591.0, 0.05);
  EXPECT_NEAR(p.v_rating, 2227.4, 0.05);
  EXPECT_NEAR(p.i_rms, 10.000, 0.0005);
  EXPECT_NEAR(p.i_rms_mod, 12.247, 0.0005);
  EXPECT_NEAR(p.i_rating, 14.697, 0.0005);
  EXPECT_NEAR(p.kvar, 5.000, 0.0005);
  EXPECT_FALSE(r.lossy);
  EXPECT_EQ(p.loss_w, 0);
  EXPECT_NEAR(r.points[0].efficiency_pct, 100, 1e-9);
  EXPECT_NEAR(r.points[0].load_v_rms, 500, 1e-9);
  EXPECT_NEAR(r.points[0].load_i_rms, 10, 1e-9);
  // Into the input: 5000 W at 25 - j25 ohms takes √(5000 / 25) = 14.142 A.
  EXPECT_NEAR(r.points[0].input_i_rms, std::sqrt(200.0), 1e-9);
}

TEST(Ratings, EachFigureIsTheLargestOverTheLoadPointsAndSettingsScaleIt) {
  // A series coil at two load points of different load resistance: the
  // current into 10 ohms (√(1000/10)) is the larger, the coil's Q turns it
  // into loss, and each margin multiplies only its own column.
  std::vector<Part> coil = {{true, 100, 1.0, 100}};
  std::vector<LoadPointFigure> loads = {{1.0, {50, 0}}, {1.0, {10, 0}}};
  RatingSettings s;
  s.modulation_peak_pct = 100;
  s.margin_voltage_pct = 0;
  s.margin_current_pct = 300;
  Ratings r = compute_ratings(coil, loads, 50, Reactances::as_entered, s);
  const PartRating& p = r.parts[0];
  // Into 10 + 1 ohm (the coil's 1 ohm of loss in series): √(1000 / 11) A.
  double i = std::sqrt(1000 / 11.0);
  EXPECT_NEAR(p.i_rms, i, 1e-9);
  EXPECT_NEAR(p.loss_w, i * i * 1, 1e-9);
  EXPECT_NEAR(p.v_peak, std::sqrt(2.0) * i * 100, 1e-9);
  EXPECT_NEAR(p.v_peak_mod, 2 * p.v_peak, 1e-9);
  EXPECT_NEAR(p.v_rating, p.v_peak_mod, 1e-9);
  EXPECT_NEAR(p.i_rating, 4 * p.i_rms_mod, 1e-9);
  EXPECT_TRUE(r.lossy);
  EXPECT_NEAR(r.points[1].efficiency_pct, 100 * 10 / 11.0, 1e-9);
  EXPECT_NEAR(r.points[0].efficiency_pct, 100 * 50 / 51.0, 1e-9);
}

}  // namespace
