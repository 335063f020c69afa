#include "array/site_design.h"

#include <algorithm>
#include <cmath>

#include "design/design.h"
#include "model/limits.h"
#include "model/mismatch.h"

namespace vespad::array {
namespace {

constexpr double kDegrees = kDegreesPerRadian;
// How near 0 a tee's or pi's phase may come: nearer, its shunt arm opens
// or its series arm vanishes, and the parts grow without bound.
constexpr double kNearestZeroDeg = 10;

std::vector<Part> parts_of(const design::Network& n, double f_mhz) {
  std::vector<Part> parts;
  for (const design::Part& p : n) parts.push_back({p.type == ser, p.react, f_mhz, 0});
  return parts;
}

// A tee or pi from the load R + jX (R > 0) to `to` (> 0) at the current
// phase `phase` (load over input).
design::Result shaped(Shape shape, double r, double x, double to, double phase) {
  if (shape == Shape::pi) {
    design::PhaseRange range = design::pi_phase_range(r, x, design::PhaseKind::current);
    if (phase < range.low || phase > range.high || phase == range.refused)
      return {{},
              "a pi on this load takes a current phase of " +
                  std::to_string(static_cast<int>(std::ceil(range.low))) + " to " +
                  std::to_string(static_cast<int>(std::floor(range.high))) + " degrees"};
    return design::design_pi(r, x, to, phase, design::PhaseKind::current);
  }
  if (std::fabs(phase) > 170 || phase == 0)
    return {{}, "a tee takes a phase of -170 to 170 degrees, not 0"};
  return design::design_tee(r, x, to, phase);
}

// The model a designed network becomes: the parts at the carrier, its
// load point the load it was designed on and its Z0 what it matches to,
// each where a network file can hold it.
Model designed_model(const Model& base, const std::vector<Part>& parts, double f_mhz, Complex load,
                     double to) {
  Model m = with_parts(base, parts, f_mhz, load);
  if (!kLoadRLimit.allows(load.real()) || !kLoadXLimit.allows(load.imag()) ||
      !kLoadFreqLimit.allows(f_mhz))
    m.loads[0] = {};
  m.z0 = kZ0Limit.allows(to) ? to : 0;
  return m;
}

}  // namespace

SiteDesign design_site(const Site& site) {
  SiteDesign out;
  out.site = site;
  out.op = operating_point(site);
  if (!out.op.why_not.empty()) {
    out.why_not = out.op.why_not;
    return out;
  }
  const std::size_t n = site.towers.size();
  const double f = site.freq_mhz;
  // Each branch's current at its tower's base, against the common point's
  // voltage, is the feed's angle (0, or 180 for a branch of negative
  // resistance) plus the phases of its phasing network, line and tuning
  // unit; what the phasing network is left to give, less a constant common
  // to all branches (`offset`, free, since only the towers' phases against
  // one another count).
  std::vector<double> sign(n), base(n), to(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Tower& t = site.towers[i];
    const double r = out.op.drive[i].real();
    if (std::fabs(r) <= 1e-9 * std::abs(out.op.drive[i]) || !std::isfinite(out.op.divider_r[i])) {
      out.why_not = "tower " + std::to_string(i + 1) + " takes no power at these targets";
      return out;
    }
    sign[i] = r > 0 ? 1 : -1;
    to[i] = t.line.zc > 0 ? t.line.zc : site.z0;
    // A lossless network maps -conj(z) as it maps z, its current phase
    // negated: so does the line on -Zc.
    const double line_phase = t.line.zc > 0 ? -sign[i] * t.line.degrees : 0;
    const double feed = sign[i] > 0 ? 0 : 180;
    const double target = std::arg(out.op.currents[i]) * kDegrees;
    base[i] = target - feed - line_phase - t.tuning_phase_deg;
  }
  // The offset that keeps every phasing network's phase farthest from 0
  // and from ±170, and then nearest -90 on average.
  double best_offset = 0, best_margin = -1e9, best_spread = 1e9;
  for (int step = -1800; step < 1800; ++step) {
    const double offset = step / 10.0;
    double margin = 1e9, spread = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double p = wrap_degrees(base[i] + offset);
      margin = std::min({margin, std::fabs(p) - kNearestZeroDeg, 170 - std::fabs(p)});
      spread += std::fabs(p + 90);
    }
    if (margin > best_margin + 1e-9 || (margin > best_margin - 1e-9 && spread < best_spread)) {
      best_offset = offset;
      best_margin = margin;
      best_spread = spread;
    }
  }
  if (best_margin < 0) {
    out.why_not = "no common phase keeps every phasing network between 10 and 170 degrees";
    return out;
  }
  for (std::size_t i = 0; i < n; ++i) {
    Tower& t = out.site.towers[i];
    const std::string whose = "tower " + std::to_string(i + 1) + ": ";
    const Complex zi = out.op.drive[i];
    // The tuning unit: designed on |R| + jX, which maps as -R + jX does.
    const design::Result tuning = shaped(t.tuning_shape, std::fabs(zi.real()), zi.imag(), to[i],
                                         sign[i] * t.tuning_phase_deg);
    if (tuning.networks.empty()) {
      out.why_not = whose + "no tuning unit: " + tuning.why_not;
      return out;
    }
    const double phasing_phase = wrap_degrees(base[i] + best_offset);
    const double divider = std::fabs(out.op.divider_r[i]);
    const design::Result phasing =
        shaped(t.phasing_shape, to[i], 0, divider, sign[i] * phasing_phase);
    if (phasing.networks.empty()) {
      out.why_not = whose + "no phasing network: " + phasing.why_not;
      return out;
    }
    t.tuning = designed_model(t.tuning, parts_of(tuning.networks[0], f), f, zi, sign[i] * to[i]);
    t.phasing = designed_model(t.phasing, parts_of(phasing.networks[0], f), f, sign[i] * to[i],
                               out.op.divider_r[i]);
    out.phasing_phase_deg.push_back(phasing_phase);
    out.tuning_to.push_back(sign[i] * to[i]);
  }
  const design::Result common =
      shaped(Shape::tee, site.common_r, 0, site.z0, site.common_phase_deg);
  if (common.networks.empty()) {
    out.why_not = "no common point network: " + common.why_not;
    return out;
  }
  out.site.common =
      designed_model(site.common, parts_of(common.networks[0], f), f, site.common_r, site.z0);
  return out;
}

}  // namespace vespad::array
