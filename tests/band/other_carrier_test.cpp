// The other station's figures against the worked example of a trap between
// 50-ohm ends, worked by hand in SI units, and against a nodal analysis of
// random ladders (support/arm_nodal.h).
#include "band/other_carrier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "support/arm_nodal.h"
#include "support/sweep_read.h"

namespace {

using namespace vespad;
using namespace vespad::band;
using test::lcx;

constexpr long double kPi = std::numbers::pi_v<long double>;

lcx si_two_part(const TwoPart& e, long double f) {
  lcx zl = test::si_coil(e.l_uh, e.q_l, f), zc = test::si_capacitor(e.c_pf, e.q_c, f);
  return e.form == ElementForm::tank ? 1.0L / (1.0L / zl + 1.0L / zc) : zl + zc;
}

// The classic part as a fixed coil or capacitor: X scales with f or 1/f.
lcx si_plain(const Part& p, long double f) {
  long double ratio = f / p.freq_mhz;
  long double x = p.react > 0 ? p.react * ratio : p.react / ratio;
  return {p.q > 0 ? std::fabs(x) / p.q : 0.0L, x};
}

lcx si_element(const Part& e, long double f) {
  return e.two.form == ElementForm::plain ? si_plain(e, f) : si_two_part(e.two, f);
}

// The worked example: a 20 µH tank of coil Q 200 resonant at 1.120 MHz, and
// the series capacitor that cancels its reactance at 1.000 MHz, both in
// series.
struct Example {
  std::vector<Part> elements;
  long double c_tank = 0, x_cancel = 0;
  Example() {
    long double w = 2 * kPi * 1.12e6L;
    c_tank = 1 / (w * w * 20e-6L) * 1e12L;
    TwoPart ideal{ElementForm::tank, 20, static_cast<double>(c_tank), 0, 0};
    x_cancel = -si_two_part(ideal, 1.0).imag();
    Part tank, cancel;
    tank.series = true;
    tank.two = ideal;
    tank.two.q_l = 200;
    cancel = {true, static_cast<double>(x_cancel), 1.0, 0};
    elements = {tank, cancel};
  }
  lcx pair(long double f) const { return si_element(elements[0], f) + si_element(elements[1], f); }
};

Complex fifty(double /*f*/) {
  return {50, 0};
}

TEST(OtherCarrier, WorkedExampleBetweenFiftyOhmEnds) {
  Example ex;
  EXPECT_NEAR(static_cast<double>(ex.x_cancel), -619.62, 0.005);
  // At the reject frequency: 28,148.7 - j694.0 ohms, and the power a 50-ohm
  // source delivers to 50 ohms through Z is 4·50·50 / |100 + Z|² of its
  // available power.
  lcx z_reject = ex.pair(1.12);
  EXPECT_NEAR(static_cast<double>(z_reject.real()), 28148.7, 0.05);
  EXPECT_NEAR(static_cast<double>(z_reject.imag()), -694.0, 0.05);
  auto hand_rejection = [](lcx z) {
    return static_cast<double>(10 * std::log10(std::norm(100.0L + z) / 10000));
  };
  EXPECT_NEAR(hand_rejection(z_reject), 49.0, 0.05);
  OtherStation other{1.12, fifty, 0};
  OtherCarrierFigures fig = other_carrier_figures(ex.elements, other, fifty, Reactances::as_parts);
  EXPECT_NEAR(fig.rejection_db, hand_rejection(z_reject), 1e-9);
  EXPECT_NEAR(fig.rejection_low_db, hand_rejection(ex.pair(1.11)), 1e-9);
  EXPECT_NEAR(fig.rejection_high_db, hand_rejection(ex.pair(1.13)), 1e-9);
  ASSERT_FALSE(fig.z_beside.open);
  EXPECT_NEAR(fig.z_beside.z.real(), static_cast<double>(z_reject.real()) + 50, 1e-6);
  EXPECT_NEAR(fig.z_beside.z.imag(), static_cast<double>(z_reject.imag()), 1e-6);
  // The capacitor of the tank 1 % off either way: the worse move.
  double worst = 0;
  for (long double factor : {1.01L, 0.99L}) {
    Example drifted;
    drifted.elements[0].two.c_pf = static_cast<double>(ex.c_tank * factor);
    double move = hand_rejection(drifted.pair(1.12)) - hand_rejection(z_reject);
    if (std::fabs(move) > std::fabs(worst)) worst = move;
  }
  EXPECT_LT(worst, -3);  // a Q-200 trap is sharp: 1 % costs much of it
  EXPECT_NEAR(fig.drift_db, worst, 1e-9);

  // At the pass frequency: 15.27 - j0.30 ohms, 75.3 % of the available power
  // (1.23 dB), and 76.6 % of what goes into the pair reaches the load.
  lcx z_pass = ex.pair(1.0);
  EXPECT_NEAR(static_cast<double>(z_pass.real()), 15.27, 0.005);
  EXPECT_NEAR(static_cast<double>(z_pass.imag()), -0.30, 0.005);
  std::vector<Arm> arms = arms_at(ex.elements, 1.0, Reactances::as_parts);
  double own = rejection_db(arms, {50, 0}, {50, 0});
  EXPECT_NEAR(own, hand_rejection(z_pass), 1e-9);
  EXPECT_NEAR(own, 1.23, 0.005);
  EXPECT_NEAR(100 * std::pow(10, -own / 10), 75.3, 0.05);
  double lost = trap_loss_pct(ex.elements, {50, 0}, 1.0, Reactances::as_parts);
  EXPECT_NEAR(lost, static_cast<double>(100 * z_pass.real() / (z_pass.real() + 50)), 1e-9);
  EXPECT_NEAR(100 - lost, 76.6, 0.05);
}

TEST(OtherCarrier, FiguresOfRandomLaddersAgreeWithNodalAnalysis) {
  std::mt19937_64 rng(49);
  std::uniform_real_distribution<double> unit(0, 1);
  auto log_between = [&](double lo, double hi) { return lo * std::pow(hi / lo, unit(rng)); };
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    double f = log_between(0.5, 5);
    std::vector<Part> elements;
    int n = 1 + static_cast<int>(unit(rng) * 6);
    for (int k = 0; k < n; ++k) {
      Part e;
      e.series = unit(rng) < 0.5;
      if (unit(rng) < 0.4) {
        e.react = (unit(rng) < 0.5 ? 1 : -1) * log_between(5, 2000);
        e.freq_mhz = log_between(0.5, 5);
        e.q = log_between(20, 3000);
      } else {
        ElementForm form = unit(rng) < 0.5 ? ElementForm::tank : ElementForm::branch;
        e.two = {form, log_between(1, 100), log_between(50, 5000), log_between(20, 400),
                 unit(rng) < 0.5 ? 0 : log_between(500, 10000)};
      }
      elements.push_back(e);
    }
    Complex z_tower(log_between(5, 500), 400 * unit(rng) - 200);
    Complex z_in(log_between(10, 300), 100 * unit(rng) - 50);
    auto nodal_arms = [&](double at, long double c_factor) {
      std::vector<test::NodalArm> arms;
      for (Part e : elements) {
        if (e.two.form != ElementForm::plain)
          e.two.c_pf = static_cast<double>(e.two.c_pf * c_factor);
        arms.push_back({e.series, 1.0L / si_element(e, at)});
      }
      return arms;
    };
    lcx yt = 1.0L / lcx(z_tower.real(), z_tower.imag());
    lcx yi = 1.0L / lcx(z_in.real(), z_in.imag());
    // A 1 V source behind the tower's impedance, as its Norton form.
    auto nodal_rejection = [&](double at, long double c_factor) {
      test::ArmNodal r = test::arm_nodal(nodal_arms(at, c_factor), yt, yt, yi, 0);
      long double p = std::norm(r.v_input) * yi.real();
      return static_cast<double>(10 * std::log10(1 / (4 * z_tower.real()) / p));
    };
    double power_kw = log_between(0.1, 50);
    OtherStation other{f, [&](double) { return z_tower; }, power_kw};
    OtherCarrierFigures fig = other_carrier_figures(
        elements, other, [&](double) { return z_in; }, Reactances::as_parts);
    EXPECT_NEAR(fig.rejection_db, nodal_rejection(f, 1), 1e-7);
    EXPECT_NEAR(fig.rejection_low_db, nodal_rejection(f - 0.01, 1), 1e-7);
    EXPECT_NEAR(fig.rejection_high_db, nodal_rejection(f + 0.01, 1), 1e-7);
    double up = nodal_rejection(f, 1.01L) - nodal_rejection(f, 1);
    double down = nodal_rejection(f, 0.99L) - nodal_rejection(f, 1);
    EXPECT_NEAR(fig.drift_db, std::fabs(up) > std::fabs(down) ? up : down, 1e-6);

    // The tower carries that station's power: √(P/R) through its
    // impedance, the node held at that voltage (an ideal source: a large
    // Norton admittance would lose the digits).
    long double amps = std::sqrt(power_kw * 1000 / z_tower.real());
    lcx v_node = amps * lcx(z_tower.real(), z_tower.imag());
    std::vector<test::NodalArm> arms = nodal_arms(f, 1);
    test::ArmNodal unit_v = test::arm_nodal(arms, 0, 1, yi, 0);  // 1 A in: V = Z
    lcx scale = v_node / unit_v.v_tower;
    ASSERT_TRUE(fig.has_power);
    ASSERT_EQ(fig.loads.size(), elements.size());
    for (std::size_t k = 0; k < elements.size(); ++k) {
      SCOPED_TRACE("element " + std::to_string(k));
      const Part& e = elements[k];
      lcx i = unit_v.current[k] * scale, v = unit_v.across[k] * scale;
      std::vector<std::pair<lcx, lcx>> parts;  // current and impedance of each part
      if (e.two.form == ElementForm::plain) {
        parts.emplace_back(i, si_plain(e, f));
      } else {
        lcx zl = test::si_coil(e.two.l_uh, e.two.q_l, f);
        lcx zc = test::si_capacitor(e.two.c_pf, e.two.q_c, f);
        if (e.two.form == ElementForm::tank) {
          parts.emplace_back(v / zl, zl);
          parts.emplace_back(v / zc, zc);
        } else {
          parts.emplace_back(i, zl);
          parts.emplace_back(i, zc);
        }
      }
      ASSERT_EQ(fig.loads[k].size(), parts.size());
      for (std::size_t p = 0; p < parts.size(); ++p) {
        long double a = std::abs(parts[p].first);
        long double tol = 1e-7L * (a + amps);
        EXPECT_NEAR(fig.loads[k][p].i_rms, static_cast<double>(a), static_cast<double>(tol));
        long double vp = std::sqrt(2.0L) * a * std::fabs(parts[p].second.imag());
        EXPECT_NEAR(fig.loads[k][p].v_peak, static_cast<double>(vp),
                    static_cast<double>(1e-7L * (vp + std::abs(v_node))));
        long double loss = a * a * parts[p].second.real();
        EXPECT_NEAR(fig.loads[k][p].loss_w, static_cast<double>(loss),
                    static_cast<double>(1e-7L * (loss + power_kw * 1000)));
      }
    }
  }
}

