// The band's VSWR limits: which frequencies they hold at, the limit ratio
// and the pass marks, against hand calculations; and the VSWR at the
// transmitter against a line worked out here from first principles.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "band/band.h"

namespace {

using namespace vespad;
using lcplx = std::complex<long double>;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(BandLimits, TheLimitRatioIsTheVswrsExcessOverTheLimitsExcess) {
  struct Case {
    const char* name;
    double vswr, limit, ratio;
    bool pass;
  } cases[] = {
      {"a perfect match", 1.0, 1.2, 0, true},
      {"half way to the limit", 1.1, 1.2, 0.5, true},
      {"on the limit passes", 1.4, 1.4, 1, true},
      {"just past it fails", 1.2001, 1.2, 1.0005, false},
      {"a tight carrier limit", 1.055, 1.05, 1.1, false},
      {"a mismatch beyond any limit", kInf, 1.5, kInf, false},
      {"no value fails and is the worst", kNaN, 1.5, kInf, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double ratio = band::limit_ratio(c.vswr, c.limit);
    if (std::isinf(c.ratio))
      EXPECT_EQ(ratio, c.ratio);
    else
      EXPECT_NEAR(ratio, c.ratio, 1e-12);
    EXPECT_EQ(band::passes(ratio), c.pass);
  }
  EXPECT_FALSE(band::passes(kNaN));
}

TEST(BandLimits, LimitedFrequenciesAreTheCarrierAndEachLimitedOffsetBothSides) {
  using LF = std::vector<std::pair<double, double>>;  // offset, limit
  struct Case {
    const char* name;
    std::vector<double> offsets, limits;
    double carrier;
    LF want;
  } cases[] = {
      {"no limits", {5, 10, 15}, {}, 0, {}},
      {"every limit 0 is no limit", {5, 10, 15}, {0, 0, 0}, 0, {}},
      {"the carrier's alone", {5, 10, 15}, {}, 1.05, {{0, 1.05}}},
      {"the example of the manual",
       {5, 10, 15},
       {0, 1.2, 1.4},
       1.05,
       {{-15, 1.4}, {-10, 1.2}, {0, 1.05}, {10, 1.2}, {15, 1.4}}},
      {"offsets in the file's order keep their own limits",
       {15, 5, 10},
       {1.4, 0, 1.2},
       0,
       {{-15, 1.4}, {-10, 1.2}, {10, 1.2}, {15, 1.4}}},
      {"an offset listed twice holds to the stricter",
       {10, 10},
       {1.5, 1.3},
       0,
       {{-10, 1.3}, {10, 1.3}}},
      {"an offset listed twice, once unlimited", {10, 10}, {0, 1.5}, 0, {{-10, 1.5}, {10, 1.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    band::Settings s;
    s.offsets_khz = c.offsets;
    s.band_limits_vswr = c.limits;
    s.carrier_limit_vswr = c.carrier;
    LF got;
    for (const band::LimitedFrequency& l : band::limited_frequencies(s))
      got.emplace_back(l.offset_khz, l.limit_vswr);
    EXPECT_EQ(got, c.want);
  }
}

// Without parts a resistive load is its own input: VSWR = max(R/Z0, Z0/R).
// The load falls linearly from 60 ohms at -10 kHz through 50 at the carrier
// to 40 at +10 kHz (two load points; ±15 kHz extrapolated to 65 and 35).
constexpr double kCarrier = 1.0;
double load_r(double offset_khz) {
  return 50 - offset_khz;
}
band::LoadModel falling_load() {
  static const band::LoadPointValue points[] = {{0.990, {60, 0}}, {1.010, {40, 0}}};
  return band::LoadModel::from_points(points);
}
band::Settings limited_settings() {
  band::Settings s;
  s.offsets_khz = {5, 10, 15};
  s.carrier_limit_vswr = 1.05;
  s.band_limits_vswr = {0, 1.22, 1.4};
  return s;
}

const band::BandPoint& at(const band::Figures& f, double offset) {
  for (const band::BandPoint& p : f.points)
    if (p.offset_khz == offset) return p;
  ADD_FAILURE() << "no point at " << offset;
  return f.points.front();
}

TEST(BandLimits, EachLimitedSideIsJudgedByHand) {
  band::Figures f = band::compute({}, falling_load(), kCarrier, 50, limited_settings());
  // Hand: carrier 1.000 -> 0; -10 kHz 60/50 = 1.2 -> 0.2/0.22 = 0.909;
  // +10 kHz 50/40 = 1.25 -> 0.25/0.22 = 1.136; -15 kHz 65/50 = 1.3 ->
  // 0.3/0.4 = 0.75; +15 kHz 50/35 = 1.4286 -> 0.4286/0.4 = 1.071.
  struct Row {
    double offset, limit, ratio;
    bool pass;
  } rows[] = {
      {-15, 1.4, 0.75, true},
      {-10, 1.22, 0.2 / 0.22, true},
      {-5, 0, 0, true},
      {0, 1.05, 0, true},
      {5, 0, 0, true},
      {10, 1.22, 0.25 / 0.22, false},
      {15, 1.4, (50.0 / 35 - 1) / 0.4, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("offset " + std::to_string(r.offset));
    const band::BandPoint& p = at(f, r.offset);
    double r_load = load_r(r.offset);
    EXPECT_NEAR(p.vswr_tx, std::max(r_load / 50, 50 / r_load), 1e-12);
    EXPECT_EQ(p.limit_vswr, r.limit);
    EXPECT_EQ(p.limited(), r.limit > 0);
    if (r.limit > 0) {
      EXPECT_NEAR(p.ratio, r.ratio, 1e-12);
    }
    EXPECT_EQ(p.pass, r.pass);
  }
  EXPECT_TRUE(f.has_limits);
  EXPECT_FALSE(f.all_pass);
  EXPECT_NEAR(f.worst_ratio, 0.25 / 0.22, 1e-12);

  // Loosened to pass everywhere: the same figures, every mark a pass.
  band::Settings loose = limited_settings();
  loose.band_limits_vswr = {0, 1.3, 1.5};
  band::Figures g = band::compute({}, falling_load(), kCarrier, 50, loose);
  EXPECT_TRUE(g.all_pass);
  EXPECT_NEAR(g.worst_ratio, (50.0 / 35 - 1) / 0.5, 1e-12);

  band::Figures none = band::compute({}, falling_load(), kCarrier, 50, {});
  EXPECT_FALSE(none.has_limits);
  for (const band::BandPoint& p : none.points) EXPECT_FALSE(p.limited());
}

// The impedance at the far end of a lossless line of zc and length theta
// loaded with z, from the reflection against zc turning by -2 theta along it.
lcplx far_end(lcplx z, long double zc, long double degrees) {
  lcplx g = (z - zc) / (z + zc);
  lcplx turned = g * std::polar(1.0L, -2 * degrees * M_PIl / 180);
  return zc * (1.0L + turned) / (1.0L - turned);
}
double vswr_against(lcplx z, long double z0) {
  long double g = std::abs((z - z0) / (z + z0));
  return static_cast<double>((1 + g) / (1 - g));
}

TEST(BandLimits, TheTransmitterSeesTheVswrThroughTheLine) {
  // A perfect 50-ohm match behind 120 degrees of 75-ohm line: 1.000 at the
  // network, 2.03 at the transmitter (Γ = 0.2 against 75 ohms turned by
  // -240 degrees: 85.71 - j30.93 ohms).
  static const band::LoadPointValue match{kCarrier, {50, 0}};
  band::Settings s;
  s.line_degrees = 120;
  s.line_z0 = 75;
  band::Figures f = band::compute({}, band::LoadModel::from_points({&match, 1}), kCarrier, 50, s);
  const band::BandPoint& carrier = at(f, 0);
  EXPECT_NEAR(carrier.vswr, 1, 1e-12);
  EXPECT_NEAR(carrier.vswr_tx, 2.0277, 5e-5);
  // Every frequency, the line longer in degrees as the frequency rises.
  for (const band::BandPoint& p : f.points) {
    SCOPED_TRACE("offset " + std::to_string(p.offset_khz));
    long double deg = 120.0L * p.f_mhz / kCarrier;
    EXPECT_NEAR(p.vswr_tx, vswr_against(far_end(50, 75, deg), 50), 1e-9);
  }
  for (const band::SymmetryRow& row : f.symmetry) {
    EXPECT_EQ(row.vswr_below_tx, at(f, -row.offset_khz).vswr_tx);
    EXPECT_EQ(row.vswr_above_tx, at(f, row.offset_khz).vswr_tx);
  }

  // A line of Z0 changes no VSWR; without a line the transmitter's is the
  // input's.
  s.line_z0 = 0;
  for (const band::BandPoint& p : band::compute({}, falling_load(), kCarrier, 50, s).points)
    EXPECT_NEAR(p.vswr_tx, p.vswr, 1e-12);
  for (const band::BandPoint& p : band::compute({}, falling_load(), kCarrier, 50, {}).points)
    EXPECT_EQ(p.vswr_tx, p.vswr);
}

TEST(BandLimits, WithALineTheLimitsHoldAtTheTransmitter) {
  // The falling load behind 90 degrees of 100 ohms: at the carrier the line
  // is a quarter wave, 100^2 / 50 = 200 ohms, VSWR 4 where the network's
  // input shows 1.000; the ratio is the transmitter's.
  band::Settings s = limited_settings();
  s.line_degrees = 90;
  s.line_z0 = 100;
  band::Figures f = band::compute({}, falling_load(), kCarrier, 50, s);
  for (const band::BandPoint& p : f.points) {
    SCOPED_TRACE("offset " + std::to_string(p.offset_khz));
    long double deg = 90.0L * p.f_mhz / kCarrier;
    double tx = vswr_against(far_end(load_r(p.offset_khz), 100, deg), 50);
    EXPECT_NEAR(p.vswr_tx, tx, 1e-9);
    if (!p.limited()) continue;
    double ratio = (tx - 1) / (p.limit_vswr - 1);
    EXPECT_NEAR(p.ratio, ratio, 1e-9);
    EXPECT_EQ(p.pass, ratio <= 1);
  }
  EXPECT_NEAR(at(f, 0).vswr, 1, 1e-12);
  EXPECT_NEAR(at(f, 0).vswr_tx, 4, 1e-9);
  EXPECT_NEAR(at(f, 0).ratio, 3 / 0.05, 1e-7);
  EXPECT_FALSE(f.all_pass);
}

TEST(BandLimits, ALimitedFrequencyOutsideTheSweepFails) {
  // A sweep of a flat 55-ohm load from 0.980 to 1.012 MHz: +15 kHz has no
  // value. Limited there it fails (never a pass by a NaN) and is the worst;
  // unlimited there, the rest is judged as it is.
  band::LoadModel sweep = band::LoadModel::from_measurement([](double f) -> std::optional<Complex> {
    if (f < 0.980 || f > 1.012) return std::nullopt;
    return Complex(55, 0);
  });
  band::Settings s;
  s.offsets_khz = {10, 15};
  s.band_limits_vswr = {1.2, 1.2};
  s.line_z0 = 75;
  for (double line : {0.0, 120.0}) {
    SCOPED_TRACE("line " + std::to_string(line));
    s.line_degrees = line;
    band::Figures f = band::compute({}, sweep, kCarrier, 50, s);
    const band::BandPoint& outside = at(f, 15);
    EXPECT_FALSE(outside.load.has_value());
    EXPECT_TRUE(outside.limited());
    EXPECT_EQ(outside.ratio, kInf);
    EXPECT_FALSE(outside.pass);
    EXPECT_FALSE(f.all_pass);
    EXPECT_EQ(f.worst_ratio, kInf);
    // The sides with a value, as by hand: 55/50 = 1.1 without the line.
    for (double offset : {-15.0, -10.0, 10.0}) {
      double tx = line > 0 ? vswr_against(far_end(55, 75, line * (1 + offset / 1000)), 50) : 1.1;
      EXPECT_NEAR(at(f, offset).ratio, (tx - 1) / 0.2, 1e-9);
      EXPECT_EQ(at(f, offset).pass, tx <= 1.2);
    }

    band::Settings unlimited_there = s;
    unlimited_there.band_limits_vswr = {1.2, 0};
    band::Figures g = band::compute({}, sweep, kCarrier, 50, unlimited_there);
    EXPECT_FALSE(at(g, 15).limited());
    EXPECT_EQ(g.all_pass, line == 0) << "55 ohms passes 1.2 at the network, not through 75 ohms";
  }
}

}  // namespace
