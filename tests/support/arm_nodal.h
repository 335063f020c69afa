// A nodal analysis of a ladder of arms given by their admittances (an open
// arm is admittance 0), driven at either end by a Norton source, in long
// double: the reference the two-part elements' walks are checked against.
// It shares no step with the program's walks by node impedances. Also each
// element's impedance worked in SI units straight from L, C and Q.
#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace test {

using lcx = std::complex<long double>;

// A coil of `l_uh` µH and Q `q` (0 lossless) at `f_mhz`: R + jωL, ω in
// radians per second, L in henries, R = ωL / Q.
inline lcx si_coil(long double l_uh, long double q, long double f_mhz) {
  long double x = 2 * std::numbers::pi_v<long double> * f_mhz * 1e6L * l_uh * 1e-6L;
  return {q > 0 ? x / q : 0.0L, x};
}
// A capacitor: 1 / (jωC) plus |X| / Q.
inline lcx si_capacitor(long double c_pf, long double q, long double f_mhz) {
  long double x = -1 / (2 * std::numbers::pi_v<long double> * f_mhz * 1e6L * c_pf * 1e-12L);
  return {q > 0 ? -x / q : 0.0L, x};
}

struct NodalArm {
  bool series = true;
  lcx y;  // admittance; 0: open
};

struct ArmNodal {
  std::vector<lcx> v;                // node voltages: [0] the tower node
  std::vector<lcx> current, across;  // per arm, tower side first
  lcx v_tower, v_input;              // the first node's and the last node's
};

// Node 0 is the tower's; each series arm opens the next node, each shunt
// arm goes to ground. `y_tower` and `y_input` stand from the first and the
// last node to ground; `j_tower` and `j_input` are currents injected there.
inline ArmNodal arm_nodal(const std::vector<NodalArm>& arms, lcx y_tower, lcx j_tower, lcx y_input,
                          lcx j_input) {
  std::vector<int> from(arms.size()), to(arms.size());
  int node = 0;
  for (std::size_t k = 0; k < arms.size(); ++k) {
    from[k] = node;
    to[k] = arms[k].series ? ++node : -1;
  }
  const int n = node + 1;
  std::vector<std::vector<lcx>> m(n, std::vector<lcx>(n + 1));
  m[0][0] += y_tower;
  m[0][n] += j_tower;
  m[n - 1][n - 1] += y_input;
  m[n - 1][n] += j_input;
  for (std::size_t k = 0; k < arms.size(); ++k) {
    lcx a = arms[k].y;
    m[from[k]][from[k]] += a;
    if (to[k] >= 0) {
      m[to[k]][to[k]] += a;
      m[from[k]][to[k]] -= a;
      m[to[k]][from[k]] -= a;
    }
  }
  for (int c = 0; c < n; ++c) {
    int best = c;
    for (int r = c + 1; r < n; ++r)
      if (std::abs(m[r][c]) > std::abs(m[best][c])) best = r;
    std::swap(m[c], m[best]);
    for (int r = 0; r < n; ++r) {
      if (r == c) continue;
      lcx f = m[r][c] / m[c][c];
      for (int k = c; k <= n; ++k) m[r][k] -= f * m[c][k];
    }
  }
  ArmNodal out;
  out.v.resize(n);
  for (int r = 0; r < n; ++r) out.v[r] = m[r][n] / m[r][r];
  for (std::size_t k = 0; k < arms.size(); ++k) {
    lcx across = to[k] >= 0 ? out.v[from[k]] - out.v[to[k]] : out.v[from[k]];
    out.across.push_back(across);
    out.current.push_back(across * arms[k].y);
  }
  out.v_tower = out.v[0];
  out.v_input = out.v[n - 1];
  return out;
}

}  // namespace test
