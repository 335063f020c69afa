// Reactances that follow frequency: the calculation at each load point with
// every element's reactance as a fixed coil or capacitor would have it there,
// against the classic calculation with the reactances as entered.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "model/calc.h"
#include "model/model.h"

namespace {

using namespace vespad;
using cplx = std::complex<double>;

struct Element {
  ElementType type;
  double react;  // ohms at freq
  double freq;   // MHz
};

struct LoadPoint {
  double freq, r, x;
};

Model tables(const std::vector<Element>& network, const std::vector<LoadPoint>& loads) {
  Model m;
  m.elem_count = static_cast<int>(network.size());
  for (std::size_t k = 0; k < network.size(); ++k)
    m.elements[k] = {network[k].type, network[k].react, network[k].freq, 0, false};
  for (std::size_t p = 0; p < loads.size(); ++p)
    m.loads[p] = {loads[p].freq, loads[p].r, loads[p].x};
  m.z0 = 50;
  return m;
}

// The reference: each element turned into its inductance or capacitance at
// its own frequency, that part's reactance taken at the load point's
// frequency (when following), and the ladder solved in complex numbers.
struct Reference {
  cplx z;
  double phase, swr;
};

Reference reference(const std::vector<Element>& network, const LoadPoint& load, bool follow) {
  const double two_pi = 2 * M_PI;
  cplx z(load.r, load.x);
  double phase = 0;
  for (std::size_t k = 0; k < network.size(); ++k) {
    const Element& e = network[k];
    double react = e.react;
    if (follow) {
      if (e.react > 0) {
        double henries = e.react / (two_pi * e.freq * 1e6);
        react = two_pi * load.freq * 1e6 * henries;
      } else {
        double farads = 1 / (two_pi * e.freq * 1e6 * -e.react);
        react = -1 / (two_pi * load.freq * 1e6 * farads);
      }
    }
    if (e.type == ser)
      z += cplx(0, react);
    else
      z = 1.0 / (1.0 / z + 1.0 / cplx(0, react));
    if (k + 1 == network.size() || network[k + 1].type != e.type)
      phase += (e.type == ser ? -1 : 1) * std::arg(z) * 180 / M_PI;
  }
  // The program adds 0.00001 ohm to R and to X before it takes the VSWR.
  cplx zn = (z + cplx(1e-5, 1e-5)) / 50.0;
  double gamma = std::abs((zn - 1.0) / (zn + 1.0));
  return {z, phase, (1 + gamma) / (1 - gamma)};
}

// Three load points spread over a band, each a different load.
const std::vector<LoadPoint> kBand = {{6.9, 35, -12}, {7.1, 42, 5}, {7.4, 55, 28}};

struct NetworkCase {
  const char* name;
  std::vector<Element> network;
  std::vector<LoadPoint> loads;
};

const std::vector<NetworkCase> kNetworks = {
    {"no elements", {}, kBand},
    {"one series coil", {{ser, 120, 7.1}}, kBand},
    {"one shunt capacitor", {{par, -80, 7.1}}, kBand},
    {"L: series coil, shunt capacitor", {{ser, 35, 7.1}, {par, -60, 7.1}}, kBand},
    {"tee with elements given at other frequencies",
     {{ser, -200, 3.5}, {par, 150, 14}, {ser, 90, 7}},
     kBand},
    {"pi", {{par, -75, 7.1}, {ser, 110, 7.1}, {par, -40, 7.1}}, kBand},
    {"two runs of two", {{ser, 30, 5}, {ser, -50, 9}, {par, 70, 7}, {par, -300, 2}}, kBand},
    {"six elements over a wide band",
     {{ser, 10, 1},
      {par, -500, 30},
      {ser, -25, 0.5},
      {par, 800, 500},
      {ser, 60, 100},
      {par, -90, 7}},
     {{0.5, 10, 0}, {50, 300, -400}, {500, 5000, 2000}}},
    {"empty middle load point", {{ser, 45, 7}, {par, -90, 7}}, {{6, 50, 0}, {0, 0, 0}, {8, 50, 0}}},
};

TEST(FollowFrequency, BothModesAgreeWithComplexArithmetic) {
  for (bool follow : {false, true}) {
    for (const NetworkCase& c : kNetworks) {
      Model m = tables(c.network, c.loads);
      m.follow_frequency = follow;
      std::array<PointResult, 4> got = calc_results(m);
      for (std::size_t p = 0; p < c.loads.size(); ++p) {
        SCOPED_TRACE(std::string(c.name) + (follow ? ", following" : ", as entered") +
                     ", load point " + std::to_string(p + 1));
        if (c.loads[p].freq == 0) {
          EXPECT_FALSE(got[p + 1].computed);
          continue;
        }
        Reference ref = reference(c.network, c.loads[p], follow);
        const PointResult& res = got[p + 1];
        ASSERT_TRUE(res.computed && res.has_swr);
        double scale = 1e-9 * (1 + std::abs(ref.z));
        EXPECT_NEAR(res.r_in, ref.z.real(), scale);
        EXPECT_NEAR(res.x_in, ref.z.imag(), scale);
        EXPECT_NEAR(res.del, ref.phase, 1e-9);
        EXPECT_NEAR(res.swr, ref.swr, 1e-9 * ref.swr);
      }
    }
  }
}

TEST(FollowFrequency, ModesDifferOnlyAwayFromTheElementsFrequency) {
  // A series coil of 100 ohms at 7 MHz: at 14 MHz it is 200 ohms when
  // following, 100 as entered; a capacitor of -100 ohms there is -50.
  Model m = tables({{ser, 100, 7}}, {{14, 50, 0}});
  m.follow_frequency = true;
  EXPECT_DOUBLE_EQ(calc_results(m)[1].x_in, 200);
  m.follow_frequency = false;
  EXPECT_DOUBLE_EQ(calc_results(m)[1].x_in, 100);
  m = tables({{ser, -100, 7}}, {{14, 50, 0}});
  m.follow_frequency = true;
  EXPECT_DOUBLE_EQ(calc_results(m)[1].x_in, -50);
  m.follow_frequency = false;
  EXPECT_DOUBLE_EQ(calc_results(m)[1].x_in, -100);
}

TEST(FollowFrequency, AtTheElementsOwnFrequencyBothModesAreIdentical) {
  // Every element and every load point at one frequency: not close, equal,
  // down to the last bit of every result.
  for (const NetworkCase& c : kNetworks) {
    SCOPED_TRACE(c.name);
    std::vector<Element> network = c.network;
    for (Element& e : network) e.freq = 7.3;
    std::vector<LoadPoint> loads = c.loads;
    for (LoadPoint& l : loads)
      if (l.freq != 0) l.freq = 7.3;
    Model m = tables(network, loads);
    m.follow_frequency = false;
    std::array<PointResult, 4> classic = calc_results(m);
    m.follow_frequency = true;
    std::array<PointResult, 4> following = calc_results(m);
    for (int p = 1; p <= 3; ++p) {
      SCOPED_TRACE(p);
      EXPECT_EQ(classic[p].computed, following[p].computed);
      EXPECT_EQ(classic[p].r_in, following[p].r_in);
      EXPECT_EQ(classic[p].x_in, following[p].x_in);
      EXPECT_EQ(classic[p].del, following[p].del);
      EXPECT_EQ(classic[p].swr, following[p].swr);
    }
  }
}

}  // namespace
