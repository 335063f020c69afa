// A sweep attached to the network: load points take R and X from it, the
// band's load is the sweep's.
#include "band/measured_load.h"

#include <gtest/gtest.h>

#include <complex>
#include <string>

#include "band/model_band.h"
#include "model/model.h"
#include "support/sweep_read.h"

namespace {

using namespace vespad;

measure::Sweep two_samples() {
  measure::Sweep s;
  std::string error;
  EXPECT_TRUE(test::read_into(
      s, error, measure::read_sweep("# MHz Z RI R 1\n0.99 30 -10\n1.01 40 10\n", "t.s1p")))
      << error;
  return s;
}

TEST(Measured, LoadPointsAndTheBandTakeTheSweep) {
  Model s;
  s.sweep = test::attached(two_samples(), "t.s1p");
  s.loads[0] = {1.0, 0, 0};
  s.loads[2] = {1.005, 0, 0};
  ASSERT_TRUE(band::fill_measured_points(s));
  EXPECT_DOUBLE_EQ(s.loads[0].r, 35);  // halfway between 30 and 40
  EXPECT_DOUBLE_EQ(s.loads[0].x, 0);
  EXPECT_NEAR(s.loads[2].r, 37.5, 1e-12);
  EXPECT_EQ(s.loads[1].freq, 0);  // an empty point stays empty
  EXPECT_EQ(band::load_model_of_network(s).at(1.0).from, band::LoadFrom::measured);
  EXPECT_FALSE(band::load_model_of_network(s).at(1.02).has_value());

  // Outside the sweep with no R and X kept (a file of an earlier vespad):
  // nothing can stand in.
  Model outside;
  outside.sweep = s.sweep;
  outside.loads[1] = {1.02, 0, 0};
  const outcome::Expected<band::Filled> refused = band::fill_measured_points(outside);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, outcome::ErrorCode::out_of_range);
  EXPECT_EQ(refused.error().where, "t.s1p");
  EXPECT_EQ(refused.error().text,
            "t.s1p: 1.02 MHz is outside the sweep (0.99 to 1.01 MHz); load point 2 has no R and "
            "X kept in the file");
  // The sweep is the model's own: one without it has none to give.
  Model none = outside;
  none.sweep = {};
  const outcome::Expected<band::Filled> nothing = band::fill_measured_points(none);
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().where, "");
  EXPECT_EQ(nothing.error().text,
            "no measurement is attached; load point 2 has no R and X kept in the file");
}

// The R and X a file kept stand in where the sweep gives none: a sweep
// missing, or one that does not reach the point. The points and the band
// then say so, point by point and frequency by frequency.
TEST(Measured, KeptRAndXStandInWhereTheSweepGivesNone) {
  Model s;
  s.z0 = 50;
  s.measurement = "/site/t.s1p";
  s.loads[0] = {1.0, 36, 1};      // inside the sweep (0.99 to 1.01): the sweep's
  s.loads[1] = {1.005, 37.5, 5};  // inside, and as kept: no change told
  s.loads[2] = {1.05, 40, 7};     // outside: kept
  s.sweep = test::attached(two_samples(), "t.s1p");
  outcome::Expected<band::Filled> found = band::fill_measured_points(s);
  ASSERT_TRUE(found) << found.error().text;
  band::Filled filled = *found;
  EXPECT_EQ(s.loads[0], (LoadValue{1.0, 35, 0}));
  EXPECT_EQ(s.loads[2], (LoadValue{1.05, 40, 7})) << "kept as it was";
  EXPECT_EQ(filled.kept, 1);
  EXPECT_EQ(filled.first_kept, 3);
  EXPECT_EQ(filled.differ, 1) << "point 1 changed; point 2 agrees to the hundredth";
  EXPECT_EQ(filled.first_differ, 1);
  EXPECT_EQ(filled.was_r, 36);
  EXPECT_EQ(filled.was_x, 1);

  EXPECT_FALSE(band::point_kept(s, 1));
  EXPECT_TRUE(band::point_kept(s, 3));
  EXPECT_EQ(band::first_kept_point(s), 3);
  // The band: the sweep where it reaches, the kept points beyond it (the
  // line through points 1 to 3, as the load points make it).
  band::LoadModel load = band::load_model_of_network(s);
  EXPECT_EQ(load.at(1.0).from, band::LoadFrom::measured);
  band::LoadAt beyond = load.at(1.03);
  EXPECT_EQ(beyond.from, band::LoadFrom::kept);
  band::LoadPointValue points[] = {{1.0, {35, 0}}, {1.005, {37.5, 5}}, {1.05, {40, 7}}};
  band::LoadAt expected = band::LoadModel::from_points(points).at(1.03);
  EXPECT_NEAR(std::abs(beyond.z - expected.z), 0, 1e-12);
  EXPECT_EQ(band::load_from_name(beyond.from), "kept");

  // Missing: every point keeps its R and X, and the band is the points'.
  Model again = s;
  again.sweep = test::missing("t.s1p", ": No such file or directory");
  const Model before = again;
  found = band::fill_measured_points(again);
  ASSERT_TRUE(found) << found.error().text;
  filled = *found;
  EXPECT_EQ(again, before);
  EXPECT_EQ(filled.kept, 3);
  EXPECT_EQ(band::first_kept_point(again), 1);
  EXPECT_EQ(band::load_model_of_network(again).at(1.0).from, band::LoadFrom::kept);
  again.loads[0].r = 0;
  found = band::fill_measured_points(again);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().code, outcome::ErrorCode::not_found) << "the sweep's own kind";
  EXPECT_EQ(found.error().text,
            "t.s1p: No such file or directory; load point 1 has no R and X kept in the file");
  EXPECT_EQ(found.error().after_where(),
            ": No such file or directory; load point 1 has no R and X kept in the file");

  // No measurement named: nothing is kept, whatever is attached.
  again.measurement.clear();
  EXPECT_EQ(band::first_kept_point(again), 0);
  s.measurement.clear();
  EXPECT_EQ(band::first_kept_point(s), 0);
}

TEST(Measured, ASweepValueBeyondALoadLimitIsRefusedNotCut) {
  measure::Sweep s;
  std::string error;
  ASSERT_TRUE(test::read_into(
      s, error, measure::read_sweep("# MHz Z RI R 1\n1 0.001 5\n2 0.001 6\n", "low.s1p")));
  const outcome::Expected<measure::Impedance> z =
      band::measured_load(test::attached(s, "low.s1p"), 1.5);
  ASSERT_FALSE(z);
  EXPECT_EQ(z.error().code, outcome::ErrorCode::out_of_range);
  EXPECT_EQ(z.error().text,
            "low.s1p: at 1.5 MHz the sweep's R is 0.001: R must be 0.01 to 10000 ohms");
  EXPECT_EQ(z.error().after_where(),
            ": at 1.5 MHz the sweep's R is 0.001: R must be 0.01 to 10000 ohms");
}

}  // namespace
