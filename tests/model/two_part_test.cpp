// Elements of a coil and a capacitor, and the walk that drives the ladder
// from the tower end, against impedances worked in SI units in the test and
// a nodal analysis of the whole ladder (support/arm_nodal.h).
#include "model/two_part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "support/arm_nodal.h"

namespace {

using namespace vespad;
using test::lcx;

constexpr long double kPi = std::numbers::pi_v<long double>;

lcx to_l(Complex z) {
  return {z.real(), z.imag()};
}

void expect_near_rel(Complex got, lcx want, long double rel) {
  long double miss = std::abs(to_l(got) - want);
  EXPECT_LE(miss, rel * std::abs(want) + 1e-12L)
      << got << " against " << want.real() << " " << want.imag();
}

// The element's impedance from SI units: a tank's admittances add, a
// branch's impedances add.
lcx si_element(const TwoPart& e, long double f) {
  lcx zl = test::si_coil(e.l_uh, e.q_l, f), zc = test::si_capacitor(e.c_pf, e.q_c, f);
  return e.form == ElementForm::tank ? 1.0L / (1.0L / zl + 1.0L / zc) : zl + zc;
}

// The capacitor that resonates with `l_uh` at `f_mhz`: ω² L C = 1.
long double si_resonant_pf(long double l_uh, long double f_mhz) {
  long double w = 2 * kPi * f_mhz * 1e6L;
  return 1 / (w * w * l_uh * 1e-6L) * 1e12L;
}

TEST(TwoPart, TrapOfTheWorkedExampleHasItsImpedances) {
  // Pass 1.000 MHz, reject 1.120 MHz, coil 20 µH of Q 200, lossless
  // capacitors; the tank's series capacitor cancels its reactance at 1 MHz.
  long double c_tank = si_resonant_pf(20, 1.12);
  EXPECT_NEAR(static_cast<double>(c_tank), 1009.66, 0.005);
  TwoPart tank{ElementForm::tank, 20, static_cast<double>(c_tank), 200, 0};
  TwoPart ideal = tank;
  ideal.q_l = 0;
  lcx x_tank = si_element(ideal, 1.0);
  EXPECT_NEAR(static_cast<double>(x_tank.imag()), 619.62, 0.005);
  long double c_series = 1 / (2 * kPi * 1e6L * x_tank.imag()) * 1e12L;  // 1 / (ω X)
  EXPECT_NEAR(static_cast<double>(c_series), 256.86, 0.005);
  expect_near_rel(lossless_impedance_of(tank, 1.0).z, x_tank, 1e-12L);

  struct Row {
    double f;
    double r, x, tol;
  };
  for (const Row& row : {Row{1.0, 15.27, -0.30, 0.005}, Row{1.12, 28148.7, -694.0, 0.05}}) {
    SCOPED_TRACE(row.f);
    ArmImpedance z = impedance_of(tank, row.f);
    ASSERT_FALSE(z.open);
    Complex pair = z.z + Complex(0, capacitor_reactance(static_cast<double>(c_series), row.f));
    EXPECT_NEAR(pair.real(), row.r, row.tol);
    EXPECT_NEAR(pair.imag(), row.x, row.tol);
    expect_near_rel(z.z, si_element(tank, row.f), 1e-12L);
  }
}

TEST(TwoPart, ResonanceIsAnOpenOrAShortOnlyWithoutLosses) {
  const double l = 20, f = 1.12;
  const double c = static_cast<double>(si_resonant_pf(l, f));
  struct Row {
    std::string name;
    TwoPart e;
    bool open, shorted;
  };
  const std::vector<Row> rows = {
      {"lossless tank", {ElementForm::tank, l, c, 0, 0}, true, false},
      {"lossless branch", {ElementForm::branch, l, c, 0, 0}, false, true},
      {"tank with a lossy coil", {ElementForm::tank, l, c, 200, 0}, false, false},
      {"tank with a lossy capacitor", {ElementForm::tank, l, c, 0, 5000}, false, false},
      {"branch with both lossy", {ElementForm::branch, l, c, 150, 3000}, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(at_resonance(row.e, f));
    ArmImpedance z = impedance_of(row.e, f);
    EXPECT_EQ(z.open, row.open);
    EXPECT_EQ(z.is_short(), row.shorted);
    EXPECT_TRUE(std::isfinite(z.z.real()) && std::isfinite(z.z.imag()));
    if (!row.open && !row.shorted) expect_near_rel(z.z, si_element(row.e, f), 1e-9L);
    // Lossless, the data screen's reactance is the same open or short.
    ArmImpedance ideal = lossless_impedance_of(row.e, f);
    EXPECT_EQ(ideal.open, row.e.form == ElementForm::tank);
    EXPECT_EQ(ideal.is_short(), row.e.form == ElementForm::branch);
  }
  // A hair off resonance, a lossless tank is a large reactance, not an open.
  TwoPart tank{ElementForm::tank, l, c, 0, 0};
  ArmImpedance off = impedance_of(tank, f * (1 + 1e-6));
  EXPECT_FALSE(off.open);
  expect_near_rel(off.z, si_element(tank, f * (1 + 1e-6)), 1e-6L);
  EXPECT_GT(std::fabs(off.z.imag()), 1e6);
}

TEST(TwoPart, PartsShareTheElementsCurrentOrVoltage) {
  // A tank's parts carry currents that add to the element's; a branch's
  // parts voltages that add to the element's.
  for (ElementForm form : {ElementForm::tank, ElementForm::branch}) {
    SCOPED_TRACE(form == ElementForm::tank ? "tank" : "branch");
    TwoPart e{form, 12, 800, 180, 2500};
    double f = 1.3;
    lcx z = si_element(e, f);
    Complex i(0.7, -2.1);
    Complex v(static_cast<double>((to_l(i) * z).real()), static_cast<double>((to_l(i) * z).imag()));
    PartsFlow p = parts_flow(e, f, i, v);
    lcx zl = test::si_coil(12, 180, f), zc = test::si_capacitor(800, 2500, f);
    if (form == ElementForm::tank) {
      expect_near_rel(p.i_l + p.i_c, to_l(i), 1e-12L);
      expect_near_rel(p.i_l, to_l(v) / zl, 1e-12L);
    } else {
      expect_near_rel(p.v_l + p.v_c, to_l(v), 1e-12L);
      expect_near_rel(p.v_c, to_l(i) * zc, 1e-12L);
    }
    EXPECT_NEAR(p.loss_l_w, static_cast<double>(std::norm(to_l(p.i_l)) * zl.real()),
                1e-12 * p.loss_l_w);
    EXPECT_NEAR(p.loss_c_w, static_cast<double>(std::norm(to_l(p.i_c)) * zc.real()),
                1e-12 * p.loss_c_w);
  }
}

// A random ladder of classic parts and two-part elements, its arms as the
// program sees them and as admittances from SI units.
struct RandomLadder {
  std::vector<Part> elements;
  std::vector<test::NodalArm> nodal;
  double f = 1;
};

RandomLadder random_ladder(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  auto log_between = [&](double lo, double hi) { return lo * std::pow(hi / lo, unit(rng)); };
  RandomLadder out;
  out.f = log_between(0.5, 5);
  int n = 1 + static_cast<int>(unit(rng) * 6);
  for (int k = 0; k < n; ++k) {
    Part e;
    e.series = unit(rng) < 0.5;
    double kind = unit(rng);
    lcx z;
    if (kind < 0.4) {
      e.freq_mhz = log_between(0.5, 5);
      e.react = (unit(rng) < 0.5 ? 1 : -1) * log_between(5, 2000);
      e.q = unit(rng) < 0.3 ? 0 : log_between(20, 3000);
      long double ratio = static_cast<long double>(out.f) / e.freq_mhz;
      long double x = e.react > 0 ? e.react * ratio : e.react / ratio;
      z = {e.q > 0 ? std::fabs(x) / e.q : 0.0L, x};
    } else {
      ElementForm form = kind < 0.7 ? ElementForm::tank : ElementForm::branch;
      e.two = {form, log_between(1, 100), log_between(50, 5000),
               unit(rng) < 0.3 ? 0 : log_between(20, 400),
               unit(rng) < 0.5 ? 0 : log_between(500, 10000)};
      z = si_element(e.two, out.f);
    }
    out.elements.push_back(e);
    out.nodal.push_back({e.series, 1.0L / z});
  }
  return out;
}

TEST(TwoPart, WalksFromEitherEndAgreeWithNodalAnalysis) {
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    RandomLadder l = random_ladder(rng);
    std::vector<Arm> arms = arms_at(l.elements, l.f, Reactances::as_parts);
    Complex z_input(5 + 300 * unit(rng), 200 * unit(rng) - 100);
    Complex z_source(1 + 200 * unit(rng), 100 * unit(rng) - 50);
    lcx y_input = 1.0L / to_l(z_input), y_source = 1.0L / to_l(z_source);

    // The impedance at the tower end: 1 A into the tower node.
    test::ArmNodal probe = test::arm_nodal(l.nodal, 0, 1, y_input, 0);
    ArmImpedance zt = tower_end_impedance(arms, z_input);
    ASSERT_FALSE(zt.open);
    expect_near_rel(zt.z, probe.v_tower, 1e-8L);

    // A source E behind z_source at the tower: its Norton form.
    Complex e(3, 1);
    test::ArmNodal ref = test::arm_nodal(l.nodal, y_source, to_l(e) * y_source, y_input, 0);
    TowerDrive d = drive_from_tower(arms, z_input, e, z_source);
    ASSERT_FALSE(d.unbounded);
    expect_near_rel(d.v_tower, ref.v_tower, 1e-8L);
    expect_near_rel(d.v_input, ref.v_input, 1e-8L);
    long double p_ref = std::norm(ref.v_input) * y_input.real();
    EXPECT_NEAR(d.p_input_w, static_cast<double>(p_ref), 1e-8 * static_cast<double>(p_ref));
    for (std::size_t k = 0; k < arms.size(); ++k) {
      SCOPED_TRACE("arm " + std::to_string(k));
      long double scale = std::abs(ref.v_tower) + std::abs(ref.current[0]) * std::abs(z_source);
      EXPECT_LE(std::abs(to_l(d.arms[k].current) - ref.current[k]),
                1e-8L * (std::abs(ref.current[k]) + scale / std::abs(to_l(z_source))));
      EXPECT_LE(std::abs(to_l(d.arms[k].voltage) - ref.across[k]),
                1e-8L * (std::abs(ref.across[k]) + scale));
    }

    // The same ladder carrying 1 kW from its input into z_input as a load
    // at the tower: 1 A into the last node, scaled to the power.
    test::ArmNodal fwd = test::arm_nodal(l.nodal, y_input, 0, 0, 1);
    long double p_unit = fwd.v_input.real();
    long double amps = std::sqrt(1000 / p_unit);
    TowerDrive g = drive_from_input(arms, z_input, 1000);
    ASSERT_FALSE(g.unbounded);
    // Named from the walk's end: the input's figures are the tower's here.
    EXPECT_NEAR((g.v_tower * std::conj(g.i_tower)).real(), 1000, 1e-8);
    long double p_load = std::norm(fwd.v_tower) * amps * amps * y_input.real();
    EXPECT_NEAR(g.p_input_w, static_cast<double>(p_load), 1e-8 * 1000);
    EXPECT_NEAR(std::abs(g.v_input), static_cast<double>(std::abs(fwd.v_tower) * amps),
                1e-8 * static_cast<double>(std::abs(fwd.v_tower) * amps));
    for (std::size_t k = 0; k < arms.size(); ++k) {
      SCOPED_TRACE("forward arm " + std::to_string(k));
      long double want = std::abs(fwd.current[k]) * amps;
      EXPECT_LE(std::fabs(std::abs(to_l(g.arms[k].current)) - want), 1e-8L * (want + amps));
    }
  }
}

TEST(TwoPart, OpensAndShortsInTheLadderAreWalkedAsSuch) {
  const double f = 1.12, l = 20;
  const double c = static_cast<double>(si_resonant_pf(l, f));
  const ArmImpedance open{{}, true}, shorted{};
  const Complex z_input(50, 0), z_source(50, 0), e(2, 0);

  // A series open at the tower: nothing passes; the source's whole voltage
  // stands across it and the tank's parts circulate E / jX.
  std::vector<Arm> arms = {{true, impedance_of({ElementForm::tank, l, c, 0, 0}, f)},
                           {false, {{0, -80}}}};
  ASSERT_TRUE(arms[0].z.open);
  EXPECT_TRUE(tower_end_impedance(arms, z_input).open);
  TowerDrive d = drive_from_tower(arms, z_input, e, z_source);
  EXPECT_FALSE(d.unbounded);
  EXPECT_EQ(d.i_tower, Complex(0, 0));
  EXPECT_EQ(d.p_input_w, 0);
  EXPECT_EQ(d.v_tower, e);
  EXPECT_EQ(d.arms[0].voltage, e);
  PartsFlow pf =
      parts_flow({ElementForm::tank, l, c, 0, 0}, f, d.arms[0].current, d.arms[0].voltage);
  long double xl = 2 * kPi * f * 1e6L * l * 1e-6L;
  EXPECT_NEAR(std::abs(pf.i_l), static_cast<double>(2 / xl), 1e-12);
  EXPECT_NEAR(std::abs(pf.i_l + pf.i_c), 0, 1e-9 * std::abs(pf.i_l));

  // A shunt short at the tower takes the source's whole current, E / Zs.
  arms = {{false, shorted}, {true, {{0, 40}}}};
  EXPECT_TRUE(tower_end_impedance(arms, z_input).is_short());
  d = drive_from_tower(arms, z_input, e, z_source);
  EXPECT_EQ(d.v_tower, Complex(0, 0));
  EXPECT_EQ(d.arms[0].current, e / z_source);
  EXPECT_EQ(d.p_input_w, 0);
  // Held at a voltage, it is no finite figure.
  EXPECT_TRUE(drive_from_tower(arms, z_input, e, 0).unbounded);

  // A shunt open and a series short change nothing.
  std::vector<Arm> plain = {{true, {{3, 60}}}, {false, {{1, -90}}}};
  std::vector<Arm> padded = {
      {false, open}, {true, {{3, 60}}}, {true, shorted}, {false, {{1, -90}}}, {false, open}};
  TowerDrive a = drive_from_tower(plain, z_input, e, z_source);
  TowerDrive b = drive_from_tower(padded, z_input, e, z_source);
  EXPECT_NEAR(std::abs(a.v_input - b.v_input), 0, 1e-12);
  EXPECT_EQ(b.arms[0].current, Complex(0, 0));
  EXPECT_NEAR(std::abs(b.arms[2].current - a.arms[0].current), 0, 1e-12);
  EXPECT_EQ(b.arms[2].voltage, Complex(0, 0));
  expect_near_rel(tower_end_impedance(padded, z_input).z,
                  to_l(tower_end_impedance(plain, z_input).z), 1e-12L);

  // A series open further in: the tower sees what stands before it.
  arms = {{false, {{0, 100}}}, {true, open}, {false, {{0, -30}}}};
  expect_near_rel(tower_end_impedance(arms, z_input).z, lcx(0, 100), 1e-12L);
  d = drive_from_tower(arms, z_input, e, z_source);
  EXPECT_EQ(d.p_input_w, 0);
  EXPECT_EQ(d.arms[1].voltage, d.v_tower);
}

// An open series arm and a shorted shunt arm in the middle of a ladder of
// parts, against figures by hand: from the tower, nothing passes the
// middle, so the tower sees only the arm before it and every arm beyond
// carries nothing; from the input, the power goes into what stands between
// the input and the middle and none reaches the tower. The parts walk
// hands a visitor that takes them the open and the short as such.
struct OpenShortSeen {
  int opens = 0, shorts = 0;
  void series(Complex) {}
  void shunt(Complex) {}
  void series_open() { ++opens; }
  void shunt_open() { ++opens; }
  void shunt_short() { ++shorts; }
};

TEST(TwoPart, AnOpenOrAShortMidLadderStopsTheWalkThere) {
  const double f = 1.0, l = 20;
  const double c = static_cast<double>(si_resonant_pf(l, f));
  const lcx e(2, 0), zs(50, 0), z_input(50, 0);
  auto plain = [](bool series, double r, double x) {
    Part p;
    p.series = series;
    p.react = x;
    p.freq_mhz = 1.0;
    p.q = r > 0 ? std::fabs(x) / r : 0;  // |X| / Q = r
    return p;
  };
  auto two = [&](bool series, ElementForm form) {
    Part p;
    p.series = series;
    p.two = {form, l, c, 0, 0};
    p.react = 1;
    p.freq_mhz = f;
    return p;
  };
  const struct Row {
    const char* name;
    std::vector<Part> parts;  // tower side first, as the arms stand
    bool open;                // the middle: an open series arm, else a short shunt
    lcx z_before;             // the arm before the middle (series or shunt)
    lcx z_after_input;        // what the input sees up to the middle
    lcx z_middle_feed;        // the arm carrying the input's power to the middle
  } rows[] = {
      {"a series tank at resonance",
       {plain(false, 20, -60), two(true, ElementForm::tank), plain(false, 30, 40),
        plain(true, 5, 25)},
       true,
       {20, -60},
       lcx(5, 25) + lcx(30, 40),
       {30, 40}},
      {"a shunt branch at resonance",
       {plain(true, 10, 50), two(false, ElementForm::branch), plain(true, 20, -30),
        plain(false, 40, 10)},
       false,
       {10, 50},
       1.0L / (1.0L / lcx(40, 10) + 1.0L / lcx(20, -30)),
       {20, -30}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OpenShortSeen seen;
    walk_from_input(row.parts, f, Reactances::as_parts, seen);
    EXPECT_EQ(seen.opens, row.open ? 1 : 0);
    EXPECT_EQ(seen.shorts, row.open ? 0 : 1);

    std::vector<Arm> arms = arms_at(row.parts, f, Reactances::as_parts);
    // From the tower: E behind zs into the arm before the middle alone.
    ArmImpedance zt = tower_end_impedance(arms, Complex(50, 0));
    ASSERT_FALSE(zt.open);
    expect_near_rel(zt.z, row.z_before, 1e-12L);
    TowerDrive d = drive_from_tower(arms, Complex(50, 0), Complex(2, 0), Complex(50, 0));
    ASSERT_FALSE(d.unbounded);
    const lcx i_t = e / (row.z_before + zs), v_t = i_t * row.z_before;
    expect_near_rel(d.i_tower, i_t, 1e-12L);
    expect_near_rel(d.v_tower, v_t, 1e-12L);
    if (row.open) {
      expect_near_rel(d.arms[0].current, v_t / row.z_before, 1e-12L);
      EXPECT_EQ(d.arms[1].current, Complex(0, 0));
      expect_near_rel(d.arms[1].voltage, v_t, 1e-12L);  // the whole voltage across the open
    } else {
      expect_near_rel(d.arms[0].current, i_t, 1e-12L);
      expect_near_rel(d.arms[1].current, i_t, 1e-12L);  // the short takes it all
      EXPECT_EQ(d.arms[1].voltage, Complex(0, 0));
    }
    for (std::size_t k = 2; k < arms.size(); ++k) {
      SCOPED_TRACE("arm " + std::to_string(k + 1));
      EXPECT_EQ(d.arms[k].current, Complex(0, 0));
      EXPECT_EQ(d.arms[k].voltage, Complex(0, 0));
    }
    EXPECT_EQ(d.v_input, Complex(0, 0));
    EXPECT_EQ(d.p_input_w, 0);

    // From the input, 1 kW: it all goes into the arm feeding the middle, and
    // the tower's load of 50 ohms takes none.
    TowerDrive g = drive_from_input(arms, Complex(50, 0), 1000);
    ASSERT_FALSE(g.unbounded);
    expect_near_rel(g.z_tower.z, row.z_after_input, 1e-12L);
    const long double amps = std::sqrt(1000 / row.z_after_input.real());
    const lcx v_in = amps * row.z_after_input;
    const lcx i_feed = row.open ? lcx(amps) : v_in / row.z_middle_feed;
    const long double lost = std::norm(i_feed) * row.z_middle_feed.real() +
                             (row.open ? amps * amps * 5 : std::norm(v_in / lcx(40, 10)) * 40);
    EXPECT_NEAR(static_cast<double>(lost), 1000, 1e-9);
    EXPECT_NEAR(std::abs(g.arms[2].current), static_cast<double>(std::abs(i_feed)),
                1e-12 * static_cast<double>(amps));
    EXPECT_EQ(std::abs(g.arms[0].current), 0);
    EXPECT_EQ(g.p_input_w, 0);
  }
}

}  // namespace
