// A second independent reference for the ladder's figures: a nodal
// analysis (the admittance matrix of the ladder solved by elimination in
// long double), sharing no step with the program's backward walk by ratios
// of node impedances nor with the forward ABCD walk of abcd.h.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

#include "model/ladder.h"

namespace test {

using lc = std::complex<long double>;

struct Nodal {
  lc z_in, i_in, v_in, i_load, v_load;
  std::vector<lc> current, voltage;  // per part, load side first
  std::vector<long double> loss;
  long double p_in = 0, p_load = 0;
};

// The part's impedance at f: a coil's reactance grows with f, a capacitor's
// falls, or, as entered, stays; in series with it |X(f)| / Q.
inline lc part_z(const vespad::Part& p, double f, bool as_parts) {
  long double x = p.react;
  if (as_parts) {
    long double ratio = static_cast<long double>(f) / p.freq_mhz;
    x = p.react > 0 ? x * ratio : x / ratio;
  }
  return {p.q > 0 ? std::fabs(x) / p.q : 0.0L, x};
}

// Node 0 is the load's; each series part opens the next node, each shunt
// part goes from the present node to ground; 1 A goes into the last node.
// Then all is scaled so that `power` goes in with a real input current.
inline Nodal nodal(const std::vector<vespad::Part>& parts, vespad::Complex zl, double f,
                   bool as_parts, double power) {
  std::vector<int> from(parts.size()), to(parts.size());
  int node = 0;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    from[k] = node;
    to[k] = parts[k].series ? ++node : -1;  // -1: ground
  }
  const int n = node + 1;
  std::vector<std::vector<lc>> y(n, std::vector<lc>(n + 1));
  y[0][0] += 1.0L / lc(zl.real(), zl.imag());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    lc a = 1.0L / part_z(parts[k], f, as_parts);
    y[from[k]][from[k]] += a;
    if (to[k] >= 0) {
      y[to[k]][to[k]] += a;
      y[from[k]][to[k]] -= a;
      y[to[k]][from[k]] -= a;
    }
  }
  y[n - 1][n] = 1;               // the injected current
  for (int c = 0; c < n; ++c) {  // Gauss-Jordan with partial pivoting
    int best = c;
    for (int r = c + 1; r < n; ++r)
      if (std::abs(y[r][c]) > std::abs(y[best][c])) best = r;
    std::swap(y[c], y[best]);
    for (int r = 0; r < n; ++r) {
      if (r == c) continue;
      lc m = y[r][c] / y[c][c];
      for (int k = c; k <= n; ++k) y[r][k] -= m * y[c][k];
    }
  }
  std::vector<lc> v(n);
  for (int r = 0; r < n; ++r) v[r] = y[r][n] / y[r][r];
  Nodal out;
  out.z_in = v[n - 1];
  long double amps = std::sqrt(power / out.z_in.real());
  for (lc& e : v) e *= amps;
  out.i_in = amps;
  out.v_in = v[n - 1];
  out.v_load = v[0];
  out.i_load = v[0] / lc(zl.real(), zl.imag());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    lc z = part_z(parts[k], f, as_parts);
    lc across = to[k] >= 0 ? v[to[k]] - v[from[k]] : v[from[k]];
    out.voltage.push_back(across);
    out.current.push_back(across / z);
    out.loss.push_back(std::norm(across / z) * z.real());
  }
  out.p_in = (out.v_in * std::conj(out.i_in)).real();
  out.p_load = (out.v_load * std::conj(out.i_load)).real();
  return out;
}

}  // namespace test
