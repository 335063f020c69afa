// The evaluation core against an independent walk (ABCD matrices in long
// double), and the reflection figures against exact references.
#include "model/ladder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "support/abcd.h"

namespace {

using namespace vespad;

std::vector<test::RefPart> reference_parts(const std::vector<Part>& parts, double f) {
  std::vector<test::RefPart> out;
  for (const Part& p : parts) {
    double x = reactance_at(p, f, Reactances::as_parts);
    out.push_back({p.series, x, p.q > 0 ? std::fabs(x) / p.q : 0.0});
  }
  return out;
}

// A 50 to 50 ohm tee of phase shift `degrees`: series arms R tan(β/2), the
// shunt arm -R / sin β.
std::vector<Part> tee(double degrees, double q_coil, double q_cap) {
  double b = degrees * M_PI / 180;
  double arm = 50 * std::tan(b / 2), shunt = -50 / std::sin(b);
  return {{true, arm, 1.0, q_coil}, {false, shunt, 1.0, q_cap}, {true, arm, 1.0, q_coil}};
}

TEST(Ladder, LossyTeeOfNinetyDegreesLosesAboutOnePercent) {
  // Q 200 coils and Q 2000 capacitor at 1 kW, 50 to 50 ohms: in each coil
  // 20 A² (4.472 A) through 0.25 ohm is 5 W; across the shunt 316 V drives
  // 6.32 A through 0.025 ohm, 1 W. 11 W of 1000 is 98.90 %, and a little
  // less loss than that, since the losses themselves draw on the power.
  Flow f = flow(tee(90, 200, 2000), 50.0, 1.0, Reactances::as_parts, 1000);
  EXPECT_NEAR(f.efficiency_pct(), 98.91, 0.005);
  EXPECT_NEAR(f.parts[0].loss_w, 5.0, 0.1);
  EXPECT_NEAR(f.parts[1].loss_w, 1.0, 0.05);
  EXPECT_NEAR(f.parts[2].loss_w, 5.0, 0.1);
  EXPECT_NEAR(f.p_in_w, 1000, 1e-9);
  Flow wider = flow(tee(135, 200, 2000), 50.0, 1.0, Reactances::as_parts, 1000);
  EXPECT_LT(wider.efficiency_pct(), f.efficiency_pct() - 0.5);
}

TEST(Ladder, AgreesWithAnIndependentWalkOverRandomLossyNetworks) {
  std::mt19937 gen(20261230);
  std::uniform_real_distribution<double> react(-3000, 3000), ohms(0.5, 2000), q(5, 5000),
      mhz(0.5, 30);
  std::uniform_int_distribution<int> count(0, 6), kind(0, 1);
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Part> parts;
    int n = count(gen);
    for (int k = 0; k < n; ++k) {
      double x = react(gen);
      if (std::fabs(x) < 1) x = 1;
      parts.push_back({kind(gen) == 0, x, mhz(gen), kind(gen) ? q(gen) : 0.0});
    }
    Complex z_load(ohms(gen), react(gen) / 3);
    double f = mhz(gen), power = 1000 * ohms(gen);
    Flow got = flow(parts, z_load, f, Reactances::as_parts, power);
    test::RefFlow want = test::abcd_flow(reference_parts(parts, f), z_load, power);
    auto near = [](Complex a, test::lcplx b) {
      return std::abs(test::lcplx(a.real(), a.imag()) - b) <= 1e-9L * (std::abs(b) + 1e-9L);
    };
    EXPECT_TRUE(near(got.nodes.back(), want.z_in));
    EXPECT_TRUE(near(got.i_load, want.i_load));
    EXPECT_TRUE(near(got.v_load, want.v_load));
    for (int k = 0; k < n; ++k) {
      EXPECT_TRUE(near(got.parts[k].current, want.part_current[k])) << "part " << k;
      EXPECT_NEAR(got.parts[k].loss_w, static_cast<double>(want.part_loss_w[k]), 1e-9 * power);
    }
    // The power balance: into the input = into the load + every part's loss.
    EXPECT_NEAR(got.p_in_w, got.p_load_w + got.loss_w, 1e-9 * power);
    EXPECT_NEAR(got.current_phase_deg(),
                static_cast<double>(std::arg(want.i_load / want.i_in) * 180 / M_PIl), 1e-7);
    EXPECT_NEAR(got.voltage_phase_deg(),
                static_cast<double>(std::arg(want.v_load / want.v_in) * 180 / M_PIl), 1e-7);
  }
}

