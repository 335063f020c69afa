#include "model/calc.h"

#include <cmath>

#include "model/mismatch.h"

namespace vespad {
namespace {

constexpr double tiny = 0.00001;

// The input impedance and the phase shift of one load point.
struct Walked {
  double r_in = 0, x_in = 0, del = 0;
};

// The load at (load_r, load_x) seen through the elements of `m` at a load
// point of `load_freq` MHz.
Walked walk_network(const Model& m, double load_r, double load_x, double load_freq) {
  const double to_degrees = kDegreesPerRadian;
  double r_in = load_r;
  double x_in = load_x;
  double del = 0;
  const auto count = static_cast<std::size_t>(m.elem_count);
  for (std::size_t k = 0; k < count; ++k) {
    const ElementValue& e = m.elements[k];
    integer type = e.type;
    if (type == none) continue;
    double reactance = reactance_at(e, load_freq, m.follow_frequency);
    double conductance = std::fabs(1 / reactance);
    // The element after the last one counts as none.
    integer next = k + 1 < count ? m.elements[k + 1].type : none;
    if (type == ser) {
      x_in = x_in + reactance;
      if (next != ser) del = del - std::atan2(x_in, r_in) * to_degrees;
    } else if (type == par) {
      double z_par = r_in * r_in + x_in * x_in;
      r_in = r_in / z_par;  // now the conductance G of the running admittance
      if (reactance > 0)
        x_in = (-x_in) / z_par - conductance;
      else if (reactance < 0)
        x_in = conductance - x_in / z_par;  // now its susceptance B
      double w_par = r_in * r_in + x_in * x_in;
      r_in = r_in / w_par;
      x_in = (-x_in) / w_par;
      if (next != par) del = del + std::atan2(x_in, r_in) * to_degrees;
    }
  }
  return {r_in, x_in, del};
}

// The VSWR of (r_in, x_in) against z0 (not 0), by the classic arithmetic:
// the tiny ohm added to R and X, |Γ| from the normalised impedance's
// parts (k1 = r - 1, k2 = r + 1).
double classic_swr(double r_in, double x_in, double z0) {
  const double ri = (r_in + tiny) / z0;
  const double k1 = ri - 1;
  const double xi = (x_in + tiny) / z0;
  const double k2 = ri + 1;
  const double k3 = k1 * k2 + xi * xi;
  double k4 = k2 * xi - k1 * xi;
  k4 = std::sqrt(k3 * k3 + k4 * k4) / (k2 * k2 + xi * xi);
  return std::fabs((1 + k4) / (1 - k4));
}

}  // namespace

double reactance_at(const ElementValue& e, double freq_mhz, bool follow_frequency) {
  double react = e.react;
  if (!follow_frequency) return react;
  // The ratio first: at the element's own frequency it is exactly 1, so both
  // modes then give the very same reactance.
  return react > 0 ? react * (freq_mhz / e.freq) : react * (e.freq / freq_mhz);
}

std::array<PointResult, 4> calc_results(const Model& m) {
  std::array<PointResult, 4> out{};
  for (std::size_t p = 1; p <= kLoadPoints; ++p) {
    const LoadValue& load = m.loads[p - 1];
    if (load.freq == 0) continue;
    const Walked walked = walk_network(m, load.r, load.x, load.freq);
    PointResult& res = out[p];
    res.computed = true;
    res.r_in = walked.r_in;
    res.x_in = walked.x_in;
    res.del = walked.del;
    if (m.z0 != 0) {
      res.has_swr = true;
      res.swr = classic_swr(walked.r_in, walked.x_in, m.z0);
    }
  }
  return out;
}

}  // namespace vespad
