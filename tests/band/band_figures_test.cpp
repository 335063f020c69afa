// The band's figures against references of their own: the network by nodal
// analysis with its parts as coils and capacitors at each frequency, the
// line as a turn of the reflection by twice its length at that frequency,
// the symmetry from its definition; and a sweep that ends exactly on a
// sideband.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "band/band.h"
#include "band/measured_load.h"
#include "band/model_band.h"
#include "support/nodal.h"
#include "support/sweep_read.h"

namespace {

using namespace vespad;
using test::lc;

lc to_lc(Complex z) {
  return {z.real(), z.imag()};
}

// Γ against z0 of the impedance seen through a lossless line of zc and
// `degrees` loaded with z: Γ against zc turned by -2θ, back to ohms, then
// against z0.
lc gamma_through_line(lc z, long double z0, long double zc, long double degrees) {
  lc g = (z - zc) / (z + zc) * std::polar(1.0L, -2 * degrees * M_PIl / 180);
  lc z_tx = zc * (1.0L + g) / (1.0L - g);
  return (z_tx - z0) / (z_tx + z0);
}

TEST(BandFigures, FiguresAcrossAWideBandAgreeWithANodalAnalysis) {
  // Offsets of up to 100 kHz about 0.5 MHz (coils at 0.8 and 1.2 times
  // their reactance, capacitors at 1.25 and 0.83 times), lossy parts, a
  // load that changes with frequency through three points, and lines of a
  // whole number of quarter waves, each scaled with frequency.
  std::vector<Part> pi = {
      {false, -80, 0.5, 3000}, {true, 120, 0.5, 250}, {false, -60, 0.5, 3000}, {true, 30, 0.5}};
  std::vector<band::LoadPointValue> pts = {{0.5, {20, -35}}, {0.45, {16, -50}}, {0.56, {26, -15}}};
  band::LoadModel load = band::LoadModel::from_points(pts);
  // The quadratic through the three points, by Newton's divided differences.
  auto quad = [&](double f) {
    lc d01 = (to_lc(pts[1].z) - to_lc(pts[0].z)) /
             static_cast<long double>(pts[1].freq_mhz - pts[0].freq_mhz);
    lc d12 = (to_lc(pts[2].z) - to_lc(pts[1].z)) /
             static_cast<long double>(pts[2].freq_mhz - pts[1].freq_mhz);
    lc d012 = (d12 - d01) / static_cast<long double>(pts[2].freq_mhz - pts[0].freq_mhz);
    long double a = f - pts[0].freq_mhz, b = f - pts[1].freq_mhz;
    return to_lc(pts[0].z) + a * d01 + a * b * d012;
  };
  struct Line {
    double degrees, zc;
  };
  for (Line line : {Line{0, 0}, Line{90, 0}, Line{180, 75}, Line{360, 300}, Line{90, 600}}) {
    SCOPED_TRACE("line " + std::to_string(line.degrees) + " of " + std::to_string(line.zc));
    band::Settings s;
    s.offsets_khz = {100, 50, 25};
    s.line_degrees = line.degrees;
    s.line_z0 = line.zc;
    band::Figures fig = band::compute(pi, load, 0.5, 50, s);
    ASSERT_EQ(fig.points.size(), 7u);
    for (const band::BandPoint& p : fig.points) {
      SCOPED_TRACE("offset " + std::to_string(p.offset_khz));
      long double f = 0.5L + p.offset_khz / 1000.0L;
      EXPECT_NEAR(p.f_mhz, static_cast<double>(f), 1e-15);
      ASSERT_TRUE(p.load.has_value());
      lc zl = quad(p.f_mhz);
      EXPECT_LT(std::abs(to_lc(p.load.z) - zl), 1e-9L * std::abs(zl));
      test::Nodal n = test::nodal(pi, p.load.z, p.f_mhz, true, 1);
      EXPECT_LT(std::abs(to_lc(p.z_in) - n.z_in), 1e-9L * std::abs(n.z_in));
      lc g = (n.z_in - 50.0L) / (n.z_in + 50.0L);
      EXPECT_LT(std::abs(to_lc(p.gamma) - g), 1e-12L);
      long double vswr = (1 + std::abs(g)) / (1 - std::abs(g));
      EXPECT_NEAR(p.vswr, static_cast<double>(vswr), 1e-9 * static_cast<double>(vswr));
      lc g_tx = line.degrees > 0 ? gamma_through_line(n.z_in, 50, line.zc > 0 ? line.zc : 50,
                                                      line.degrees * f / 0.5L)
                                 : g;
      EXPECT_LT(std::abs(to_lc(p.gamma_tx) - g_tx), 1e-12L);
    }
    for (const band::SymmetryRow& row : fig.symmetry) {
      SCOPED_TRACE("symmetry at " + std::to_string(row.offset_khz));
      ASSERT_TRUE(row.has_value);
      std::size_t below = 3, above = 3;
      for (std::size_t k = 0; k < fig.points.size(); ++k) {
        if (fig.points[k].offset_khz == -row.offset_khz) below = k;
        if (fig.points[k].offset_khz == row.offset_khz) above = k;
      }
      const band::BandPoint &lo = fig.points[below], &hi = fig.points[above];
      EXPECT_EQ(row.vswr_below, lo.vswr);
      EXPECT_EQ(row.vswr_above, hi.vswr);
      test::Nodal nl = test::nodal(pi, lo.load.z, lo.f_mhz, true, 1);
      test::Nodal nh = test::nodal(pi, hi.load.z, hi.f_mhz, true, 1);
      lc gl = (nl.z_in - 50.0L) / (nl.z_in + 50.0L), gh = (nh.z_in - 50.0L) / (nh.z_in + 50.0L);
      EXPECT_NEAR(row.symmetry, static_cast<double>(std::abs(gh - std::conj(gl))), 1e-12);
    }
  }
}

TEST(BandFigures, SymmetryIsOfTheReflectionAgainstItsMirrorNotOfTheVswr) {
  // No elements; the load at f0 - Δ and f0 + Δ given outright.
  struct Case {
    std::string name;
    Complex below, carrier, above;
    double want;  // |Γ(above) - conj Γ(below)|, from the numbers by hand
  };
  auto gamma = [](Complex z) { return (to_lc(z) - 50.0L) / (to_lc(z) + 50.0L); };
  const std::vector<Case> cases = {
      // Hermitian about the carrier: symmetric, though the VSWR is not 1.
      {"mirrored sidebands", {30, 20}, {40, 0}, {30, -20}, 0},
      // The same impedance on both sides: equal VSWR, but the reactance
      // does not turn over, so the band is not symmetric: 2 |Im Γ|.
      {"equal sidebands",
       {30, 20},
       {30, 20},
       {30, 20},
       static_cast<double>(2 * std::fabs(gamma({30, 20}).imag()))},
      {"unequal resistances",
       {30, 0},
       {40, 0},
       {60, 0},
       static_cast<double>(std::abs(gamma({60, 0}) - gamma({30, 0})))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    band::LoadModel load =
        band::LoadModel::from_measurement([&](double f) -> std::optional<Complex> {
          if (f < 0.9999) return c.below;
          if (f > 1.0001) return c.above;
          return c.carrier;
        });
    band::Settings s;
    s.offsets_khz = {10};
    band::Figures fig = band::compute({}, load, 1.0, 50, s);
    ASSERT_EQ(fig.symmetry.size(), 1u);
    EXPECT_NEAR(fig.symmetry[0].symmetry, c.want, 1e-15);
    // Behind a line matched to Z0 each Γ turns by -2θ(f), θ(f) = θ0 f / f0,
    // and a Hermitian pair stays one only where 2θ0 is a multiple of 180°:
    // the symmetry at the transmitter is |Γa e^(-2jθa) - conj Γb e^(2jθb)|.
    for (double deg : {30.0, 45.0, 90.0, 135.0, 180.0, 360.0}) {
      SCOPED_TRACE("line " + std::to_string(deg));
      s.line_degrees = deg;
      band::Figures tx = band::compute({}, load, 1.0, 50, s);
      long double ta = deg * 1.01L * M_PIl / 180, tb = deg * 0.99L * M_PIl / 180;
      lc want = gamma(c.above) * std::polar(1.0L, -2 * ta) -
                std::conj(gamma(c.below)) * std::polar(1.0L, 2 * tb);
      EXPECT_NEAR(tx.symmetry[0].symmetry_tx, static_cast<double>(std::abs(want)), 1e-12);
      EXPECT_NEAR(tx.symmetry[0].symmetry, c.want, 1e-15);  // the common point stays
    }
  }
}

TEST(BandFigures, ASweepThatEndsOnASidebandCoversIt) {
  // An engineer sweeps exactly the band: carrier ± 15 kHz (or ± 100 kHz).
  // The sweep's ends are read from decimal text; the sidebands are the
  // carrier plus the offset in binary, which can land a part in 10^16 beyond
  // the end. They are still in the sweep.
  struct Case {
    double carrier_mhz, offset_khz;
    std::string text;  // the sweep, in kHz, from carrier - offset to carrier + offset
  };
  const Case cases[] = {
      {0.55, 15, "# kHz Z RI R 1\n535 40 -10\n550 45 0\n565 50 10\n"},
      {1.53, 100, "# kHz Z RI R 1\n1430 40 -10\n1530 45 0\n1630 50 10\n"},
      {1.17, 100, "# kHz Z RI R 1\n1070 40 -10\n1170 45 0\n1270 50 10\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.carrier_mhz) + " MHz ± " + std::to_string(c.offset_khz));
    measure::Sweep sweep;
    std::string error;
    ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(c.text, "edge.s1p"))) << error;
    Model m;
    m.sweep = test::attached(sweep, "edge.s1p");
    band::Settings s;
    s.offsets_khz = {c.offset_khz};
    band::Figures fig = band::compute({}, band::load_model_of_network(m), c.carrier_mhz, 50, s);
    ASSERT_EQ(fig.points.size(), 3u);
    for (const band::BandPoint& p : fig.points) {
      SCOPED_TRACE("offset " + std::to_string(p.offset_khz));
      EXPECT_EQ(p.load.from, band::LoadFrom::measured);
      if (p.load.has_value()) {
        EXPECT_NEAR(p.load.z.real(), 45 + 5 * p.offset_khz / c.offset_khz, 1e-9);
      }
    }
    EXPECT_TRUE(fig.symmetry[0].has_value);
  }
}

TEST(BandFigures, ADetachedSweepGivesNoLoadPoint) {
  measure::Sweep sweep;
  std::string error;
  ASSERT_TRUE(test::read_into(
      sweep, error, measure::read_sweep("# MHz Z RI R 1\n0.99 30 -10\n1.01 40 10\n", "t.s1p")));
  EXPECT_TRUE(band::measured_load(test::attached(sweep, "t.s1p"), 1.0));
  const outcome::Expected<measure::Impedance> none = band::measured_load(AttachedSweep{}, 1.0);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, outcome::ErrorCode::not_found);
  EXPECT_EQ(none.error().text, "no measurement is attached");
}

TEST(BandFigures, ALoadWithoutResistanceBetweenThePointsIsNoLoad) {
  // R = 1 + c (f - 0.99)(f - 1.00) with c = 999 / (0.02 · 0.01) through R 1,
  // 1 and 1000 ohms: at 0.995 MHz R = 1 - c · 0.005² = -123.9 ohms; at
  // 1.005 MHz R = 1 + c · 0.015 · 0.005 = 375.6 ohms.
  std::vector<band::LoadPointValue> pts = {{0.99, {1, 0}}, {1.0, {1, 0}}, {1.01, {1000, 0}}};
  band::LoadModel load = band::LoadModel::from_points(pts);
  const double c = 999 / (0.02 * 0.01);
  EXPECT_FALSE(load.at(0.995).has_value());
  band::LoadAt above = load.at(1.005);
  EXPECT_EQ(above.from, band::LoadFrom::interpolated);
  EXPECT_NEAR(above.z.real(), 1 + c * 0.015 * 0.005, 1e-6);
}

}  // namespace