// A phase that no part turns is exactly 0, not a rounding of either sign:
// behind parallel parts alone the load's voltage is the input's, behind
// series parts alone its current. With losses as without.
TEST(Ladder, PhaseThatNoPartTurnsIsExactlyZero) {
  struct Row {
    const char* name;
    std::vector<Part> parts;
    Complex load;
    bool voltage_unturned;  // else the current
  };
  const Row rows[] = {
      {"two parallel", {{false, -100, 1, 0}, {false, 300, 1, 0}}, {50, 10}, true},
      {"three parallel, lossy",
       {{false, -100, 1, 1000}, {false, 300, 1, 100}, {false, -75, 1, 1000}},
       {30, -40},
       true},
      {"parallel at another frequency", {{false, 17.3, 2.5, 0}}, {2000, 900}, true},
      {"two series", {{true, 40, 1, 0}, {true, -120, 1, 0}}, {50, 10}, false},
      {"series, lossy", {{true, 40, 1, 200}}, {22, -35}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (double f : {1.0, 1.37, 7.0}) {
      Flow got = flow(row.parts, row.load, f, Reactances::as_parts, 1000);
      const double unturned =
          row.voltage_unturned ? got.voltage_phase_deg() : got.current_phase_deg();
      const double turned =
          row.voltage_unturned ? got.current_phase_deg() : got.voltage_phase_deg();
      EXPECT_EQ(unturned, 0.0) << f << " MHz";
      EXPECT_FALSE(std::signbit(unturned)) << f << " MHz";
      EXPECT_GT(std::fabs(turned), 1e-3) << "the other one turns";
    }
  }
}

TEST(Reflection, VswrAndMismatchLossKeepTheirDigitsAtAnyMismatch) {
  // References from the definition in long double: |Γ|² = |z - z0|² /
  // |z + z0|², and 1 - |Γ|² = 4 R z0 / |z + z0|² as an exact identity of the
  // squares, which keeps 1 - |Γ| from cancelling.
  struct Case {
    double r, x, z0;
  };
  const Case cases[] = {
      {50, 0, 50},         {100, 0, 50},    {1e-2, 0, 1000},  {0.924, 8.878, 600},
      {1e-2, 9.9e3, 1000}, {1e-2, -1e4, 1}, {1e4, 1e4, 0.01}, {50, -0.001, 50},
      {1e-300, 1, 50},     {5e-14, 1, 1},   {1e3, 1e3, 1e3},  {0.01, 3e3, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.x) + " on " + std::to_string(c.z0));
    long double r = c.r, x = c.x, z0 = c.z0;
    long double sum2 = (r + z0) * (r + z0) + x * x, diff2 = (r - z0) * (r - z0) + x * x;
    long double g = std::sqrt(diff2 / sum2);
    long double one_minus_g2 = 4 * r * z0 / sum2;
    long double one_minus_g = one_minus_g2 / (1 + g);
    long double vswr = (1 + g) / one_minus_g;
    long double mismatch = -10 * std::log10(one_minus_g2);
    EXPECT_NEAR(vswr_of({c.r, c.x}, c.z0), static_cast<double>(vswr),
                1e-12 * static_cast<double>(vswr));
    EXPECT_NEAR(mismatch_loss_db_of({c.r, c.x}, c.z0), static_cast<double>(mismatch),
                1e-12 * (1 + static_cast<double>(mismatch)));
    EXPECT_GE(vswr_of({c.r, c.x}, c.z0), 1.0);
  }
  // A resistive z: VSWR is the ratio itself, exactly as far as a double goes.
  EXPECT_DOUBLE_EQ(vswr_of({1e-13, 0}, 1), 1e13);
  EXPECT_DOUBLE_EQ(vswr_of({600, 0}, 50), 12);
  EXPECT_TRUE(std::isinf(vswr_of({0, 10}, 50)));
  EXPECT_TRUE(std::isinf(vswr_of({INFINITY, 0}, 50)));
}

