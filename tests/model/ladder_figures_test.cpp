// The evaluation core and the ratings against a nodal analysis of the
// ladder (support/nodal.h: the admittance matrix solved by elimination in
// long double), which shares no step with the program's backward walk: node
// impedances, every part's current, voltage and loss, the efficiency and
// the ratings' columns, at the extremes of the entries too.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "model/ladder.h"
#include "model/ratings.h"
#include "support/nodal.h"

namespace {

using namespace vespad;
using test::lc;
using test::nodal;
using test::Nodal;
using test::part_z;

// |a - b| small against |b| (or against `floor` where b is tiny).
void expect_close(Complex a, lc b, long double rel, long double floor = 1e-300L) {
  long double miss = std::abs(lc(a.real(), a.imag()) - b);
  EXPECT_LE(miss, rel * std::fmax(std::abs(b), floor))
      << a << " against " << b.real() << " " << b.imag();
}

struct Network {
  std::string name;
  std::vector<Part> parts;
  Complex load;
  double f;
  bool as_parts;
};

const std::vector<Network>& networks() {
  static const std::vector<Network> n = {
      {"lossy tee at its frequency",
       {{true, 50, 1.0, 200}, {false, -50, 1.0, 2000}, {true, 50, 1.0, 200}},
       {50, 0},
       1.0,
       true},
      {"lossy pi 100 kHz below 0.5 MHz",
       {{false, -80, 0.5, 3000}, {true, 120, 0.5, 250}, {false, -60, 0.5, 3000}},
       {20, -35},
       0.4,
       true},
      {"as entered at another frequency keeps X and |X| / Q",
       {{true, 300, 1.0, 50}, {false, -90, 1.0, 10}},
       {12, 40},
       1.7,
       false},
      {"0.01 ohm load, series then shunt",
       {{true, 0.7, 1.0, 300}, {false, -0.72, 1.0, 1000}},
       {0.01, 0},
       1.0,
       true},
      {"10 kohm load, shunt then series",
       {{false, 700, 1.0, 300}, {true, -680, 1.0, 1000}},
       {10000, 0},
       1.0,
       true},
      {"a series part of 1e9 ohms",
       {{true, 1e9, 1.0, 400}, {false, -50, 1.0}},
       {50, 10},
       1.0,
       true},
      {"a shunt part of 1e9 ohms",
       {{false, 1e9, 1.0, 400}, {true, -50, 1.0, 900}},
       {50, 10},
       1.0,
       true},
      {"six lossy parts 100 kHz above 0.5 MHz",
       {{true, 42, 0.5, 200},
        {false, -42, 0.5, 2000},
        {true, 42, 0.5, 200},
        {true, 450, 0.5, 300},
        {true, -450, 0.5, 5000},
        {false, -2000, 0.5, 5000}},
       {36, 20},
       0.6,
       true},
      {"Q of 1", {{true, 100, 1.0, 1}, {false, -100, 1.0, 1}}, {50, 0}, 1.0, true},
  };
  return n;
}

TEST(LadderFigures, EveryFigureOfTheWalkAgreesWithANodalAnalysis) {
  for (const Network& n : networks()) {
    SCOPED_TRACE(n.name);
    Reactances how = n.as_parts ? Reactances::as_parts : Reactances::as_entered;
    Flow f = flow(n.parts, n.load, n.f, how, 1000);
    Nodal want = nodal(n.parts, n.load, n.f, n.as_parts, 1000);
    expect_close(f.nodes.back(), want.z_in, 1e-9L);
    expect_close(input_impedance(n.parts, n.load, n.f, how), want.z_in, 1e-9L);
    expect_close(f.i_in, want.i_in, 1e-9L);
    expect_close(f.v_in, want.v_in, 1e-9L);
    expect_close(f.i_load, want.i_load, 1e-9L);
    expect_close(f.v_load, want.v_load, 1e-9L);
    ASSERT_EQ(f.parts.size(), n.parts.size());
    for (std::size_t k = 0; k < n.parts.size(); ++k) {
      SCOPED_TRACE("part " + std::to_string(k + 1));
      const PartFlow& p = f.parts[k];
      expect_close(p.current, want.current[k], 1e-9L, std::abs(want.i_in) * 1e-6L);
      expect_close(p.voltage, want.voltage[k], 1e-9L, std::abs(want.v_in) * 1e-6L);
      EXPECT_NEAR(p.loss_w, static_cast<double>(want.loss[k]), 1e-9 * 1000);
      lc z = part_z(n.parts[k], n.f, n.as_parts);
      auto loss_r = static_cast<double>(z.real());
      EXPECT_NEAR(p.loss_r, loss_r, 1e-12 * loss_r);
      EXPECT_NEAR(loss_resistance(n.parts[k], n.f, how), loss_r, 1e-12 * loss_r);
      long double kvar = std::norm(want.current[k]) * std::fabs(z.imag()) / 1000;
      EXPECT_NEAR(p.kvar(), static_cast<double>(kvar), 1e-9 * static_cast<double>(kvar) + 1e-15);
      // The peak voltage is the reactance's own, |I| |X| (the loss
      // resistance's drop, in quadrature, left out).
      long double v_peak = std::sqrt(2.0L) * std::abs(want.current[k]) * std::fabs(z.imag());
      EXPECT_NEAR(p.v_peak(), static_cast<double>(v_peak), 1e-9 * static_cast<double>(v_peak));
    }
    EXPECT_NEAR(f.p_in_w, 1000, 1e-9);
    EXPECT_NEAR(f.p_load_w, static_cast<double>(want.p_load), 1e-9 * 1000);
    EXPECT_NEAR(f.efficiency_pct(), static_cast<double>(100 * want.p_load / want.p_in), 1e-9);
    long double cur = std::arg(want.i_load / want.i_in) * 180 / M_PIl;
    long double vol = std::arg(want.v_load / want.v_in) * 180 / M_PIl;
    EXPECT_NEAR(f.current_phase_deg(), static_cast<double>(cur), 1e-7);
    EXPECT_NEAR(f.voltage_phase_deg(), static_cast<double>(vol), 1e-7);
  }
}

TEST(LadderFigures, VswrAgainstTinyAndLargeZ0AtTheLimitsOfTheLoad) {
  // Through an L that matches 0.01 ohms to Z0 at its frequency, and the
  // load itself, against Z0 from a milliohm to 1000 ohms: the VSWR from the
  // nodal input impedance, (1 + |Γ|) / (1 - |Γ|) in long double.
  struct Case {
    Complex load;
    double z0;
  };
  const Case cases[] = {{{0.01, 0}, 1e-3},  {{0.01, 0}, 1000},  {{10000, 0}, 1e-3},
                        {{10000, 0}, 1000}, {{0.01, 9000}, 50}, {{10000, -10000}, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.load.real()) + "," + std::to_string(c.load.imag()) + " on " +
                 std::to_string(c.z0));
    std::vector<Part> l = {{true, 3.0, 1.0, 300}, {false, -7.0, 1.0, 3000}};
    for (const std::vector<Part>& parts : {std::vector<Part>{}, l}) {
      Nodal want = nodal(parts, c.load, 1.0, true, 1);
      long double g = std::abs((want.z_in - static_cast<long double>(c.z0)) /
                               (want.z_in + static_cast<long double>(c.z0)));
      long double vswr = (1 + g) / (1 - g);
      Complex z = input_impedance(parts, c.load, 1.0, Reactances::as_parts);
      EXPECT_NEAR(vswr_of(z, c.z0), static_cast<double>(vswr), 1e-8 * static_cast<double>(vswr));
      EXPECT_NEAR(mismatch_loss_db_of(z, c.z0), static_cast<double>(-10 * std::log10(1 - g * g)),
                  1e-8);
    }
  }
}

