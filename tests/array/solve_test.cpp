// The site's calculation against calculations written here: the targets'
// figures from the definitions (and the figures of the issue's two-tower
// array), the site as built against an independent nodal solution of the
// whole site (tests/array/site_nodal.h).
#include "array/solve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "array/site_nodal.h"

namespace {

using namespace vespad;
using array::Site;
using array::Tower;
using test::lc;

constexpr double kDeg = 180 / std::numbers::pi;

struct El {
  ElementType type;
  double react;
  double freq = 1.0;
  double q = 0;
};

Model network(std::initializer_list<El> parts, double q_l = 0, double q_c = 0) {
  Model m;
  m.q_inductor = q_l;
  m.q_capacitor = q_c;
  for (const El& e : parts)
    m.elements[static_cast<std::size_t>(m.elem_count++)] = {e.type, e.react, e.freq, e.q, false};
  return m;
}

// The issue's two towers: Z11 = Z22 = 36 + j20, Z12 = 20.5 - j15, tower 2
// at ratio 1 and -90 degrees, 5 kW.
Site two_towers() {
  Site s;
  s.freq_mhz = 1.0;
  s.power_w = 5000;
  s.towers.resize(2);
  s.towers[1].phase_deg = -90;
  s.z = {{{36, 20}, {20.5, -15}}, {{20.5, -15}, {36, 20}}};
  return s;
}

// Three towers in line, the middle one strongly coupled, so that at these
// targets tower 3 returns power.
Site three_towers() {
  Site s;
  s.freq_mhz = 1.5;
  s.power_w = 10000;
  s.towers.resize(3);
  s.towers[1].ratio = 1.8;
  s.towers[1].phase_deg = 180;
  s.towers[2].ratio = 0.3;
  s.towers[2].phase_deg = -90;
  s.z = {{{40, 25}, {15, -22}, {-8, -12}},
         {{15, -22}, {42, 18}, {15, -22}},
         {{-8, -12}, {15, -22}, {40, 25}}};
  return s;
}

TEST(OperatingPoint, TheTwoTowersOfTheIssue) {
  array::OperatingPoint op = array::operating_point(two_towers());
  ASSERT_EQ(op.why_not, "");
  ASSERT_EQ(op.drive.size(), 2u);
  EXPECT_NEAR(op.drive[0].real(), 21.0, 1e-9);
  EXPECT_NEAR(op.drive[0].imag(), -0.5, 1e-9);
  EXPECT_NEAR(op.drive[1].real(), 51.0, 1e-9);
  EXPECT_NEAR(op.drive[1].imag(), 40.5, 1e-9);
  EXPECT_NEAR(op.power_w[0], 1458.3, 0.05);
  EXPECT_NEAR(op.power_w[1], 3541.7, 0.05);
  EXPECT_NEAR(op.power_w[0] / op.power_w[1], 21.0 / 51.0, 1e-12);
  for (const Complex& i : op.currents) EXPECT_NEAR(std::abs(i), 8.333, 5e-4);
  EXPECT_NEAR(op.currents[1].real(), 0, 1e-9);  // -90 degrees of tower 1's
  EXPECT_LT(op.currents[1].imag(), 0);
  // The divider into 50 ohms at the common point.
  EXPECT_NEAR(op.divider_r[0], 171.43, 0.005);
  EXPECT_NEAR(op.divider_r[1], 70.59, 0.005);
}

// A tower that returns power: its drive resistance and power are negative,
// and so is the resistance its branch needs; the powers still add to the
// nominal, each the real part of V conj(I) at its base with V = Z I.
TEST(OperatingPoint, ATowerThatReturnsPower) {
  Site s = three_towers();
  array::OperatingPoint op = array::operating_point(s);
  ASSERT_EQ(op.why_not, "");
  double total = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("tower " + std::to_string(i + 1));
    Complex v = 0;
    for (std::size_t j = 0; j < 3; ++j) v += s.z[i][j] * op.currents[j];
    double p = (v * std::conj(op.currents[i])).real();
    EXPECT_NEAR(op.power_w[i], p, 1e-9 * s.power_w);
    EXPECT_NEAR(std::abs(op.drive[i] - v / op.currents[i]), 0, 1e-9);
    EXPECT_NEAR(op.divider_r[i] * p, s.common_r * s.power_w, 1e-6);
    Complex want = std::polar(s.towers[i].ratio, s.towers[i].phase_deg / kDeg);
    EXPECT_NEAR(std::abs(op.currents[i] / op.currents[0] - want), 0, 1e-12);
    total += p;
  }
  EXPECT_LT(op.power_w[2], 0);
  EXPECT_LT(op.divider_r[2], 0);
  EXPECT_NEAR(total, s.power_w, 1e-9 * s.power_w);
}

