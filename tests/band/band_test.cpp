// The band figures against an independent walk (ABCD matrices in long
// double) and the load model's kinds.
#include "band/band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/abcd.h"

namespace {

using namespace vespad;
using band::LoadFrom;

// The reference: the parts as coils and capacitors at f, a lossless line of
// zc and `degrees` at the carrier, Γ against z0, in long double.
struct Reference {
  long double vswr;
  test::lcplx gamma, gamma_tx;
};

Reference reference(const std::vector<Part>& parts, test::lcplx z_load, double f, double f0,
                    double z0, double line_deg, double zc) {
  std::vector<test::RefPart> ref;
  for (const Part& p : parts) {
    long double x = p.react > 0 ? p.react * (static_cast<long double>(f) / p.freq_mhz)
                                : p.react * (p.freq_mhz / static_cast<long double>(f));
    ref.push_back({p.series, x, p.q > 0 ? std::fabs(x) / p.q : 0.0L});
  }
  test::lcplx z = test::abcd_flow(ref, z_load, 1).z_in;
  Reference out;
  out.gamma = (z - static_cast<long double>(z0)) / (z + static_cast<long double>(z0));
  long double g = std::abs(out.gamma);
  out.vswr = (1 + g) / (1 - g);
  // The line as an ABCD matrix: [cos θ, j zc sin θ; j sin θ / zc, cos θ].
  long double th = line_deg * (static_cast<long double>(f) / f0) * M_PIl / 180;
  test::lcplx j(0, 1);
  test::lcplx ztx =
      (z * std::cos(th) + j * (zc * std::sin(th))) / (j * (std::sin(th) / zc) * z + std::cos(th));
  out.gamma_tx = (ztx - static_cast<long double>(z0)) / (ztx + static_cast<long double>(z0));
  return out;
}

TEST(Band, AConstantResistiveLoadWithoutElementsIsSymmetric) {
  band::LoadPointValue one{1.0, {75, 0}};
  band::LoadModel load = band::LoadModel::from_points({&one, 1});
  band::Figures f = band::compute({}, load, 1.0, 50, {});
  ASSERT_EQ(f.points.size(), 7u);
  for (const band::BandPoint& p : f.points) {
    EXPECT_EQ(p.load.from, p.offset_khz == 0 ? LoadFrom::point : LoadFrom::constant);
    EXPECT_NEAR(p.vswr, 1.5, 1e-12);
  }
  for (const band::SymmetryRow& s : f.symmetry) EXPECT_EQ(s.symmetry, 0);
}

TEST(Band, TeeOnATowerThatChangesWithFrequencyAgreesWithAnIndependentWalk) {
  // A 90° tee (42.43 ohm arms) on a tower of 36 + 0.10·dk + j0.72·dk ohms
  // (dk in kHz from 1 MHz), given by three load points, which a quadratic
  // through them reproduces exactly (it is linear); then the same behind a
  // line of 45° and of 120° of 75 ohms.
  std::vector<Part> tee = {{true, 42.43, 1.0}, {false, -42.43, 1.0}, {true, 42.43, 1.0}};
  auto tower = [](double f) {
    double dk = (f - 1.0) * 1000;
    return Complex(36 + 0.10 * dk, 0.72 * dk);
  };
  std::vector<band::LoadPointValue> pts = {
      {1.0, tower(1.0)}, {0.990, tower(0.990)}, {1.010, tower(1.010)}};
  band::LoadModel load = band::LoadModel::from_points(pts);
  struct Case {
    double line_deg, zc;
  };
  for (Case c : {Case{0, 50}, Case{45, 50}, Case{120, 75}}) {
    SCOPED_TRACE("line " + std::to_string(c.line_deg));
    band::Settings s;
    s.line_degrees = c.line_deg;
    s.line_z0 = c.zc;
    band::Figures f = band::compute(tee, load, 1.0, 50, s);
    ASSERT_EQ(f.points.size(), 7u);
    for (const band::BandPoint& p : f.points) {
      SCOPED_TRACE("offset " + std::to_string(p.offset_khz));
      Complex zl = tower(p.f_mhz);
      Reference want = reference(tee, {zl.real(), zl.imag()}, p.f_mhz, 1.0, 50, c.line_deg, c.zc);
      EXPECT_NEAR(p.vswr, static_cast<double>(want.vswr), 1e-9);
      long double miss =
          std::abs(test::lcplx(p.gamma_tx.real(), p.gamma_tx.imag()) - want.gamma_tx);
      EXPECT_LT(miss, 1e-9L);
      EXPECT_EQ(p.load.from, std::fabs(p.offset_khz) == 10 || p.offset_khz == 0 ? LoadFrom::point
                             : std::fabs(p.offset_khz) < 10 ? LoadFrom::interpolated
                                                            : LoadFrom::extrapolated);
    }
    for (std::size_t k = 0; k < f.symmetry.size(); ++k) {
      const band::SymmetryRow& row = f.symmetry[k];
      double d = row.offset_khz / 1000;
      Complex lo = tower(1 - d), hi = tower(1 + d);
      Reference below = reference(tee, {lo.real(), lo.imag()}, 1 - d, 1.0, 50, c.line_deg, c.zc);
      Reference above = reference(tee, {hi.real(), hi.imag()}, 1 + d, 1.0, 50, c.line_deg, c.zc);
      EXPECT_NEAR(row.symmetry, static_cast<double>(std::abs(above.gamma - std::conj(below.gamma))),
                  1e-9);
      EXPECT_NEAR(row.symmetry_tx,
                  static_cast<double>(std::abs(above.gamma_tx - std::conj(below.gamma_tx))), 1e-9);
      EXPECT_NEAR(row.vswr_below, static_cast<double>(below.vswr), 1e-9);
    }
    // A line matched to Z0 leaves every VSWR as it is.
    if (c.zc == 50) {
      for (const band::BandPoint& p : f.points)
        EXPECT_NEAR(std::abs(p.gamma_tx), std::abs(p.gamma), 1e-12);
    }
  }
}

TEST(Band, TheLoadComesFromWhereTheModelSays) {
  struct Case {
    std::string name;
    std::vector<band::LoadPointValue> points;
    double f;
    LoadFrom from;
    Complex z;
  };
  const std::vector<Case> cases = {
      {"one point, elsewhere", {{1.0, {50, 5}}}, 1.2, LoadFrom::constant, {50, 5}},
      {"two points, between",
       {{1.0, {50, 0}}, {2.0, {70, 10}}},
       1.5,
       LoadFrom::interpolated,
       {60, 5}},
      {"two points, beyond",
       {{1.0, {50, 0}}, {2.0, {70, 10}}},
       3.0,
       LoadFrom::extrapolated,
       {90, 20}},
      {"two points, beyond to R <= 0",
       {{1.0, {50, 0}}, {2.0, {30, 10}}},
       4.0,
       LoadFrom::outside,
       {}},
      {"the same frequency twice counts once",
       {{1.0, {50, 0}}, {1.0, {80, 0}}, {2.0, {70, 10}}},
       1.5,
       LoadFrom::interpolated,
       {60, 5}},
      // R = 10 + 10 (f - 1) + 10 (f - 1)(f - 2), X = f - 1, by hand.
      {"three points, quadratic",
       {{1.0, {10, 0}}, {2.0, {20, 1}}, {3.0, {50, 2}}},
       2.5,
       LoadFrom::interpolated,
       {32.5, 1.5}},
      {"at a point",
       {{1.0, {10, 0}}, {2.0, {20, 1}}, {3.0, {50, 2}}},
       2.0,
       LoadFrom::point,
       {20, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    band::LoadAt at = band::LoadModel::from_points(c.points).at(c.f);
    EXPECT_EQ(at.from, c.from);
    if (at.has_value()) {
      EXPECT_NEAR(at.z.real(), c.z.real(), 1e-9);
      EXPECT_NEAR(at.z.imag(), c.z.imag(), 1e-9);
    }
  }
  // A measurement answers for itself, and outside it there is nothing.
  band::LoadModel measured =
      band::LoadModel::from_measurement([](double f) -> std::optional<Complex> {
        if (f < 0.99 || f > 1.01) return std::nullopt;
        return Complex(40, 100 * (f - 1));
      });
  EXPECT_EQ(measured.at(1.005).from, LoadFrom::measured);
  EXPECT_EQ(measured.at(1.02).from, LoadFrom::outside);
  band::Settings wide;
  wide.offsets_khz = {5, 20};
  band::Figures f = band::compute({}, measured, 1.0, 50, wide);
  EXPECT_TRUE(f.symmetry[0].has_value);
  EXPECT_FALSE(f.symmetry[1].has_value);
}

}  // namespace