TEST(OtherCarrier, LosslessTrapAtTheTowerRejectsEverything) {
  long double w = 2 * kPi * 1.12e6L;
  Part tank;
  tank.two = {ElementForm::tank, 20, static_cast<double>(1 / (w * w * 20e-6L) * 1e12L), 0, 0};
  std::vector<Part> elements = {tank};
  OtherStation other{1.12, fifty, 5};
  OtherCarrierFigures fig = other_carrier_figures(elements, other, fifty, Reactances::as_parts);
  EXPECT_TRUE(fig.z_beside.open);
  EXPECT_TRUE(std::isinf(fig.rejection_db) && fig.rejection_db > 0);
  // 1 % off, it passes some: an infinite rejection lost.
  EXPECT_TRUE(std::isinf(fig.drift_db) && fig.drift_db < 0);
  EXPECT_TRUE(std::isfinite(fig.rejection_low_db));
  // 5 kW into 50 ohms: 10 A, 500 V at the node, all of it across the tank;
  // its coil carries 500 / ωL.
  ASSERT_EQ(fig.loads.size(), 1U);
  ASSERT_EQ(fig.loads[0].size(), 2U);
  long double xl = w * 20e-6L;
  EXPECT_NEAR(fig.loads[0][0].i_rms, static_cast<double>(500 / xl), 1e-9);
  EXPECT_NEAR(fig.loads[0][0].v_peak, static_cast<double>(500 * std::sqrt(2.0L)), 1e-9);
  EXPECT_NEAR(fig.loads[0][1].i_rms, fig.loads[0][0].i_rms, 1e-9);

  // A shorted tower (a lossless branch to ground) held at a voltage has no
  // finite figure.
  Part branch = tank;
  branch.series = false;
  branch.two.form = ElementForm::branch;
  elements = {branch};
  fig = other_carrier_figures(elements, other, fifty, Reactances::as_parts);
  EXPECT_TRUE(fig.unbounded);
  EXPECT_TRUE(fig.z_beside.is_short());
  EXPECT_TRUE(std::isinf(fig.rejection_db));
}