TEST(OperatingPoint, SitesItRefuses) {
  struct Row {
    const char* name;
    Site site;
    std::string why;
  };
  Site one = two_towers();
  one.towers.resize(1);
  one.z = {{{36, 20}}};
  Site seven;
  seven.towers.resize(7);
  seven.z.assign(7, std::vector<Complex>(7, Complex(30, 1)));
  Site lopsided = two_towers();
  lopsided.z[0][1] = {20.5, -14};
  Site short_row = two_towers();
  short_row.z[1].pop_back();
  Site reactive = two_towers();  // towers of no resistance take no power
  reactive.z = {{{0, 20}, {0, -15}}, {{0, -15}, {0, 20}}};
  const Row rows[] = {
      {"one tower", one, "2 to 6 towers"},      {"seven towers", seven, "2 to 6 towers"},
      {"not symmetric", lopsided, "symmetric"}, {"a short row", short_row, "one column per tower"},
      {"no power", reactive, "no power"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    array::OperatingPoint op = array::operating_point(row.site);
    EXPECT_NE(op.why_not.find(row.why), std::string::npos) << op.why_not;
    EXPECT_TRUE(op.currents.empty());
    EXPECT_FALSE(array::solve(row.site, 1000).why_not.empty());
  }
}

TEST(InputPower, EightPercentUpToFiveKilowattsThenFivePointThree) {
  const struct {
    double nominal, input;
  } rows[] = {{250, 270}, {1000, 1080}, {5000, 5400}, {5000.5, 5265.5265}, {50000, 52650}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.nominal);
    EXPECT_NEAR(array::input_power_w(row.nominal), row.input, 1e-9 * row.input);
  }
}

// Sites whose networks are no design at all, solved as built: tees and
// pis, lines of several lengths and none, losses, a part entered at
// another frequency.
std::vector<std::pair<const char*, Site>> built_sites() {
  std::vector<std::pair<const char*, Site>> out;
  Site a = two_towers();
  a.towers[0].tuning = network({{ser, 30}, {par, -90}, {ser, 45}});
  a.towers[0].line = {90, 50};
  a.towers[0].phasing = network({{ser, -60}, {par, 110}, {ser, -70}});
  a.towers[1].tuning = network({{ser, -20}, {par, -75}, {ser, 60}});
  a.towers[1].line = {117.5, 75};
  a.towers[1].phasing = network({{par, -150}, {ser, 80}, {par, -200}});
  a.common = network({{ser, 25}, {par, -80}, {ser, 40}});
  out.emplace_back("two towers, lossless", a);

  Site b = three_towers();
  b.towers[0].tuning = network({{ser, 55}, {par, -65}, {ser, 35, 1.2}}, 200, 1000);
  b.towers[0].line = {45, 50};
  b.towers[0].phasing = network({{ser, 90}, {par, -120}, {ser, 50}}, 150, 800);
  b.towers[1].tuning = network({{par, -300}, {ser, 40}});
  b.towers[1].phasing = network({{ser, -45, 1.5, 300}, {par, 95}, {ser, -30}});
  b.towers[2].tuning = network({{ser, 25}, {par, 140}, {ser, -55}}, 120, 0);
  b.towers[2].line = {200, 62};
  b.towers[2].phasing = network({{ser, 70}, {par, -90}, {ser, 70}});
  b.common = network({{par, -100}, {ser, 35}}, 180, 900);
  out.emplace_back("three towers, losses, one returning power", b);

  // A tank in a phasing network and a resonant branch in a tuning unit,
  // each of a coil and a capacitor with their own losses.
  Site c = a;
  Model& phasing = c.towers[1].phasing;
  phasing.elements[1].two = {ElementForm::tank, 20.0, 1500.0, 150, 0};
  phasing.elements[1].react = 1;  // what the data screen shows; the parts decide
  phasing.q_capacitor = 900;
  Model& tuning = c.towers[0].tuning;
  tuning.elements[0].two = {ElementForm::branch, 12.0, 3000.0, 0, 700};
  tuning.q_inductor = 180;
  out.emplace_back("a tank and a resonant branch", c);
  return out;
}

void expect_close(Complex got, lc want, double tol, const char* what) {
  EXPECT_NEAR(static_cast<double>(std::abs(lc(got.real(), got.imag()) - want) /
                                  std::max(1.0L, std::abs(want))),
              0, tol)
      << what << ": " << got << " against " << static_cast<double>(want.real()) << " "
      << static_cast<double>(want.imag());
}

