// The trap design against the worked example and random traps, each figure
// worked in the test from ω = 2πf in SI units.
#include "design/trap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

namespace {

using namespace vespad;
using vespad::design::design_trap;

constexpr double kPi = std::numbers::pi;

double omega(double f_mhz) {
  return 2 * kPi * f_mhz * 1e6;
}

// The lossless reactance of the offer's elements in series at `f`, each from
// its own L and C, or its reactance scaled as a fixed coil or capacitor.
double series_reactance(const design::TrapOffer& offer, double f) {
  double x = 0;
  for (const design::TrapElement& e : offer.elements) {
    if (e.form == ElementForm::plain) {
      x += e.react > 0 ? e.react * f / e.freq_mhz : e.react * e.freq_mhz / f;
      continue;
    }
    double xl = omega(f) * e.l_uh * 1e-6, xc = -1 / (omega(f) * e.c_pf * 1e-12);
    x += e.form == ElementForm::tank ? xl * xc / (xl + xc) : xl + xc;
  }
  return x;
}

TEST(TrapDesign, WorkedExampleHasItsParts) {
  design::TrapDesign d = design_trap(1.0, 1.12, 20);
  ASSERT_TRUE(d.why_not.empty()) << d.why_not;
  ASSERT_EQ(d.tank.elements.size(), 2U);
  const design::TrapElement& tank = d.tank.elements[0];
  EXPECT_TRUE(tank.series);
  EXPECT_EQ(tank.form, ElementForm::tank);
  EXPECT_EQ(tank.l_uh, 20);
  EXPECT_NEAR(tank.c_pf, 1009.66, 0.005);
  // The series capacitor, plain, cancels +619.62 ohms at 1 MHz: 256.86 pF.
  const design::TrapElement& cancel = d.tank.elements[1];
  EXPECT_TRUE(cancel.series);
  EXPECT_EQ(cancel.form, ElementForm::plain);
  EXPECT_EQ(cancel.freq_mhz, 1.0);
  EXPECT_NEAR(cancel.react, -619.62, 0.005);
  EXPECT_NEAR(1 / (omega(1.0) * -cancel.react) * 1e12, 256.86, 0.005);
  EXPECT_NEAR(series_reactance(d.tank, 1.0), 0, 1e-9);
  EXPECT_EQ(d.tank.x_at_pass, 0);
  // The branch to ground at 1 MHz: -j31.97 ohms.
  ASSERT_EQ(d.branch.elements.size(), 1U);
  EXPECT_FALSE(d.branch.elements[0].series);
  EXPECT_EQ(d.branch.elements[0].form, ElementForm::branch);
  EXPECT_NEAR(d.branch.x_at_pass, -31.97, 0.005);
}

TEST(TrapDesign, RandomTrapsResonateAndCancel) {
  std::mt19937_64 rng(1120);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    double pass = 0.5 * std::pow(20.0, unit(rng));
    double reject = pass * std::pow(3.0, 2 * unit(rng) - 1);
    double coil = std::pow(100.0, unit(rng));
    design::TrapDesign d = design_trap(pass, reject, coil);
    ASSERT_TRUE(d.why_not.empty()) << d.why_not;
    const design::TrapElement& tank = d.tank.elements.at(0);
    // ω² L C = 1 at the reject frequency, for the tank and the branch.
    EXPECT_NEAR(omega(reject) * omega(reject) * coil * 1e-6 * tank.c_pf * 1e-12, 1, 1e-12);
    EXPECT_EQ(d.branch.elements.at(0).c_pf, tank.c_pf);
    // Below its resonance a tank is a coil, above it a capacitor: the other
    // kind cancels it.
    const design::TrapElement& cancel = d.tank.elements.at(1);
    EXPECT_EQ(cancel.react < 0, pass < reject);
    EXPECT_NEAR(series_reactance(d.tank, pass), 0, 1e-9 * std::fabs(cancel.react));
    double xl = omega(pass) * coil * 1e-6, xc = -1 / (omega(pass) * tank.c_pf * 1e-12);
    EXPECT_NEAR(d.branch.x_at_pass, xl + xc, 1e-9 * xl);
  }
}

TEST(TrapDesign, RefusesWhatHasNoTrap) {
  struct Row {
    double pass, reject, coil;
    const char* why;
  };
  for (const Row& r : {Row{1.0, 1.0, 20, "differ"}, Row{1.0, 1.0 + 1e-9, 20, "differ"},
                       Row{0, 1.12, 20, "above 0 MHz"}, Row{1.0, -1, 20, "above 0 MHz"},
                       Row{1.0, NAN, 20, "above 0 MHz"}, Row{1.0, 1.12, 0, "coil"},
                       Row{1.0, 1.12, INFINITY, "coil"}}) {
    SCOPED_TRACE(std::to_string(r.pass) + " " + std::to_string(r.reject) + " " +
                 std::to_string(r.coil));
    design::TrapDesign d = design_trap(r.pass, r.reject, r.coil);
    EXPECT_NE(d.why_not.find(r.why), std::string::npos) << d.why_not;
    EXPECT_TRUE(d.tank.elements.empty());
    EXPECT_TRUE(d.branch.elements.empty());
  }
}

}  // namespace
