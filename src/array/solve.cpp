/*
 * Works out a directional site's currents, voltages and powers, from its targets alone or from its
 * networks as they stand. operating_point starts at the wanted base currents and needs only the
 * impedance matrix. solve reduces each branch to a chain matrix, solves the coupled towers with 1
 * V at the common point, walks every branch back to its input and scales the results to the asked
 * power. Both run site_problem first, since their indexing and divisions rely on its checks, and
 * both report failure in why_not. sensitivity calls solve again for each part it changes.
 */
#include "array/solve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "model/mismatch.h"

namespace vespad::array {
namespace {

constexpr double kDegrees = kDegreesPerRadian;

// A two-port's chain matrix: [V1 I1] = [[a b] [c d]] [V2 I2], I2 flowing
// out of port 2 into what it feeds.
struct Chain {
  // The defaults form the identity matrix, which passes voltage and current through unchanged.
  Complex a{1}, b{0}, c{0}, d{1};
};

// The matrix product x y, with x on the input side. The order matters: what leaves x enters y.
Chain then(const Chain& x, const Chain& y) {
  return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c,
          x.c * y.b + x.d * y.d};
}

// A network of parts (load side first) from its input to its load: the
// ladder's own two-port, walked from the load.
Chain chain_of(const std::vector<Part>& parts, double f_mhz) {
  // walk_back passes the same Reactances::as_parts, so the matrix and the later walk treat the
  // parts alike.
  const TwoPort net = two_port(parts, f_mhz, Reactances::as_parts);
  return {net.a, net.b, net.c, net.d};
}

Chain chain_of(const Line& line) {
  // Without a line the identity is returned, which also keeps the division by zc below away from
  // 0.
  if (line.zc <= 0) return {};
  double t = line.degrees / kDegrees;
  Complex j(0, 1);
  // For 90 degrees of 50 ohm line, a and d are about 0, b is j50 and c is j0.02, so a 100 ohm load
  // looks like 25 ohms.
  return {std::cos(t), j * line.zc * std::sin(t), j * std::sin(t) / line.zc, std::cos(t)};
}

// The walk from a network's load (V, I into the load) back to its input,
// recording what each part carries: a series part passes the current on and
// adds its drop, a parallel one keeps the voltage and adds its current.
struct BackToInput {
  // These are working copies; walk_back copies the final pair out to its caller.
  Complex v, i;
  std::vector<PartLoad>* loads;
  void series(Complex z) {
    v += z * i;
    take(true, i, z);
  }
  void shunt(Complex z) {
    const Complex through = v / z;
    i += through;
    take(false, through, z);
  }
  void take(bool series_part, Complex current, Complex z) const {
    if (loads == nullptr) return;
    PartLoad pl;
    pl.series = series_part;
    pl.react = z.imag();
    pl.loss_r = z.real();
    pl.current = current;
    pl.voltage = current * z;
    // Loss is the squared magnitude times resistance with no factor of one half, so currents are
    // RMS values.
    pl.loss_w = std::norm(current) * pl.loss_r;
    loads->push_back(pl);
  }
};

void walk_back(const std::vector<Part>& parts, double f_mhz, Complex& v, Complex& i,
               std::vector<PartLoad>* loads) {
  BackToInput walk{v, i, loads};
  walk_from_load(parts, f_mhz, Reactances::as_parts, walk);
  v = walk.v;
  i = walk.i;
}

void walk_back(const Line& line, Complex& v, Complex& i) {
  // The chain matrix gives input values from load values. The new voltage waits in v1 because the
  // current's line still needs the old one.
  Chain l = chain_of(line);
  Complex v1 = l.a * v + l.b * i;
  i = l.c * v + l.d * i;
  v = v1;
}

// Solves m x = rhs in place by elimination with partial pivoting; false
// when m is singular.
bool solve_linear(std::vector<std::vector<Complex>>& m, std::vector<Complex>& x) {
  // On entry x holds the right-hand side and on success the solution; m is overwritten on the way.
  std::size_t n = x.size();
  double scale = 0;
  for (const auto& row : m)
    for (Complex v : row) scale = std::max(scale, std::abs(v));
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < n; ++r)
      if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
    // The limit is relative to the largest entry: with a scale of 100, a pivot of 1e-11 or less
    // counts as singular.
    if (std::abs(m[pivot][col]) <= 1e-13 * scale) return false;
    std::swap(m[pivot], m[col]);
    std::swap(x[pivot], x[col]);
    for (std::size_t r = col + 1; r < n; ++r) {
      Complex f = m[r][col] / m[col][col];
      for (std::size_t k = col; k < n; ++k) m[r][k] -= f * m[col][k];
      x[r] -= f * x[col];
    }
  }
  // Back substitution from the last row up. Testing before decrementing lets the unsigned index
  // reach 0 and stop.
  for (std::size_t col = n; col-- > 0;) {
    for (std::size_t k = col + 1; k < n; ++k) x[col] -= m[col][k] * x[k];
    x[col] /= m[col][col];
  }
  return true;
}

