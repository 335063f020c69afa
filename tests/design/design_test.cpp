// Designed starting networks, checked by the program's own calculation and by
// plain complex arithmetic.
#include "design/design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "model/calc.h"
#include "model/network.h"

namespace {

using namespace vespad;
using design::Network;
using cplx = std::complex<double>;

constexpr double kZ0 = 50;
constexpr double kFreq = 7.1;

struct Load {
  const char* name;
  double r, x;
};

const Load kLoads[] = {
    {"resistive below Z0", 12.5, 0},
    {"resistive above Z0", 300, 0},
    {"resistive equal to Z0", 50, 0.0001},
    {"inductive", 20, 75},
    {"capacitive", 150, -220},
    {"inductive above Z0", 800, 400},
    {"capacitive below Z0", 3, -40},
    {"smallest R, largest X", 0.01, 10000},
    {"smallest R, most capacitive", 0.01, -10000},
    {"largest R", 10000, 0},
    {"largest R and X", 10000, -10000},
    {"R = Z0 with a reactance", 50, 30},
};

const double kPhases[] = {-170, -135, -90, -45, -10, -0.5, 0.5, 10, 45, 90, 120, 170};

// What a user sees: the network put into the tables at load point 1's
// frequency, and the program's calculation run.
PointResult program_result(const Network& n, const Load& load) {
  reset_model();
  freq[1] = kFreq;
  r[1] = load.r;
  x[1] = load.x;
  line_zo = kZ0;
  elem_no = static_cast<integer>(n.size());
  for (std::size_t k = 0; k < n.size(); ++k) {
    elem_type[k + 1] = n[k].type;
    elem_react[k + 1] = n[k].react;
    elem_freq[k + 1] = kFreq;
  }
  return calc_results()[1];
}

// The same by complex arithmetic: series parts add jX, shunt parts add the
// admittance 1/(jX); each run of one type adds its impedance angle, with a
// minus sign after a series run.
struct Reference {
  cplx z;
  double phase;
};

Reference reference(const Network& n, const Load& load) {
  cplx z(load.r, load.x);
  double phase = 0;
  for (std::size_t k = 0; k < n.size(); ++k) {
    if (n[k].type == ser)
      z += cplx(0, n[k].react);
    else
      z = 1.0 / (1.0 / z + 1.0 / cplx(0, n[k].react));
    if (k + 1 == n.size() || n[k + 1].type != n[k].type)
      phase += (n[k].type == ser ? -1 : 1) * std::arg(z) * 180 / M_PI;
  }
  return {z, phase};
}

void expect_matched(const Network& n, const Load& load) {
  ASSERT_FALSE(n.empty());
  ASSERT_LE(n.size(), 3u);
  for (const design::Part& p : n) {
    EXPECT_TRUE(p.type == ser || p.type == par);
    EXPECT_TRUE(std::isfinite(p.react) && p.react != 0) << p.react;
  }
  PointResult got = program_result(n, load);
  EXPECT_NEAR(got.r_in, kZ0, 1e-9);
  EXPECT_NEAR(got.x_in, 0, 1e-9);
  EXPECT_EQ(swr_cells_text(got.swr, got.del).substr(0, 12), "|     1.00 |");
  // Other arithmetic rounds otherwise: from the extreme loads a designed
  // network cancels most of a large susceptance, which magnifies the
  // rounding of each way of computing to some 1e-8 ohm.
  Reference ref = reference(n, load);
  EXPECT_NEAR(ref.z.real(), kZ0, 1e-7);
  EXPECT_NEAR(ref.z.imag(), 0, 1e-7);
}

TEST(DesignL, EveryOfferMatchesAndTheOffersDiffer) {
  for (const Load& load : kLoads) {
    SCOPED_TRACE(load.name);
    design::Result res = design::design_l(load.r, load.x, kZ0);
    ASSERT_FALSE(res.networks.empty()) << res.why_not;
    EXPECT_TRUE(res.why_not.empty());
    EXPECT_LE(res.networks.size(), 4u);
    for (std::size_t k = 0; k < res.networks.size(); ++k) {
      SCOPED_TRACE("offer " + std::to_string(k + 1));
      expect_matched(res.networks[k], load);
      for (std::size_t m = 0; m < k; ++m) EXPECT_NE(res.networks[m], res.networks[k]);
    }
  }
}

TEST(DesignL, HowManySolutions) {
  struct Case {
    const char* name;
    double r, x;
    std::size_t count;
  };
  const Case cases[] = {
      // Series first needs R <= Z0; shunt first needs R^2 + X^2 >= R Z0.
      {"R below Z0, no X: series first only", 25, 0, 2},
      {"R below Z0 with X: both orders", 25, 40, 4},
      {"R above Z0: shunt first only", 100, 0, 2},
      {"R above Z0 even with X", 100, 200, 2},
      // R = Z0: series first is the one element -jX, offered once.
      {"R equal to Z0 with X", 50, 20, 3},
      // R^2 + X^2 = R Z0: one shunt element alone matches, which is also
      // what series first with Xa = X comes to; offered once.
      {"on the unit conductance circle", 25, 25, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    design::Result res = design::design_l(c.r, c.x, kZ0);
    EXPECT_EQ(res.networks.size(), c.count);
    for (const Network& n : res.networks) expect_matched(n, {c.name, c.r, c.x});
  }
}

TEST(DesignL, AMatchedLoadNeedsNothing) {
  design::Result res = design::design_l(50, 0, 50);
  EXPECT_TRUE(res.networks.empty());
  EXPECT_NE(res.why_not.find("already matches"), std::string::npos) << res.why_not;
}

TEST(DesignTeeAndPi, MatchWithThePhaseAsked) {
  struct Form {
    const char* name;
    design::Result (*make)(double, double, double, double);
    integer first, middle;
  };
  const Form forms[] = {{"tee", design::design_tee, ser, par}, {"pi", design::design_pi, par, ser}};
  for (const Form& form : forms) {
    for (const Load& load : kLoads) {
      for (double phase : kPhases) {
        SCOPED_TRACE(std::string(form.name) + ", " + load.name + ", " + std::to_string(phase));
        design::Result res = form.make(load.r, load.x, kZ0, phase);
        ASSERT_EQ(res.networks.size(), 1u) << res.why_not;
        const Network& n = res.networks[0];
        expect_matched(n, load);
        // The form: first and middle element types as named (the last may be
        // left out when the middle one already ends at Z0).
        ASSERT_GE(n.size(), 2u);
        EXPECT_EQ(n[0].type, form.first);
        EXPECT_EQ(n[1].type, form.middle);
        PointResult got = program_result(n, load);
        EXPECT_NEAR(got.del, phase, 1e-6);
        EXPECT_NEAR(reference(n, load).phase, phase, 1e-6);
      }
    }
  }
}

TEST(DesignTeeAndPi, ElementsLeftOutOnlyWhereThePhaseAllows) {
  // A resistive load whose tee needs no first element: tan(alpha) = 0 when
  // cos(phase) = sqrt(Z0 / R); with R = 200, phase = 60 degrees.
  design::Result tee = design::design_tee(200, 0, kZ0, 60);
  ASSERT_EQ(tee.networks.size(), 1u);
  EXPECT_EQ(tee.networks[0].front().type, par);
  expect_matched(tee.networks[0], {"tee without first", 200, 0});
  EXPECT_NEAR(program_result(tee.networks[0], {"", 200, 0}).del, 60, 1e-9);
  // The same for the pi: no first shunt when tan(alpha) = 0, that is
  // cos(phase) = 1 / sqrt(G Z0); with R = 12.5, phase = 60 degrees.
  design::Result pi = design::design_pi(12.5, 0, kZ0, 60);
  ASSERT_EQ(pi.networks.size(), 1u);
  EXPECT_EQ(pi.networks[0].front().type, ser);
  expect_matched(pi.networks[0], {"pi without first", 12.5, 0});
  EXPECT_NEAR(program_result(pi.networks[0], {"", 12.5, 0}).del, 60, 1e-9);
  // A load with a reactance keeps its first element however small it comes
  // out: without it the load's own angle would be missing from the phase.
  for (double phase : {-60.0, 30.0, 150.0}) {
    SCOPED_TRACE(phase);
    design::Result t = design::design_tee(20, 30, kZ0, phase);
    ASSERT_EQ(t.networks.size(), 1u);
    EXPECT_EQ(t.networks[0].size(), 3u);
  }
}

}  // namespace
