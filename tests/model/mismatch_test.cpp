// The one mismatch type: a figure that cannot be told is the worst, and
// the figures of a plain resistance against first principles.
#include "model/mismatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace vespad;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Mismatch, ANanIsTheWorstAndNeverPasses) {
  struct Row {
    double a, b;
    bool worse;
  } rows[] = {
      {2, 1.5, true},       {1.5, 2, false},     {kNaN, 1e300, true}, {kNaN, HUGE_VAL, true},
      {1e300, kNaN, false}, {kNaN, kNaN, false}, {HUGE_VAL, 3, true}, {2, 2, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.a) + " against " + std::to_string(row.b));
    EXPECT_EQ(worse_vswr(row.a, row.b), row.worse);
  }
  EXPECT_TRUE(std::isinf(limit_ratio(kNaN, 1.5)));
  EXPECT_FALSE(passes(limit_ratio(kNaN, 1.5)));
  EXPECT_FALSE(passes(kNaN));
  EXPECT_TRUE(passes(limit_ratio(1.5, 1.5)));
  EXPECT_FALSE(passes(limit_ratio(1.5000001, 1.5)));
  // |Γ| of what cannot be told is a total reflection, never a NaN a maximum
  // would drop; and its VSWR is infinite.
  EXPECT_EQ(reflection_magnitude(Complex(kNaN, 0), 50), 1.0);
  EXPECT_EQ(reflection_magnitude(Complex(1e308, 1e308), 50), 1.0);
  EXPECT_TRUE(std::isinf(vswr_of_gamma(1)));
  EXPECT_TRUE(std::isinf(vswr_of_gamma(kNaN)));
  EXPECT_EQ(reflection_of(Complex(HUGE_VAL, 0), 50), Complex(1, 0));
}

TEST(Mismatch, APlainResistanceByHand) {
  // R against z0: Γ = (R - z0) / (R + z0), VSWR = max(R, z0) / min(R, z0),
  // return loss -20 log10 |Γ|, mismatch loss -10 log10 (1 - Γ²) with
  // 1 - Γ² = 4 R z0 / (R + z0)² exactly (the difference itself would lose
  // the digits of a large mismatch).
  struct Row {
    double r, z0;
  } rows[] = {{100, 50}, {25, 50}, {600, 50}, {50.5, 50}, {1e-6, 75}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.r) + " ohms on " + std::to_string(row.z0));
    long double g = (static_cast<long double>(row.r) - row.z0) / (row.r + row.z0);
    long double vswr = std::fmax(row.r, row.z0) / std::fmin(row.r, row.z0);
    Mismatch m = mismatch_of(Complex(row.r, 0), row.z0);
    EXPECT_NEAR(m.gamma.real(), static_cast<double>(g), 1e-15);
    EXPECT_EQ(m.gamma.imag(), 0);
    EXPECT_NEAR(m.vswr, static_cast<double>(vswr), 1e-13 * static_cast<double>(vswr));
    EXPECT_NEAR(m.return_loss_db, static_cast<double>(-20 * std::log10(std::fabs(g))), 1e-10);
    long double sum = static_cast<long double>(row.r) + row.z0;
    EXPECT_NEAR(m.mismatch_loss_db,
                static_cast<double>(-10 * std::log10(4.0L * row.r * row.z0 / (sum * sum))), 1e-10);
    // (1 + |Γ|) / (1 - |Γ|) keeps its digits where |Γ| is not near 1.
    if (vswr < 100) {
      EXPECT_NEAR(vswr_of_gamma(std::abs(m.gamma)), m.vswr, 1e-12 * m.vswr);
    }
  }
}

TEST(Mismatch, OnePi) {
  EXPECT_EQ(kPi, 4 * std::atan(1.0));
  EXPECT_EQ(kDegreesPerRadian * kPi, 180.0);
}

}  // namespace
