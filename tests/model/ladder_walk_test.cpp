// The one walker of the ladder against first principles in long double:
// every figure that comes from it (the node impedances, the impedance from
// either end, the scattering matrix, the power passed on) keeps its digits
// over random networks, resonant pairs among them, and the two-port (ABCD)
// form gives the same network from the same walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "model/ladder.h"

namespace {

using namespace vespad;
using lcplx = std::complex<long double>;

lcplx wide(Complex z) {
  return {z.real(), z.imag()};
}

// The part's impedance in long double, from its definition: a coil's
// reactance grows with f, a capacitor's falls, the loss |X| / Q in series.
lcplx part_z(const Part& p, long double f, Reactances how) {
  long double x = p.react;
  if (how == Reactances::as_parts) x = p.react > 0 ? x * (f / p.freq_mhz) : x * (p.freq_mhz / f);
  return {p.q > 0 ? std::fabs(x) / p.q : 0.0L, x};
}

// Nodal analysis of one step: a series part adds its impedance, a parallel
// one adds its admittance.
lcplx step(lcplx z, const Part& p, lcplx zp) {
  return p.series ? z + zp : 1.0L / (1.0L / z + 1.0L / zp);
}

struct Reference {
  std::vector<lcplx> nodes;  // from the load
  lcplx z_out;               // port 2 with z0 at port 1
  lcplx a, b, c, d;          // the chain matrix
  long double efficiency;    // power into the load over power into the input
};

Reference reference(const std::vector<Part>& parts, Complex z_load, double f, Reactances how,
                    double z0) {
  Reference r;
  r.nodes.push_back(wide(z_load));
  for (const Part& p : parts) r.nodes.push_back(step(r.nodes.back(), p, part_z(p, f, how)));
  r.z_out = z0;
  for (std::size_t k = parts.size(); k-- > 0;)
    r.z_out = step(r.z_out, parts[k], part_z(parts[k], f, how));
  // Chain matrices from the load, each part's on the left; and the power
  // by the state (V, I) walked from a load current of 1.
  r.a = r.d = 1;
  r.b = r.c = 0;
  lcplx v = wide(z_load), i = 1;
  for (const Part& p : parts) {
    lcplx zp = part_z(p, f, how);
    if (p.series) {
      r.a += zp * r.c;
      r.b += zp * r.d;
      v += zp * i;
    } else {
      r.c += r.a / zp;
      r.d += r.b / zp;
      i += v / zp;
    }
  }
  r.efficiency = z_load.real() / (v * std::conj(i)).real();
  return r;
}

// The relative error of `got` against `want`, measured against the largest
// impedance the walk met (`scale`): a resonant pair leaves a small node
// whose absolute error is that of the large reactances it came from.
long double error(Complex got, lcplx want, long double scale) {
  return std::abs(wide(got) - want) / std::max(std::abs(want), scale * 1e-15L);
}

struct Case {
  std::vector<Part> parts;
  Complex load;
  double f;
  Reactances how;
};

// Random ladders of up to six parts, lossy or not, some with resonant
// pairs: a series pair of nearly cancelling reactances, or a parallel one.
std::vector<Case> random_cases(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> react(-10000, 10000), ohms(0.01, 2000), q(5, 5000),
      mhz(0.5, 30), near(0.999, 1.001);
  std::uniform_int_distribution<int> count(0, 6), coin(0, 1), pick(0, 3);
  std::vector<Case> out;
  for (int round = 0; round < n; ++round) {
    Case c;
    int parts = count(gen);
    for (int k = 0; k < parts; ++k) {
      double x = react(gen);
      if (std::fabs(x) < 1) x = 1;
      bool series = coin(gen) == 0;
      double qq = coin(gen) ? q(gen) : 0.0;
      c.parts.push_back({series, x, 1.0, qq});
      if (pick(gen) == 0 && k + 1 < parts) {  // its resonant partner
        c.parts.push_back({series, -x * near(gen), 1.0, qq});
        ++k;
      }
    }
    c.load = {ohms(gen), react(gen) / 3};
    c.f = coin(gen) ? 1.0 : mhz(gen);
    c.how = coin(gen) ? Reactances::as_parts : Reactances::as_entered;
    out.push_back(c);
  }
  return out;
}

}  // namespace