// Dividing by the reference makes tower 1 exactly 1 at 0 degrees, whatever its own figures. With
// ratios 2 and 1 and phases 10 and 100, tower 2's target is 0.5 at 90 degrees.
Complex target_of(const Tower& t, const Tower& reference) {
  return std::polar(t.ratio / reference.ratio, (t.phase_deg - reference.phase_deg) / kDegrees);
}

}  // namespace

// The result lies above -180 and up to 180: 270 becomes -90, and -180 becomes 180.
double wrap_degrees(double deg) {
  double w = std::remainder(deg, 360.0);
  return w <= -180 ? w + 360 : w;
}

// Returns the first problem found, or an empty string. The size checks must precede the symmetry
// loop, which indexes z by tower.
std::string site_problem(const Site& site) {
  auto n = site.towers.size();
  if (n < static_cast<std::size_t>(kMinTowers) || n > static_cast<std::size_t>(kMaxTowers))
    return "a site has 2 to 6 towers";
  if (site.z.size() != n) return "the impedance matrix needs one row per tower";
  for (const auto& row : site.z)
    if (row.size() != n) return "the impedance matrix needs one column per tower";
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < i; ++j) {
      // The tolerance follows the entry's size but never drops below that for 1 ohm, so tiny
      // mutual impedances are not held to a vanishing difference.
      double size = std::max(std::abs(site.z[i][j]), 1.0);
      if (std::abs(site.z[i][j] - site.z[j][i]) > 1e-9 * size)
        return "the impedance matrix must be symmetric";
    }
  // Written as a negated comparison, this refuses NaN as well as zero and negative values.
  if (!(site.freq_mhz > 0)) return "the carrier must be above 0 MHz";
  if (!(site.power_w > 0)) return "the power must be above 0 W";
  if (!(site.common_r > 0)) return "the common point's resistance must be above 0 ohms";
  for (const Tower& t : site.towers)
    if (!(t.ratio > 0)) return "every tower's ratio must be above 0";
  return {};
}

