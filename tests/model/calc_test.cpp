// The calculation: input impedance, phase shift and VSWR of the ladder
// network for every load point, against the same network computed the
// obvious way.
#include "model/calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "model/model.h"
#include "support/ladder_tables.h"

namespace {

using namespace vespad;

using test::Element;
using test::set_load;
using test::set_network;

// The same network computed the obvious way: series elements add jX, parallel
// elements add admittances; the phase is summed per run of one type.
struct Reference {
  double r_in, x_in, del, swr;
};

Reference reference(std::complex<double> z, const std::vector<Element>& network, double z0) {
  double del_sum = 0;
  for (std::size_t k = 0; k < network.size(); ++k) {
    const Element& e = network[k];
    if (e.type == ser)
      z += std::complex<double>(0, e.react);
    else
      z = 1.0 / (1.0 / z + 1.0 / std::complex<double>(0, e.react));
    bool run_ends = k + 1 == network.size() || network[k + 1].type != e.type;
    if (run_ends) del_sum += (e.type == ser ? -1 : 1) * std::arg(z) * 180 / M_PI;
  }
  std::complex<double> zn = (z + std::complex<double>(1e-5, 1e-5)) / z0;
  double gamma = std::abs((zn - 1.0) / (zn + 1.0));
  return {z.real(), z.imag(), del_sum, (1 + gamma) / (1 - gamma)};
}

TEST(CalcResults, AgreesWithComplexArithmeticOnRandomNetworks) {
  std::mt19937 rng(20261230);
  std::uniform_int_distribution<int> count(0, 6), type(1, 2);
  std::uniform_real_distribution<double> mag(std::log(1.0), std::log(5000.0));
  std::uniform_real_distribution<double> load_r(std::log(0.5), std::log(5000.0));
  std::uniform_real_distribution<double> load_x(-3000, 3000);
  auto reactance = [&] {
    double v = std::exp(mag(rng));
    return rng() % 2 ? v : -v;
  };
  int compared = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    Model m;
    std::vector<Element> network;
    for (int k = count(rng); k > 0; --k)
      network.push_back({static_cast<ElementType>(type(rng)), reactance()});
    set_network(m, network);
    // Leftovers above the last element must not matter.
    for (std::size_t k = network.size(); k < kMaxElements; ++k)
      m.elements[k] = {static_cast<ElementType>(type(rng)), reactance(), 1, 0, false};
    m.z0 = 50;
    std::complex<double> loads[4];
    for (int p = 1; p <= 3; ++p) {
      loads[p] = {std::exp(load_r(rng)), load_x(rng)};
      set_load(m, p, 1 + p, loads[p].real(), loads[p].imag());
    }
    auto results = calc_results(m);
    for (int p = 1; p <= 3; ++p) {
      SCOPED_TRACE("trial " + std::to_string(trial) + " point " + std::to_string(p));
      Reference ref = reference(loads[p], network, m.z0);
      const PointResult& got = results[p];
      ASSERT_TRUE(got.computed && got.has_swr);
      // Within the two decimals shown, relative for large values.
      auto close = [](double a, double b) {
        return std::fabs(a - b) <= 0.005 + 1e-9 * std::fabs(b);
      };
      EXPECT_TRUE(close(got.r_in, ref.r_in)) << got.r_in << " vs " << ref.r_in;
      EXPECT_TRUE(close(got.x_in, ref.x_in)) << got.x_in << " vs " << ref.x_in;
      EXPECT_TRUE(close(got.del, ref.del)) << got.del << " vs " << ref.del;
      if (ref.swr < 1e4) {
        EXPECT_TRUE(close(got.swr, ref.swr)) << got.swr << " vs " << ref.swr;
      }
      ++compared;
    }
  }
  EXPECT_EQ(compared, 9000);
}

}  // namespace