TEST(Walker, EveryFigureKeepsItsDigitsOverRandomNetworks) {
  const double z0 = 50;
  // The largest error of each figure over the networks: the walk by
  // running impedances rounds once or twice a step, so a few parts in
  // 10^14; the two-port's entries are products of the reactances, which
  // may cancel, so it is held to less.
  long double worst_node = 0, worst_out = 0, worst_s = 0, worst_eff = 0, worst_abcd = 0;
  const std::vector<Case> cases = random_cases(4000, 20270105);
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE("network " + std::to_string(n));
    Reference r = reference(c.parts, c.load, c.f, c.how, z0);
    long double scale = std::abs(r.nodes[0]);
    for (const Part& p : c.parts) scale = std::max(scale, std::abs(part_z(p, c.f, c.how)));
    for (const lcplx& z : r.nodes) scale = std::max(scale, std::abs(z));

    std::vector<Complex> nodes;
    node_impedances(c.parts, c.load, c.f, c.how, nodes);
    ASSERT_EQ(nodes.size(), r.nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k)
      worst_node = std::max(worst_node, error(nodes[k], r.nodes[k], scale));
    EXPECT_EQ(input_impedance(c.parts, c.load, c.f, c.how), nodes.back());
    // The fit's one walk for both: the same input, to the bit.
    double eff = -1;
    EXPECT_EQ(input_and_efficiency(c.parts, c.load, c.f, c.how, eff), nodes.back());
    EXPECT_EQ(eff, efficiency_ratio(c.parts, c.load, c.f, c.how));

    worst_out =
        std::max(worst_out, error(output_impedance(c.parts, z0, c.f, c.how), r.z_out, scale));

    // S against z0 from the chain matrix: Δ = A + B/z0 + C z0 + D.
    lcplx delta = r.a + r.b / 50.0L + r.c * 50.0L + r.d;
    SMatrix s = s_matrix(c.parts, c.f, c.how, z0);
    worst_s =
        std::max({worst_s, std::abs(wide(s.s11) - (r.a + r.b / 50.0L - r.c * 50.0L - r.d) / delta),
                  std::abs(wide(s.s21) - 2.0L / delta),
                  std::abs(wide(s.s22) - (-r.a + r.b / 50.0L - r.c * 50.0L + r.d) / delta)});

    worst_eff = std::max(worst_eff, std::fabs(efficiency_ratio(c.parts, c.load, c.f, c.how) -
                                              std::min(r.efficiency, 1.0L)));

    TwoPort t = two_port(c.parts, c.f, c.how);
    worst_abcd = std::max({worst_abcd, error(t.input_impedance(c.load), r.nodes.back(), scale),
                           error(t.output_impedance(z0), r.z_out, scale)});
  }
  EXPECT_LT(worst_node, 1e-12L);
  EXPECT_LT(worst_out, 1e-12L);
  EXPECT_LT(worst_s, 1e-12L);
  EXPECT_LT(worst_eff, 1e-10L);
  EXPECT_LT(worst_abcd, 1e-10L);
}

TEST(Walker, AnEmptyLadderIsTheLoadFromEitherEnd) {
  const Complex load(12.5, -7);
  std::vector<Complex> nodes;
  node_impedances({}, load, 1, Reactances::as_parts, nodes);
  EXPECT_EQ(nodes, std::vector<Complex>{load});
  EXPECT_EQ(input_impedance({}, load, 1, Reactances::as_parts), load);
  TwoPort t = two_port({}, 1, Reactances::as_parts);
  EXPECT_EQ(t.input_impedance(load), load);
  EXPECT_EQ(t.output_impedance(load), load);
  EXPECT_EQ(efficiency_ratio({}, load, 1, Reactances::as_parts), 1.0);
}
