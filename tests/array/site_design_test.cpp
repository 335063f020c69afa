// A site designed at its operating point, then verified as built, by the
// program's solve and by an independent nodal solution of the whole site.
#include "array/site_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "array/site_nodal.h"

namespace {

using namespace vespad;
using array::Shape;
using array::Site;
using test::lc;

constexpr double kDeg = 180 / std::numbers::pi;

Site two_towers() {
  Site s;
  s.freq_mhz = 1.0;
  s.power_w = 5000;
  s.towers.resize(2);
  s.towers[1].phase_deg = -90;
  s.z = {{{36, 20}, {20.5, -15}}, {{20.5, -15}, {36, 20}}};
  s.towers[0].line = {90, 50};
  s.towers[1].line = {117.5, 75};
  s.towers[1].tuning_shape = Shape::pi;
  s.towers[1].tuning_phase_deg = -60;
  s.towers[1].phasing_shape = Shape::pi;
  return s;
}

// Tower 3 returns power at these targets; tower 2 has no line.
Site three_towers() {
  Site s;
  s.freq_mhz = 1.5;
  s.power_w = 10000;
  s.z0 = 75;
  s.common_r = 40;
  s.towers.resize(3);
  s.towers[1].ratio = 1.8;
  s.towers[1].phase_deg = 180;
  s.towers[2].ratio = 0.3;
  s.towers[2].phase_deg = -90;
  s.z = {{{40, 25}, {15, -22}, {-8, -12}},
         {{15, -22}, {42, 18}, {15, -22}},
         {{-8, -12}, {15, -22}, {40, 25}}};
  s.towers[0].line = {60, 50};
  s.towers[2].line = {200, 62};
  s.towers[0].tuning_phase_deg = 90;
  s.towers[2].tuning_shape = Shape::pi;
  s.towers[2].tuning_phase_deg = -75;
  s.towers[2].phasing_shape = Shape::pi;
  return s;
}

TEST(SiteDesign, DesignedThenVerifiedAsBuiltGivesTheTargets) {
  const std::pair<const char*, Site> rows[] = {
      {"the issue's two towers", two_towers()},
      {"three towers, one returning power", three_towers()}};
  for (const auto& [name, site] : rows) {
    SCOPED_TRACE(name);
    array::SiteDesign d = array::design_site(site);
    ASSERT_EQ(d.why_not, "");
    const double input = array::input_power_w(site.power_w);
    test::SiteNodal ref = test::site_nodal(d.site, input);
    array::Solution s = array::solve(d.site, site.power_w);
    ASSERT_EQ(s.why_not, "");
    EXPECT_TRUE(s.within);
    for (std::size_t t = 0; t < site.towers.size(); ++t) {
      SCOPED_TRACE("tower " + std::to_string(t + 1));
      // The independent solution: each base current against tower 1's.
      lc rel = ref.base_current[t] / ref.base_current[0];
      EXPECT_NEAR(static_cast<double>(std::abs(rel)), site.towers[t].ratio, 1e-9);
      EXPECT_NEAR(
          array::wrap_degrees(static_cast<double>(std::arg(rel)) * kDeg - site.towers[t].phase_deg),
          0, 1e-9);
      // Each tower takes the power the targets ask, scaled to the input.
      double p = static_cast<double>((ref.base_voltage[t] * std::conj(ref.base_current[t])).real());
      EXPECT_NEAR(p, d.op.power_w[t] * input / site.power_w, 1e-9 * input);
      EXPECT_NEAR(s.towers[t].ratio_error_pct, 0, 1e-9);
      EXPECT_NEAR(s.towers[t].phase_error_deg, 0, 1e-9);
      // The phasing network's Z0 is the resistance its branch needs, where
      // a network file can hold it (at most 1000 ohms).
      const double divider = std::fabs(d.op.divider_r[t]);
      EXPECT_NEAR(d.site.towers[t].phasing.z0, divider <= 1000 ? divider : 0, 1e-9);
    }
    // The common point is the resistance it was designed for, and the
    // transmitter sees Z0 through the common point network.
    EXPECT_NEAR(static_cast<double>(std::abs(ref.common_z - lc(site.common_r))), 0, 1e-9);
    EXPECT_NEAR(static_cast<double>(std::abs(ref.transmitter_z - lc(site.z0))), 0, 1e-9);
    EXPECT_NEAR(static_cast<double>(std::abs(ref.common_i)), std::sqrt(input / site.common_r),
                1e-9);
  }
}

TEST(SiteDesign, TheIssuesCommonPointAtFiveKilowatts) {
  array::SiteDesign d = array::design_site(two_towers());
  ASSERT_EQ(d.why_not, "");
  array::CommonPoint cp = array::common_point(array::solve(d.site, 5000), d.site);
  EXPECT_NEAR(cp.z.real(), 50, 1e-9);
  EXPECT_NEAR(cp.z.imag(), 0, 1e-9);
  EXPECT_NEAR(cp.input_w, 5400, 1e-9);
  EXPECT_NEAR(cp.input_a, 10.392, 5e-4);
}

// One part of the designed site changed by 1 %: the ratios and phases the
// program gives are the nodal solution's, and they leave the targets.
TEST(SiteDesign, OnePartChangedByOnePercentAgreesWithTheNodalSolution) {
  array::SiteDesign d = array::design_site(two_towers());
  ASSERT_EQ(d.why_not, "");
  Site changed = d.site;
  changed.towers[1].phasing.elements[1].react *= 1.01;
  array::Solution s = array::solve(changed, changed.power_w);
  test::SiteNodal ref = test::site_nodal(changed, changed.power_w);
  lc rel = ref.base_current[1] / ref.base_current[0];
  EXPECT_NEAR(s.towers[1].ratio, static_cast<double>(std::abs(rel)), 1e-10);
  EXPECT_NEAR(s.towers[1].phase_deg, static_cast<double>(std::arg(rel)) * kDeg, 1e-8);
  EXPECT_GT(std::fabs(s.towers[1].phase_error_deg) + std::fabs(s.towers[1].ratio_error_pct), 1e-3);
}

TEST(SiteDesign, RefusesATowerThatTakesNoPower) {
  Site s = two_towers();
  // Z12 c2 = -36 cancels tower 1's self resistance exactly.
  const Complex c2 = -36.0 / s.z[0][1];
  s.towers[1].ratio = std::abs(c2);
  s.towers[1].phase_deg = std::arg(c2) * kDeg;
  array::SiteDesign d = array::design_site(s);
  EXPECT_NE(d.why_not.find("tower 1 takes no power"), std::string::npos) << d.why_not;
}

}  // namespace
