// An independent reference for a whole site: one modified nodal analysis
// of every part of every network, each line as its admittance two-port,
// and the towers as a coupled load (their base voltages the impedance
// matrix times their currents), 1 A injected at the common point, solved
// by Gauss-Jordan elimination in long double. It shares no step with the
// program's chain matrices and its walk back from each tower.
#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "array/site.h"

namespace test {

using lc = std::complex<long double>;

struct SiteNodal {
  std::vector<lc> base_current, base_voltage;   // per tower
  lc common_z, common_i;                        // into the branches
  long double common_v = 0;                     // real
  std::vector<std::vector<lc>> tuning_current;  // per tower, per part, load side first
  lc transmitter_z;
};

// The part's impedance at f: a coil's reactance grows with f, a
// capacitor's falls; in series with it |X(f)| / Q (its own, else the
// network's for its kind).
inline lc nodal_part_z(const vespad::Model& m, int k, double f) {
  const vespad::ElementValue& e = m.elements[static_cast<std::size_t>(k)];
  if (e.two.form != vespad::ElementForm::plain) {
    // A coil and a capacitor from their values: X = 2 pi f L, -1 / (2 pi f C),
    // each with |X| / Q in series; in parallel (a tank) or in series.
    const long double w = 2 * std::numbers::pi_v<long double> * f * 1e6L;
    const long double xl = w * e.two.l_uh * 1e-6L, xc = -1 / (w * e.two.c_pf * 1e-12L);
    const double ql = e.two.q_l > 0 ? e.two.q_l : m.q_inductor;
    const double qc = e.two.q_c > 0 ? e.two.q_c : m.q_capacitor;
    const lc zl(ql > 0 ? xl / ql : 0.0L, xl), zc(qc > 0 ? -xc / qc : 0.0L, xc);
    return e.two.form == vespad::ElementForm::tank ? zl * zc / (zl + zc) : zl + zc;
  }
  long double x = e.react > 0 ? e.react * (f / e.freq) : e.react * (e.freq / f);
  double q = e.q > 0 ? e.q : e.react > 0 ? m.q_inductor : m.q_capacitor;
  return {q > 0 ? std::fabs(x) / q : 0.0L, x};
}

// Solves the site with `power_w` going into the common point.
inline SiteNodal site_nodal(const vespad::array::Site& site, double power_w) {
  const double f = site.freq_mhz;
  const std::size_t towers = site.towers.size();
  struct Branch {  // an admittance between two nodes (-1: ground)
    int a, b;
    lc y;
  };
  std::vector<Branch> branches;
  struct TwoPort {
    int a, b;
    lc y11, y12;
  };
  std::vector<TwoPort> lines;
  int nodes = 1;  // node 0: the common point
  std::vector<int> base(towers);
  // For the tuning unit's parts: the nodes a part joins.
  std::vector<std::vector<std::pair<int, int>>> tuning_nodes(towers);
  // A network from its input node towards its load: the last part first;
  // a series part opens a new node, a shunt part goes to ground.
  auto network = [&](const vespad::Model& m, int node, std::vector<std::pair<int, int>>* at) {
    std::vector<std::pair<int, int>> joined(static_cast<std::size_t>(m.elem_count));
    for (int k = m.elem_count - 1; k >= 0; --k) {
      lc y = 1.0L / nodal_part_z(m, k, f);
      if (m.elements[static_cast<std::size_t>(k)].type == vespad::ser) {
        int next = nodes++;
        branches.push_back({node, next, y});
        joined[static_cast<std::size_t>(k)] = {node, next};
        node = next;
      } else {
        branches.push_back({node, -1, y});
        joined[static_cast<std::size_t>(k)] = {node, -1};
      }
    }
    if (at != nullptr) *at = joined;
    return node;
  };
  for (std::size_t t = 0; t < towers; ++t) {
    const vespad::array::Tower& tw = site.towers[t];
    int node = network(tw.phasing, 0, nullptr);
    if (tw.line.zc > 0) {
      long double th = tw.line.degrees * std::numbers::pi_v<long double> / 180;
      lc j(0, 1);
      int next = nodes++;
      lines.push_back(
          {node, next, -j / (std::tan(th) * tw.line.zc), j / (std::sin(th) * tw.line.zc)});
      node = next;
    }
    base[t] = network(tw.tuning, node, &tuning_nodes[t]);
  }
  // Unknowns: the node voltages, then the towers' base currents (leaving
  // each base node into its tower).
  const std::size_t n = static_cast<std::size_t>(nodes) + towers;
  std::vector<std::vector<lc>> m(n, std::vector<lc>(n + 1));
  for (const Branch& b : branches) {
    auto a = static_cast<std::size_t>(b.a);
    m[a][a] += b.y;
    if (b.b >= 0) {
      auto c = static_cast<std::size_t>(b.b);
      m[c][c] += b.y;
      m[a][c] -= b.y;
      m[c][a] -= b.y;
    }
  }
  for (const TwoPort& l : lines) {
    auto a = static_cast<std::size_t>(l.a), c = static_cast<std::size_t>(l.b);
    m[a][a] += l.y11;
    m[c][c] += l.y11;
    m[a][c] += l.y12;  // I1 = y11 V1 + y12 V2, both into the line
    m[c][a] += l.y12;
  }
  for (std::size_t t = 0; t < towers; ++t) {
    auto row = static_cast<std::size_t>(nodes) + t;
    auto b = static_cast<std::size_t>(base[t]);
    m[b][row] += 1;  // the current leaves the node into the tower
    m[row][b] = 1;   // V base - Σ Z I = 0
    for (std::size_t k = 0; k < towers; ++k) {
      const vespad::Complex z = site.z[t][k];
      m[row][static_cast<std::size_t>(nodes) + k] -= lc(z.real(), z.imag());
    }
  }
  m[0][n] = 1;  // 1 A into the common point
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t best = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::abs(m[r][c]) > std::abs(m[best][c])) best = r;
    std::swap(m[c], m[best]);
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      lc k = m[r][c] / m[c][c];
      for (std::size_t col = c; col <= n; ++col) m[r][col] -= k * m[c][col];
    }
  }
  std::vector<lc> x(n);
  for (std::size_t r = 0; r < n; ++r) x[r] = m[r][n] / m[r][r];
  // Turn the common point's voltage real, and scale to the power.
  lc v0 = x[0];
  long double p = v0.real();  // V conj(1 A)
  long double amps = std::sqrt(power_w / p);
  lc turn = amps * std::abs(v0) / v0;
  for (lc& e : x) e *= turn;
  SiteNodal out;
  out.common_v = x[0].real();
  out.common_i = turn;
  out.common_z = v0;
  auto v = [&](int node) { return node < 0 ? lc(0) : x[static_cast<std::size_t>(node)]; };
  for (std::size_t t = 0; t < towers; ++t) {
    out.base_current.push_back(x[static_cast<std::size_t>(nodes) + t]);
    out.base_voltage.push_back(v(base[t]));
    std::vector<lc> currents;
    for (std::size_t k = 0; k < tuning_nodes[t].size(); ++k) {
      auto [a, b] = tuning_nodes[t][k];
      currents.push_back((v(a) - v(b)) /
                         nodal_part_z(site.towers[t].tuning, static_cast<int>(k), f));
    }
    out.tuning_current.push_back(currents);
  }
  // What the transmitter sees: the common point network, a ladder on the
  // common point's impedance, by its own nodal solution.
  {
    const vespad::Model& cm = site.common;
    std::vector<Branch> cb;
    int cn = 1;  // node 0 the common point, loaded with common_z
    int node = 0;
    for (int k = 0; k < cm.elem_count; ++k) {
      lc y = 1.0L / nodal_part_z(cm, k, f);
      if (cm.elements[static_cast<std::size_t>(k)].type == vespad::ser) {
        cb.push_back({node, cn, y});
        node = cn++;
      } else {
        cb.push_back({node, -1, y});
      }
    }
    auto cnn = static_cast<std::size_t>(cn);
    std::vector<std::vector<lc>> y(cnn, std::vector<lc>(cnn + 1));
    y[0][0] += 1.0L / out.common_z;
    for (const Branch& b : cb) {
      auto a = static_cast<std::size_t>(b.a);
      y[a][a] += b.y;
      if (b.b >= 0) {
        auto c = static_cast<std::size_t>(b.b);
        y[c][c] += b.y;
        y[a][c] -= b.y;
        y[c][a] -= b.y;
      }
    }
    auto in = static_cast<std::size_t>(node);
    y[in][cnn] = 1;
    for (std::size_t c = 0; c < cnn; ++c) {
      std::size_t best = c;
      for (std::size_t r = c + 1; r < cnn; ++r)
        if (std::abs(y[r][c]) > std::abs(y[best][c])) best = r;
      std::swap(y[c], y[best]);
      for (std::size_t r = 0; r < cnn; ++r) {
        if (r == c) continue;
        lc k = y[r][c] / y[c][c];
        for (std::size_t col = c; col <= cnn; ++col) y[r][col] -= k * y[c][col];
      }
    }
    out.transmitter_z = y[in][cnn] / y[in][in];
  }
  return out;
}

}  // namespace test
