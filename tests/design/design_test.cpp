// Designed starting networks, checked by the program's own calculation and by
// plain complex arithmetic.
#include "design/design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "model/calc.h"
#include "model/model.h"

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

// What a user sees: the network taken into a model at load point 1's
// frequency, and the program's calculation run.
PointResult program_result(const Network& n, const Load& load) {
  Model m;
  m.loads[0] = {kFreq, load.r, load.x};
  m.z0 = kZ0;
  m.elem_count = static_cast<int>(n.size());
  for (std::size_t k = 0; k < n.size(); ++k)
    m.elements[k] = {n[k].type, n[k].react, kFreq, 0, false};
  return calc_results(m)[1];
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

// The current and voltage phases by Kirchhoff's laws: a load current of 1,
// the load voltage Z_load; a series part adds j X I to the voltage, a shunt
// part adds V / (j X) to the current. Load over input, in degrees.
struct Ratios {
  double current, voltage;
};

Ratios ratios(const Network& n, const Load& load) {
  cplx i_load = 1, v_load(load.r, load.x);
  cplx i = i_load, v = v_load;
  for (const design::Part& p : n) {
    if (p.type == ser)
      v += cplx(0, p.react) * i;
    else
      i += v / cplx(0, p.react);
  }
  return {std::arg(i_load / i) * 180 / M_PI, std::arg(v_load / v) * 180 / M_PI};
}

// No arm is an ideal short or open in disguise: each moves the impedance
// where it stands by more than a part in a million of its resistance
// (series) or the admittance by that of its conductance (shunt).
void expect_no_degenerate_arm(const Network& n, const Load& load) {
  cplx z(load.r, load.x);
  for (std::size_t k = 0; k < n.size(); ++k) {
    SCOPED_TRACE("arm " + std::to_string(k + 1) + ": " + std::to_string(n[k].react));
    if (n[k].type == ser) {
      EXPECT_GT(std::fabs(n[k].react), 1e-6 * z.real());
      z += cplx(0, n[k].react);
    } else {
      cplx y = 1.0 / z;
      EXPECT_GT(1 / std::fabs(n[k].react), 1e-6 * y.real());
      z = 1.0 / (y + 1.0 / cplx(0, n[k].react));
    }
  }
}

// Two networks are the same when their arms are of the same types with
// reactances alike to a part in a million.
bool same_network(const Network& a, const Network& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].type != b[k].type || std::fabs(a[k].react - b[k].react) > 1e-6 * std::fabs(a[k].react))
      return false;
  return true;
}