OperatingPoint operating_point(const Site& site) {
  OperatingPoint op;
  op.why_not = site_problem(site);
  if (!op.why_not.empty()) return op;
  std::size_t n = site.towers.size();
  std::vector<Complex> c(n);
  for (std::size_t i = 0; i < n; ++i) c[i] = target_of(site.towers[i], site.towers[0]);
  double total = 0;
  std::vector<double> p(n);
  op.drive.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    Complex v = 0;
    for (std::size_t j = 0; j < n; ++j) v += site.z[i][j] * c[j];
    // Coupling changes what each tower presents: with 50 ohms self, 20 ohms mutual and a second
    // current of -1, tower 1's drive is 50 - 20 = 30 ohms.
    op.drive[i] = v / c[i];
    // This is negative for a tower that returns power to its feed.
    p[i] = op.drive[i].real() * std::norm(c[i]);
    total += p[i];
  }
  if (!(total > 0)) {
    op = {};
    op.why_not = "at these targets the towers together take no power";
    return op;
  }
  // Power grows with the square of current: 50 W at unit currents needs k = 10 for 5000 W.
  double k = std::sqrt(site.power_w / total);
  for (std::size_t i = 0; i < n; ++i) {
    op.currents.push_back(k * c[i]);
    op.power_w.push_back(k * k * p[i]);
    op.share.push_back(p[i] / total);
    // Branches share one voltage, so resistance goes inversely with power. Shares of 0.8 and 0.2
    // at 50 ohms give 62.5 and 250, which are 50 in parallel. A tower returning power gets a
    // negative value, and one with none an open branch.
    op.divider_r.push_back(p[i] != 0 ? site.common_r * total / p[i]
                                     : std::numeric_limits<double>::infinity());
  }
  return op;
}

Solution solve(const Site& site, double power_w) {
  Solution out;
  out.why_not = site_problem(site);
  if (!out.why_not.empty()) return out;
  std::size_t n = site.towers.size();
  double f = site.freq_mhz;
  std::vector<std::vector<Part>> tuning(n), phasing(n);
  std::vector<Chain> chain(n);
  for (std::size_t i = 0; i < n; ++i) {
    tuning[i] = parts_of(site.towers[i].tuning);
    phasing[i] = parts_of(site.towers[i].phasing);
    // Multiplied from the common point outwards: phasing network, line, tuning unit.
    chain[i] =
        then(then(chain_of(phasing[i], f), chain_of(site.towers[i].line)), chain_of(tuning[i], f));
  }
  // The common point at 1 V: for each branch, 1 = a V_i + b I_i, and the
  // bases' voltages are the matrix times their currents.
  std::vector<std::vector<Complex>> m(n, std::vector<Complex>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) m[i][j] = chain[i].a * site.z[i][j];
    // b acts on the branch's own current only, so it lands on the diagonal.
    m[i][i] += chain[i].b;
  }
  std::vector<Complex> current(n, Complex(1));
  if (!solve_linear(m, current)) {
    out.why_not = "the site has no single solution: a branch is open or shorted";
    return out;
  }
  if (std::abs(current[0]) == 0) {
    out.why_not = "tower 1 takes no current, so no ratio can be given";
    return out;
  }
  out.towers.resize(n);
  Complex total_i = 0;
  for (std::size_t i = 0; i < n; ++i) {
    TowerResult& t = out.towers[i];
    t.base_current = current[i];
    t.base_voltage = 0;
    for (std::size_t j = 0; j < n; ++j) t.base_voltage += site.z[i][j] * current[j];
    // The walk runs from base to common point, the reverse of the chain's order, on copies so the
    // base values stay.
    Complex v = t.base_voltage, cur = t.base_current;
    walk_back(tuning[i], f, v, cur, &t.tuning);
    walk_back(site.towers[i].line, v, cur);
    // Taken between line and phasing network, the only moment v and cur describe that junction.
    t.phasing_load = v / cur;
    walk_back(phasing[i], f, v, cur, &t.phasing);
    t.feed_current = cur;
    total_i += cur;
  }
  // At 1 V the real part of the total current equals the power in watts.
  if (!(total_i.real() > 0) || !std::isfinite(total_i.real())) {
    out = {};
    out.why_not = "the common point takes no power: the branches return all they are given";
    return out;
  }
  // A total of 0.02 A in phase at 1 V needs 500 V for 5000 W.
  double s = std::sqrt(power_w / total_i.real());
  out.common_power_w = power_w;
  out.common_v = s;
  out.common_i = s * total_i;
  // total_i is still the unscaled current at 1 V, so its inverse is the impedance.
  out.common_z = 1.0 / total_i;
  auto scale = [s](std::vector<PartLoad>& loads) {
    for (PartLoad& pl : loads) {
      pl.current *= s;
      pl.voltage *= s;
      pl.loss_w *= s * s;
    }
  };
  Complex ref = current[0];
  for (std::size_t i = 0; i < n; ++i) {
    TowerResult& t = out.towers[i];
    t.base_current *= s;
    t.base_voltage *= s;
    t.feed_current *= s;
    t.drive = t.base_voltage / t.base_current;
    t.power_w = (t.base_voltage * std::conj(t.base_current)).real();
    t.feed_power_w = (out.common_v * std::conj(t.feed_current)).real();
    scale(t.tuning);
    scale(t.phasing);
    Complex rel = current[i] / ref;
    t.ratio = std::abs(rel);
    t.phase_deg = i == 0 ? 0.0 : std::arg(rel) * kDegrees;
    Complex target = target_of(site.towers[i], site.towers[0]);
    t.ratio_error_pct = 100 * (t.ratio / std::abs(target) - 1);
    // Wrapping keeps 179 against -179 degrees an error of -2, not 358.
    t.phase_error_deg = wrap_degrees(t.phase_deg - std::arg(target) * kDegrees);
    t.within = std::fabs(t.ratio_error_pct) <= kRatioWindowPct &&
               std::fabs(t.phase_error_deg) <= kPhaseWindowDeg;
    out.within = out.within && t.within;
  }
  Complex v = out.common_v, cur = out.common_i;
  // The common network's load is the common point, so this walk ends at the transmitter.
  walk_back(parts_of(site.common), f, v, cur, &out.common);
  out.transmitter_z = v / cur;
  return out;
}