TEST(OtherCarrier, RatingsOfBothCarriersCombine) {
  RatingSettings s;  // 125 % peak, 40 % and 20 % margins
  const double peak = 2.25, mod = std::sqrt(1.5);
  struct Row {
    std::string name;
    PartLoad own;
    std::vector<PartLoad> others;
    int dom_v, dom_i;
  };
  const std::vector<Row> rows = {
      {"own alone", {3, 1000, 0}, {}, 0, 0},
      {"other dominates both", {3, 1000, 0}, {{4, 2000, 0}}, 1, 1},
      {"voltage from one, current from the other", {5, 1000, 0}, {{1, 3000, 0}, {2, 10, 0}}, 1, 0},
      {"third carrier's current", {1, 100, 0}, {{0, 0, 0}, {0.5, 50, 0}, {7, 90, 0}}, 0, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    double v = r.own.v_peak * peak, i2 = std::pow(r.own.i_rms * mod, 2);
    for (const PartLoad& o : r.others) {
      v += o.v_peak * peak;
      i2 += std::pow(o.i_rms * mod, 2);
    }
    CombinedRating c = combine_carriers(r.own, r.others, s);
    EXPECT_NEAR(c.v_peak_mod, v, 1e-9 * v);
    EXPECT_NEAR(c.v_rating, v * 1.4, 1e-9 * v);
    EXPECT_NEAR(c.i_rms_mod, std::sqrt(i2), 1e-12);
    EXPECT_NEAR(c.i_rating, std::sqrt(i2) * 1.2, 1e-12);
    EXPECT_EQ(c.dominant_v, r.dom_v);
    EXPECT_EQ(c.dominant_i, r.dom_i);
  }
}

TEST(OtherCarrier, CarriersCloseWithinTenPercentOr120Khz) {
  struct Row {
    double own, other;
    bool close;
  };
  for (const Row& r :
       {Row{1.0, 1.12, true}, Row{1.12, 1.0, true}, Row{1.0, 1.121, false}, Row{5.0, 5.5, true},
        Row{5.0, 5.6, false}, Row{0.6, 0.72, true}, Row{0.6, 0.73, false}, Row{1.6, 1.7, true}}) {
    SCOPED_TRACE(std::to_string(r.own) + " " + std::to_string(r.other));
    EXPECT_EQ(carriers_close(r.own, r.other), r.close);
  }
}

}  // namespace