TEST(LadderFigures, ALineTurnsTheReflectionByTwiceItsLength) {
  // Against the line's own impedance zc a lossless line multiplies Γ by
  // e^(-2jθ): a reference without the line's tangent or its matrix.
  const double lengths[] = {0, 45, 90, 180, 270, 360};
  const Complex loads[] = {{0.01, 0}, {10000, 0}, {30, -40}, {0.01, 9000}};
  const double zcs[] = {1e-3, 50, 1000};
  for (double deg : lengths)
    for (Complex z : loads)
      for (double zc : zcs) {
        SCOPED_TRACE(std::to_string(deg) + " deg, zc " + std::to_string(zc));
        lc zl(z.real(), z.imag());
        long double th = deg * M_PIl / 180;
        lc g = (zl - static_cast<long double>(zc)) / (zl + static_cast<long double>(zc));
        lc gin = g * std::polar(1.0L, -2 * th);
        lc want = static_cast<long double>(zc) * (1.0L + gin) / (1.0L - gin);
        expect_close(through_line(z, zc, deg), want, 1e-9L);
      }
}

TEST(RatingsFigures, EachColumnIsItsOwnLargestAndTheFactorsApplyToTheRightColumn) {
  // A series coil (X 100 at 1 MHz, Q 20) as coils are at two load points:
  // into 10 ohms at 1 MHz the current is larger, into 30 ohms at 3 MHz
  // (X 300) the voltage and the reactive power are. Each column takes its
  // own point's figure; the factors then scale current and voltage apart.
  std::vector<Part> coil = {{true, 100, 1.0, 20}};
  std::vector<LoadPointFigure> loads = {{1.0, {10, 0}}, {3.0, {30, 0}}};
  struct Case {
    double modulation, margin_v, margin_i;
  };
  for (Case c : {Case{125, 40, 20}, Case{0, 0, 0}, Case{300, 300, 300}, Case{100, 7, 0}}) {
    SCOPED_TRACE(std::to_string(c.modulation) + " " + std::to_string(c.margin_v) + " " +
                 std::to_string(c.margin_i));
    RatingSettings s{2.5, c.modulation, c.margin_v, c.margin_i};
    Ratings r = compute_ratings(coil, loads, 50, Reactances::as_parts, s);
    long double i_max = 0, v_max = 0, kvar_max = 0, loss_max = 0;
    for (const LoadPointFigure& l : loads) {
      Nodal n = nodal(coil, l.z_load, l.freq_mhz, true, 2500);
      lc z = part_z(coil[0], l.freq_mhz, true);
      i_max = std::fmax(i_max, std::abs(n.current[0]));
      v_max = std::fmax(v_max, std::sqrt(2.0L) * std::abs(n.current[0]) * z.imag());
      kvar_max = std::fmax(kvar_max, std::norm(n.current[0]) * z.imag() / 1000);
      loss_max = std::fmax(loss_max, n.loss[0]);
    }
    const PartRating& p = r.parts[0];
    auto near = [](double got, long double want) {
      EXPECT_NEAR(got, static_cast<double>(want), 1e-9 * static_cast<double>(want));
    };
    near(p.i_rms, i_max);
    near(p.i_rms_mod, i_max * std::sqrt(1.5L));
    near(p.i_rating, i_max * std::sqrt(1.5L) * (1 + c.margin_i / 100));
    near(p.v_peak, v_max);
    near(p.v_peak_mod, v_max * (1 + c.modulation / 100));
    near(p.v_rating, v_max * (1 + c.modulation / 100) * (1 + c.margin_v / 100));
    near(p.kvar, kvar_max);
    near(p.loss_w, loss_max);
  }
}