TEST(Solve, AsBuiltAgreesWithANodalSolutionOfTheWholeSite) {
  for (const auto& [name, site] : built_sites()) {
    SCOPED_TRACE(name);
    const double power = 5400;
    array::Solution s = array::solve(site, power);
    ASSERT_EQ(s.why_not, "");
    test::SiteNodal ref = test::site_nodal(site, power);
    expect_close(s.common_z, ref.common_z, 1e-10, "common point's impedance");
    expect_close(s.common_i, ref.common_i, 1e-10, "common point's current");
    expect_close(s.common_v, ref.common_v, 1e-10, "common point's voltage");
    expect_close(s.transmitter_z, ref.transmitter_z, 1e-10, "the transmitter's load");
    double tower_power = 0, loss = 0;
    for (std::size_t t = 0; t < site.towers.size(); ++t) {
      SCOPED_TRACE("tower " + std::to_string(t + 1));
      const array::TowerResult& r = s.towers[t];
      expect_close(r.base_current, ref.base_current[t], 1e-10, "base current");
      expect_close(r.base_voltage, ref.base_voltage[t], 1e-10, "base voltage");
      lc rel = ref.base_current[t] / ref.base_current[0];
      EXPECT_NEAR(r.ratio, static_cast<double>(std::abs(rel)), 1e-10);
      EXPECT_NEAR(r.phase_deg, static_cast<double>(std::arg(rel)) * kDeg, 1e-8);
      EXPECT_NEAR(
          r.power_w,
          static_cast<double>((ref.base_voltage[t] * std::conj(ref.base_current[t])).real()),
          1e-9 * power);
      ASSERT_EQ(r.tuning.size(), ref.tuning_current[t].size());
      for (std::size_t k = 0; k < r.tuning.size(); ++k)
        expect_close(r.tuning[k].current, ref.tuning_current[t][k], 1e-10,
                     "a tuning part's current");
      tower_power += r.power_w;
      for (const auto& pl : r.tuning) loss += pl.loss_w;
      for (const auto& pl : r.phasing) loss += pl.loss_w;
    }
    // What goes in comes out at the towers or is lost in the parts.
    EXPECT_NEAR(tower_power + loss, power, 1e-9 * power);
  }
}

// A tank and a resonant branch carry the impedance of their two lossy
// parts whole: the reactance the parts page shows (and its volts and kvar
// come from) is the imaginary part of that same impedance, not the lossless
// pair's reactance beside a lossy resistance, and the loss is what the coil
// and the capacitor each lose with the current each of them carries.
TEST(Solve, ATwoPartElementCarriesItsLossyPartsWhole) {
  const Site site = built_sites()[2].second;
  const array::Solution s = array::solve(site, 5400);
  ASSERT_EQ(s.why_not, "");
  const long double w = 2 * std::numbers::pi_v<long double> * site.freq_mhz * 1e6L;
  int checked = 0;
  for (std::size_t t = 0; t < site.towers.size(); ++t)
    for (int which = 0; which < 2; ++which) {
      const Model& m = which == 0 ? site.towers[t].tuning : site.towers[t].phasing;
      const std::vector<array::PartLoad>& loads =
          which == 0 ? s.towers[t].tuning : s.towers[t].phasing;
      for (int k = 0; k < m.elem_count; ++k) {
        const ElementValue& e = m.elements[static_cast<std::size_t>(k)];
        if (e.two.form == ElementForm::plain) continue;
        SCOPED_TRACE("tower " + std::to_string(t + 1) + (which == 0 ? " tuning " : " phasing ") +
                     std::to_string(k + 1));
        const array::PartLoad& pl = loads[static_cast<std::size_t>(k)];
        const long double xl = w * e.two.l_uh * 1e-6L, xc = -1 / (w * e.two.c_pf * 1e-12L);
        const double ql = e.two.q_l > 0 ? e.two.q_l : m.q_inductor;
        const double qc = e.two.q_c > 0 ? e.two.q_c : m.q_capacitor;
        const lc zl(xl / ql, xl), zc(-xc / qc, xc);
        const bool tank = e.two.form == ElementForm::tank;
        const lc z = tank ? zl * zc / (zl + zc) : zl + zc;
        const long double x_lossless = tank ? xl * xc / (xl + xc) : xl + xc;
        // A tank's losses move its reactance, so the case tells the two
        // apart there (a branch's reactance is its parts' sum either way).
        if (tank) {
          ASSERT_GT(std::fabs(static_cast<double>(z.imag() - x_lossless)), 1e-3);
        }
        EXPECT_NEAR(pl.react, static_cast<double>(z.imag()),
                    1e-9 * static_cast<double>(std::abs(z)));
        EXPECT_NEAR(pl.loss_r, static_cast<double>(z.real()),
                    1e-9 * static_cast<double>(std::abs(z)));
        const lc i(pl.current.real(), pl.current.imag());
        const lc v = i * z;
        expect_close(pl.voltage, v, 1e-10, "the voltage across the element");
        const double loss =
            static_cast<double>(tank ? std::norm(v / zl) * zl.real() + std::norm(v / zc) * zc.real()
                                     : std::norm(i) * (zl.real() + zc.real()));
        EXPECT_NEAR(pl.loss_w, loss, 1e-9 * loss);
        ++checked;
      }
    }
  EXPECT_EQ(checked, 2);
}