CommonPoint common_point(const Solution& nominal, const Site& site) {
  CommonPoint cp;
  cp.z = nominal.common_z;
  cp.nominal_w = site.power_w;
  cp.input_w = input_power_w(site.power_w);
  double r = cp.z.real();
  // Without positive resistance no current can be derived from power, and both currents keep their
  // defaults.
  if (r > 0) {
    cp.nominal_a = std::sqrt(cp.nominal_w / r);
    cp.input_a = std::sqrt(cp.input_w / r);
  }
  return cp;
}

std::vector<PartSensitivity> sensitivity(const Site& site) {
  std::vector<PartSensitivity> out;
  Solution base = solve(site, site.power_w);
  if (!base.why_not.empty()) return out;
  for (std::size_t t = 0; t < site.towers.size(); ++t)
    for (Which which : {Which::tuning, Which::phasing}) {
      const Model& m = which == Which::tuning ? site.towers[t].tuning : site.towers[t].phasing;
      for (int e = 0; e < m.elem_count && e < kMaxElements; ++e) {
        // A fresh copy for each part keeps earlier changes from adding up.
        Site changed = site;
        Tower& ct = changed.towers[t];
        ElementValue& part = (which == Which::tuning ? ct.tuning : ct.phasing).elements[e];
        // A tank or a resonant branch is tuned by its capacitor.
        if (part.two.form != ElementForm::plain)
          part.two.c_pf *= 1.01;
        else
          part.react *= 1.01;
        Solution s = solve(changed, site.power_w);
        // A part whose change leaves no solution gets no entry, so callers must identify entries
        // by their tower, network and element fields, not by position.
        if (!s.why_not.empty()) continue;
        PartSensitivity ps{static_cast<int>(t), which, e, {}, {}};
        for (std::size_t k = 0; k < s.towers.size(); ++k) {
          ps.ratio_pct.push_back(100 * (s.towers[k].ratio / base.towers[k].ratio - 1));
          ps.phase_deg.push_back(wrap_degrees(s.towers[k].phase_deg - base.towers[k].phase_deg));
        }
        out.push_back(std::move(ps));
      }
    }
  return out;
}

}  // namespace vespad::array