void expect_matched(const Network& n, const Load& load) {
  ASSERT_FALSE(n.empty());
  ASSERT_LE(n.size(), 3u);
  expect_no_degenerate_arm(n, load);
  for (const design::Part& p : n) {
    EXPECT_TRUE(p.type == ser || p.type == par);
    EXPECT_TRUE(std::isfinite(p.react) && p.react != 0) << p.react;
  }
  PointResult got = program_result(n, load);
  EXPECT_NEAR(got.r_in, kZ0, 1e-9);
  EXPECT_NEAR(got.x_in, 0, 1e-9);
  EXPECT_LT(got.swr, 1.005) << "the VSWR cell shows 1.00";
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
      for (std::size_t m = 0; m < k; ++m)
        EXPECT_FALSE(same_network(res.networks[m], res.networks[k])) << "same as offer " << m + 1;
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
      // R = Z0: series first is the one element -jX, offered once; so is
      // the shunt first whose shunt would be open.
      {"R equal to Z0 with X", 50, 20, 2},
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

// The loads where an arm is an ideal short or open for some form: R = Z0,
// G = 1/Z0 (R^2 + X^2 = R Z0), and a high Q.
const Load kDegenerateLoads[] = {
    {"R = Z0, inductive", 50, 1},
    {"R = Z0, capacitive", 50, -50},
    {"R = Z0, high Q", 50, 5000},
    {"G = 1/Z0, 25 + j25", 25, 25},
    {"G = 1/Z0, 10 + j20", 10, 20},
    {"G = 1/Z0, 40 - j20", 40, -20},
    {"G = 1/Z0, 1 + j7", 1, 7},
    {"high Q, 0.01 + j10000", 0.01, 10000},
    {"high Q, 0.01 - j5000", 0.01, -5000},
    {"high Q, 1 + j3000", 1, 3000},
    {"resistive, 25", 25, 0},
    {"resistive, 12.5 + j25", 12.5, 25},
};

TEST(DesignL, NoArmIsAShortOrAnOpenAndNoOfferRepeats) {
  for (const Load& load : kDegenerateLoads) {
    SCOPED_TRACE(load.name);
    design::Result res = design::design_l(load.r, load.x, kZ0);
    ASSERT_FALSE(res.networks.empty()) << res.why_not;
    for (std::size_t k = 0; k < res.networks.size(); ++k) {
      SCOPED_TRACE("offer " + std::to_string(k + 1));
      expect_matched(res.networks[k], load);
      for (std::size_t m = 0; m < k; ++m)
        EXPECT_FALSE(same_network(res.networks[m], res.networks[k])) << "same as offer " << m + 1;
    }
  }
  // 75 + j1 on 75: the one series arm -j1, and the shunt-first L of the
  // other sign; the shunt first of this sign is open, so it is the one
  // series arm again, not offered twice.
  design::Result res = design::design_l(75, 1, 75);
  ASSERT_EQ(res.networks.size(), 2u);
  EXPECT_EQ(res.networks[0], (Network{{ser, -1}}));
  ASSERT_EQ(res.networks[1].size(), 2u);
  EXPECT_EQ(res.networks[1][0].type, par);
  // The load's susceptance -1/5626 brought to +1/5626: 1/X = -2/5626.
  EXPECT_NEAR(res.networks[1][0].react, -2813, 1e-9);
  EXPECT_EQ(res.networks[1][1].type, ser);
}

const double kDegeneratePhases[] = {
    -170, -135, -126.86989764584402, -90, -60, -45, -10, -0.5, 0.5, 10, 45,
    60,   90,   126.86989764584402,  170};

struct Form {
  const char* name;
  ElementType first, middle;
  design::PhaseKind kind;
};
const Form kForms[] = {{"tee", ser, par, design::PhaseKind::classic},
                       {"pi", par, ser, design::PhaseKind::classic},
                       {"pi for the current phase", par, ser, design::PhaseKind::current}};

design::Result make(const Form& form, const Load& load, double phase) {
  return form.first == ser ? design::design_tee(load.r, load.x, kZ0, phase)
                           : design::design_pi(load.r, load.x, kZ0, phase, form.kind);
}

double wrapped(double degrees) {
  return std::remainder(degrees, 360.0);
}

// One designed tee or pi: it matches, its arms are real, its form is the one
// asked (an arm left out only at either end), and it gives the phase asked.
// The tee's classic phase is its current phase and the pi's its voltage
// phase, whatever arm was left out; the classic column shows the phase asked
// while the first arm is there.
void expect_tee_or_pi(const Form& form, const Load& load, double phase) {
  design::Result res = make(form, load, phase);
  ASSERT_EQ(res.networks.size(), 1u) << res.why_not;
  const Network& n = res.networks[0];
  expect_matched(n, load);
  std::size_t mid = n[0].type == form.first ? 1 : 0;
  ASSERT_LT(mid, n.size());
  EXPECT_EQ(n[mid].type, form.middle);
  for (std::size_t k = 1; k < n.size(); ++k) EXPECT_NE(n[k].type, n[k - 1].type);
  Ratios got = ratios(n, load);
  double load_angle = std::atan2(load.x, load.r) * 180 / M_PI;
  double physical = form.first == ser ? got.current : got.voltage;
  double classic = form.kind == design::PhaseKind::current ? phase + load_angle : phase;
  if (form.kind == design::PhaseKind::current) {
    EXPECT_NEAR(wrapped(got.current - phase), 0, 1e-6);
  }
  EXPECT_NEAR(wrapped(physical - classic), 0, 1e-6);
  if (mid == 1) {
    EXPECT_NEAR(program_result(n, load).del, classic, 1e-6);
    EXPECT_NEAR(reference(n, load).phase, classic, 1e-6);
  }
  design::Phases phases = design::network_phases(load.r, load.x, n);
  EXPECT_NEAR(phases.current, got.current, 1e-9);
  EXPECT_NEAR(phases.voltage, got.voltage, 1e-9);
}

TEST(DesignTeeAndPi, MatchWithThePhaseAsked) {
  for (const Form& form : kForms)
    for (const auto& loads :
         {std::vector<Load>(std::begin(kLoads), std::end(kLoads)),
          std::vector<Load>(std::begin(kDegenerateLoads), std::end(kDegenerateLoads))})
      for (const Load& load : loads)
        for (double phase : kDegeneratePhases) {
          SCOPED_TRACE(std::string(form.name) + ", " + load.name + ", " + std::to_string(phase));
          // A current phase is asked in its own range: the classic one moved
          // by minus the load's angle.
          double shift = form.kind == design::PhaseKind::current
                             ? -std::atan2(load.x, load.r) * 180 / M_PI
                             : 0;
          design::PhaseRange range = design::pi_phase_range(load.r, load.x, form.kind);
          EXPECT_NEAR(range.low, shift - 170, 1e-9);
          EXPECT_NEAR(range.high, shift + 170, 1e-9);
          EXPECT_NEAR(range.refused, shift, 1e-9);
          double asked = phase + shift;
          expect_tee_or_pi(form, load, asked);
        }
}

TEST(DesignTeeAndPi, AnArmThatIsAShortOrAnOpenIsLeftOut) {
  struct Case {
    const char* name;
    bool tee;
    Load load;
    double phase;
    std::vector<ElementType> types;
  };
  const Case cases[] = {
      // tan(alpha) = 0 when cos(phase) = sqrt(Z0 / R): no first series arm.
      {"tee, 200 ohms, 60 degrees", true, {"", 200, 0}, 60, {par, ser}},
      {"tee, 200 ohms, -60 degrees", true, {"", 200, 0}, -60, {par, ser}},
      // R tan(alpha) = X: the first arm would be -7e-15 ohms.
      {"tee, 12.5 + j25, -90", true, {"", 12.5, 25}, -90, {par, ser}},
      // At R = Z0 cos^2(phase) the shunt already ends at Z0: no last arm.
      {"tee, 25 ohms, 45 degrees", true, {"", 25, 0}, 45, {ser, par}},
      // cos(phase) = 1 / sqrt(G Z0): no first shunt.
      {"pi, 12.5 ohms, 60 degrees", false, {"", 12.5, 0}, 60, {ser, par}},
      // G = 1/Z0 and phase = twice the load's angle: the first shunt open.
      {"pi, 25 + j25, 90", false, {"", 25, 25}, 90, {ser, par}},
      {"pi, 10 + j20", false, {"", 10, 20}, 126.86989764584402, {ser, par}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    design::Result res = c.tee ? design::design_tee(c.load.r, c.load.x, kZ0, c.phase)
                               : design::design_pi(c.load.r, c.load.x, kZ0, c.phase);
    ASSERT_EQ(res.networks.size(), 1u) << res.why_not;
    std::vector<ElementType> types;
    for (const design::Part& p : res.networks[0]) types.push_back(p.type);
    EXPECT_EQ(types, c.types);
    expect_matched(res.networks[0], c.load);
  }
}

// The phase the pi gives on a reactive tower: at -90 degrees on 22 - j35 the
// tower current lags the input current by 32.15 degrees, not 90; designed for
// a current phase of -90 it does lag by 90.
TEST(DesignTeeAndPi, ThePiForTheCurrentPhase) {
  const Load tower{"22 - j35", 22, -35};
  design::Result classic = design::design_pi(22, -35, kZ0, -90);
  ASSERT_EQ(classic.networks.size(), 1u);
  EXPECT_NEAR(ratios(classic.networks[0], tower).current, -32.15, 0.005);
  EXPECT_NEAR(ratios(classic.networks[0], tower).voltage, -90, 1e-9);

  design::Result current = design::design_pi(22, -35, kZ0, -90, design::PhaseKind::current);
  ASSERT_EQ(current.networks.size(), 1u);
  expect_matched(current.networks[0], tower);
  EXPECT_NEAR(ratios(current.networks[0], tower).current, -90, 1e-9);
  EXPECT_NEAR(program_result(current.networks[0], tower).del, -147.85, 0.005);

  // Its range: -170 to 170 moved by the load's angle, -57.85 degrees.
  design::PhaseRange range = design::pi_phase_range(22, -35, design::PhaseKind::current);
  EXPECT_NEAR(range.low, -112.15, 0.005);
  EXPECT_NEAR(range.high, 227.85, 0.005);
  EXPECT_NEAR(range.refused, 57.85, 0.005);
}

}  // namespace