// Each part changed by 1 %: how far each tower's ratio and phase move, as
// two nodal solutions of the site (before, after) give it.
TEST(Sensitivity, EachPartChangedByOnePercentAgreesWithTheNodalSolution) {
  for (const auto& [name, site] : built_sites()) {
    SCOPED_TRACE(name);
    std::vector<array::PartSensitivity> sens = array::sensitivity(site);
    std::size_t parts = 0;
    for (const Tower& t : site.towers)
      parts += static_cast<std::size_t>(t.tuning.elem_count + t.phasing.elem_count);
    ASSERT_EQ(sens.size(), parts);
    test::SiteNodal before = test::site_nodal(site, site.power_w);
    bool any_moved = false;
    for (const array::PartSensitivity& ps : sens) {
      SCOPED_TRACE("tower " + std::to_string(ps.tower + 1) +
                   (ps.network == array::Which::tuning ? " tuning " : " phasing ") +
                   std::to_string(ps.element + 1));
      Site changed = site;
      Tower& t = changed.towers[static_cast<std::size_t>(ps.tower)];
      Model& m = ps.network == array::Which::tuning ? t.tuning : t.phasing;
      ElementValue& e = m.elements[static_cast<std::size_t>(ps.element)];
      if (e.two.form != ElementForm::plain)
        e.two.c_pf *= 1.01;  // a two-part element is tuned by its capacitor
      else
        e.react *= 1.01;
      test::SiteNodal after = test::site_nodal(changed, site.power_w);
      for (std::size_t k = 0; k < site.towers.size(); ++k) {
        lc r0 = before.base_current[k] / before.base_current[0];
        lc r1 = after.base_current[k] / after.base_current[0];
        double ratio_pct = static_cast<double>(100 * (std::abs(r1) / std::abs(r0) - 1));
        double phase = static_cast<double>(std::arg(r1 / r0)) * kDeg;
        EXPECT_NEAR(ps.ratio_pct[k], ratio_pct, 1e-8);
        EXPECT_NEAR(ps.phase_deg[k], phase, 1e-8);
        any_moved = any_moved || std::fabs(phase) > 1e-3;
      }
      EXPECT_EQ(ps.ratio_pct[0], 0);
      EXPECT_EQ(ps.phase_deg[0], 0);
    }
    EXPECT_TRUE(any_moved);
  }
}

// The windows: a ratio within 5 % of its target and a phase within 3
// degrees, tested by setting the targets about what the site gives.
TEST(Solve, TheTolerancesWindows) {
  Site site = built_sites()[1].second;
  array::Solution as_built = array::solve(site, site.power_w);
  ASSERT_EQ(as_built.why_not, "");
  const struct {
    const char* name;
    double ratio_factor, phase_offset;
    bool within;
  } rows[] = {
      {"on target", 1, 0, true},
      {"ratio 4.9 % low", 1 / 0.951, 0, true},
      {"ratio 4.9 % high", 1 / 1.049, 0, true},
      {"ratio 5.1 % high", 1 / 1.051, 0, false},
      {"ratio 5.1 % low", 1 / 0.949, 0, false},
      {"phase 2.9 degrees ahead", 1, -2.9, true},
      {"phase 3.1 degrees behind", 1, 3.1, false},
      {"phase 3.1 degrees ahead across 180", 1, 180 - 3.1 + 180, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Site s = site;
    for (std::size_t t = 0; t < s.towers.size(); ++t) {
      s.towers[t].ratio = as_built.towers[t].ratio;
      s.towers[t].phase_deg = as_built.towers[t].phase_deg;
    }
    s.towers[2].ratio *= row.ratio_factor;
    s.towers[2].phase_deg += row.phase_offset;
    array::Solution got = array::solve(s, s.power_w);
    EXPECT_EQ(got.towers[2].within, row.within);
    EXPECT_EQ(got.within, row.within);
    EXPECT_TRUE(got.towers[1].within);
    EXPECT_NEAR(std::fabs(got.towers[2].ratio_error_pct),
                std::fabs(100 * (1 / row.ratio_factor - 1)), 1e-9);
  }
}

TEST(CommonPoint, FiveKilowattsIntoFiftyOhms) {
  array::Solution s;
  s.common_z = 50;
  array::CommonPoint cp = array::common_point(s, two_towers());
  EXPECT_NEAR(cp.nominal_w, 5000, 1e-9);
  EXPECT_NEAR(cp.input_w, 5400, 1e-9);
  EXPECT_NEAR(cp.input_a, 10.392, 5e-4);
  EXPECT_NEAR(cp.nominal_a, 10.0, 1e-12);
}

}  // namespace