TEST(RatingsFigures, EachLoadPointsMetersAndEfficiency) {
  // A lossy pi on three load points at 2 kW: the currents a station reads
  // at the common point and the tower base, the base voltage, the loss and
  // the efficiency, from the nodal reference.
  std::vector<Part> pi = {{false, -80, 1.0, 3000}, {true, 120, 1.0, 250}, {false, -60, 1.0, 3000}};
  std::vector<LoadPointFigure> loads = {{1.0, {20, -35}}, {0.99, {19, -40}}, {1.01, {21, -30}}};
  for (Reactances how : {Reactances::as_entered, Reactances::as_parts}) {
    Ratings r = compute_ratings(pi, loads, 50, how, {2, 125, 40, 20});
    ASSERT_EQ(r.points.size(), loads.size());
    EXPECT_TRUE(r.lossy);
    for (std::size_t k = 0; k < loads.size(); ++k) {
      SCOPED_TRACE("point " + std::to_string(k + 1));
      Nodal n = nodal(pi, loads[k].z_load, loads[k].freq_mhz, how == Reactances::as_parts, 2000);
      const PointRating& p = r.points[k];
      expect_close(p.z_in, n.z_in, 1e-9L);
      EXPECT_NEAR(p.input_i_rms, static_cast<double>(std::abs(n.i_in)), 1e-9);
      EXPECT_NEAR(p.load_i_rms, static_cast<double>(std::abs(n.i_load)), 1e-9);
      EXPECT_NEAR(p.load_v_rms, static_cast<double>(std::abs(n.v_load)), 1e-7);
      long double loss = 0;
      for (long double l : n.loss) loss += l;
      EXPECT_NEAR(p.loss_w, static_cast<double>(loss), 1e-8);
      EXPECT_NEAR(p.efficiency_pct, static_cast<double>(100 * n.p_load / n.p_in), 1e-9);
      long double g = std::abs((n.z_in - 50.0L) / (n.z_in + 50.0L));
      EXPECT_NEAR(p.vswr, static_cast<double>((1 + g) / (1 - g)), 1e-9);
    }
  }
}

}  // namespace