TEST(Line, ThroughALosslessLineTheImpedanceTurnsAboutTheCentre) {
  Complex z(30, -20);
  // A matched line of 45°: Γ turns by -90° and keeps its size.
  Complex g = reflection_of(z, 50), g45 = reflection_of(through_line(z, 50, 45), 50);
  EXPECT_NEAR(std::abs(g45), std::abs(g), 1e-12);
  EXPECT_NEAR(std::arg(g45 / g), -M_PI / 2, 1e-12);
  // A quarter wave inverts: zc² / z, with no tangent to blow up.
  Complex q = through_line(z, 75, 90);
  EXPECT_NEAR(std::abs(q - 75.0 * 75.0 / z), 0, 1e-9);
  // Half a wave gives the load back.
  EXPECT_NEAR(std::abs(through_line(z, 75, 180) - z), 0, 1e-9);
}

}  // namespace

namespace {

// The impedance at port 2 with z_source at port 1, from a chain of ABCD
// matrices in long double (port 1 first): (D zs + B) / (C zs + A).
test::lcplx from_port_two(const std::vector<Part>& parts, double f, test::lcplx zs, double zc,
                          double degrees) {
  using M = std::array<test::lcplx, 4>;  // A B C D
  auto mul = [](const M& m, const M& n) {
    return M{m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3], m[2] * n[0] + m[3] * n[2],
             m[2] * n[1] + m[3] * n[3]};
  };
  M m{1, 0, 0, 1};
  if (zc > 0) {
    long double t = degrees * std::numbers::pi_v<long double> / 180;
    m = {std::cos(t), test::lcplx(0, zc * std::sin(t)), test::lcplx(0, std::sin(t) / zc),
         std::cos(t)};
  }
  std::vector<test::RefPart> ref = reference_parts(parts, f);
  for (std::size_t k = ref.size(); k-- > 0;) {
    test::lcplx z(ref[k].r, ref[k].x);
    m = mul(m, ref[k].series ? M{1, z, 0, 1} : M{1, 0, 1.0L / z, 1});
  }
  return (m[3] * zs + m[1]) / (m[2] * zs + m[0]);
}

}  // namespace

TEST(TwoPort, TheImpedanceFromTheLoadsSideAgreesWithChainMatrices) {
  std::mt19937 gen(20270105);
  std::uniform_real_distribution<double> react(-3000, 3000), ohms(1, 1000), q(5, 5000),
      mhz(0.5, 30), degrees(0, 360);
  std::uniform_int_distribution<int> count(0, 6), kind(0, 1);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Part> parts;
    for (int k = count(gen); k > 0; --k) {
      double x = react(gen);
      parts.push_back({kind(gen) == 0, std::fabs(x) < 1 ? 1 : x, mhz(gen), kind(gen) ? q(gen) : 0});
    }
    Complex zs(ohms(gen), react(gen) / 3);
    double f = mhz(gen), zc = kind(gen) ? ohms(gen) : 0, deg = degrees(gen);
    Complex got = output_impedance(parts, zs, f, Reactances::as_parts, {zc, deg});
    test::lcplx want = from_port_two(parts, f, {zs.real(), zs.imag()}, zc, deg);
    EXPECT_LE(std::abs(test::lcplx(got.real(), got.imag()) - want), 1e-9L * std::abs(want));
  }
  // With no parts and no line: the source itself.
  EXPECT_EQ(output_impedance({}, Complex(7, 3), 1, Reactances::as_parts), Complex(7, 3));
}