namespace {

measure::Sweep tower_sweep() {
  // The tower from 1.10 to 1.14 MHz: 40 + j(f - 1.12) 2000 ohms, linear.
  measure::Sweep s;
  std::string error;
  EXPECT_TRUE(test::read_into(
      s, error,
      measure::read_sweep("# MHz Z RI R 1\n1.10 40 -40\n1.12 40 0\n1.14 40 40\n", "tower.s1p")))
      << error;
  return s;
}

}  // namespace

// The model's other stations: the tower's impedance given or from the
// sweep (none where the sweep does not reach), this station's own load on
// each part at its power, and the ratings of every carrier together,
// against the worked trap by hand.
TEST(OtherCarrier, TheModelsStationsAgainstTheWorkedTrap) {
  Example ex;
  Model m;
  m.z0 = 50;
  m.power_kw = 2;
  m.loads[0] = {1.0, 50, 0};
  m.elem_count = 2;
  ElementValue tank{ser, 0, 1.0};
  tank.two = ex.elements[0].two;
  tank.react = walked_lossless_impedance(tank.two, 1.0).imag();
  m.elements[0] = tank;
  m.elements[1] = {ser, ex.elements[1].react, 1.0};
  m.sweep = test::attached(tower_sweep(), "tower.s1p");
  m.other_carriers = {{1.12, true, 50, 0, 5}, {1.13, false, 0, 0, 1}, {1.6, false, 0, 0, 0}};

  StationsView v = stations_of(m);
  ASSERT_TRUE(v.why_not.empty()) << v.why_not;
  ASSERT_EQ(v.carriers.size(), 3U);
  // Given: 50 ohms; from the sweep at 1.13 MHz: 40 + j20; beyond it: none.
  EXPECT_TRUE(v.carriers[0].has_tower && !v.carriers[0].from_sweep);
  EXPECT_TRUE(v.carriers[1].has_tower && v.carriers[1].from_sweep);
  EXPECT_NEAR(std::abs(v.carriers[1].fig.z_tower - Complex(40, 20)), 0, 1e-9);
  EXPECT_FALSE(v.carriers[2].has_tower);
  // 120 kHz apart is close; 130 kHz, above 10 % of 1.13 MHz, is not.
  EXPECT_TRUE(v.carriers[0].close && !v.carriers[1].close && !v.carriers[2].close);

  // The rejection from a 40 + j20 source into 50 ohms through the pair:
  // 4 R_s 50 / |Z_s + Z + 50|^2 of what it has available.
  lcx zs(40, 20);
  double hand =
      static_cast<double>(10 * std::log10(std::norm(zs + ex.pair(1.13) + 50.0L) / (4 * 40 * 50)));
  EXPECT_NEAR(v.carriers[1].fig.rejection_db, hand, 1e-9);

  // Rows: the tank's coil and capacitor, then the classic capacitor.
  ASSERT_EQ(v.parts.size(), 3U);
  EXPECT_EQ(v.parts[0].part, 'L');
  EXPECT_EQ(v.parts[1].part, 'C');
  EXPECT_EQ(v.parts[2].part, 'X');
  // This station's 2 kW at 1 MHz: the input current through the tank.
  lcx zl = test::si_coil(20, 200, 1), zc = test::si_capacitor(ex.c_tank, 0, 1);
  lcx z_tank = zl * zc / (zl + zc);
  long double i_in = std::sqrt(2000 / (50 + ex.pair(1.0).real()));
  long double i_coil = std::abs(i_in * z_tank / zl);
  EXPECT_NEAR(v.parts[0].own.i_rms, static_cast<double>(i_coil),
              1e-9 * static_cast<double>(i_coil));
  EXPECT_NEAR(v.parts[2].own.i_rms, static_cast<double>(i_in), 1e-9 * static_cast<double>(i_in));
  // The other carriers' loads: the first at 5 kW, the second at 1 kW, the
  // third none (no tower impedance).
  ASSERT_EQ(v.parts[0].others.size(), 3U);
  long double node = std::sqrt(5000.0L / 50) * 50;  // volts on the tower node
  lcx z_reject = ex.pair(1.12);
  lcx zl2 = test::si_coil(20, 200, 1.12), zc2 = test::si_capacitor(ex.c_tank, 0, 1.12);
  lcx tank2 = zl2 * zc2 / (zl2 + zc2);
  long double coil_other = std::abs(node / (z_reject + 50.0L) * tank2 / zl2);
  EXPECT_NEAR(v.parts[0].others[0].i_rms, static_cast<double>(coil_other),
              1e-9 * static_cast<double>(coil_other));
  EXPECT_GT(v.parts[0].others[1].i_rms, 0);
  EXPECT_EQ(v.parts[0].others[2].i_rms, 0);
  // The coil's rating: its peak voltages at the modulation's peak added,
  // its currents at 100 % modulation in quadrature, then the margins.
  const PartRow& r = v.parts[0];
  double v_sum = 2.25 * (r.own.v_peak + r.others[0].v_peak + r.others[1].v_peak);
  EXPECT_NEAR(r.rating.v_rating, 1.4 * v_sum, 1e-9 * v_sum);
  double i_sq = 1.5 * (std::pow(r.own.i_rms, 2) + std::pow(r.others[0].i_rms, 2) +
                       std::pow(r.others[1].i_rms, 2));
  EXPECT_NEAR(r.rating.i_rating, 1.2 * std::sqrt(i_sq), 1e-9 * std::sqrt(i_sq));
  // The traps' loss at 1 MHz: the pair's R over the whole.
  EXPECT_NEAR(v.trap_loss_pct,
              static_cast<double>(100 * ex.pair(1.0).real() / (50 + ex.pair(1.0).real())), 1e-9);

  Model no_z0 = m;
  no_z0.z0 = 0;
  EXPECT_NE(stations_of(no_z0).why_not.find("Z0"), std::string::npos);
  Model no_point = m;
  no_point.loads[0] = {};
  EXPECT_NE(stations_of(no_point).why_not.find("load point 1"), std::string::npos);
}
