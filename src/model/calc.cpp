#include "model/calc.h"

#include <cmath>

#include "model/network.h"

namespace vespad {
namespace {

constexpr double tiny = 0.00001;

// The input impedance and the phase shift of one load point.
struct Walked {
  double r_in = 0, x_in = 0, del = 0;
};

// The load at (load_r, load_x) seen through the network at a load point of
// `load_freq` MHz.
Walked walk_network(double load_r, double load_x, double load_freq) {
  const double to_degrees = 180 / (4 * std::atan(1.0));
  double r_in = load_r;
  double x_in = load_x;
  double del = 0;
  for (int j = 1; j <= network.elem_no; ++j) {
    integer type = network.elem_type[j];
    if (type == none) continue;
    double reactance = reactance_at(j, load_freq);
    double conductance = std::fabs(1 / reactance);
    // The element after the last one counts as none, whatever its slot holds.
    integer next = j < network.elem_no ? network.elem_type[j + 1] : none;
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

double reactance_at(int j, double freq_mhz) {
  double react = network.elem_react[j];
  if (!network.follow_frequency) return react;
  // The ratio first: at the element's own frequency it is exactly 1, so both
  // modes then give the very same reactance.
  return react > 0 ? react * (freq_mhz / network.elem_freq[j])
                   : react * (network.elem_freq[j] / freq_mhz);
}

std::array<PointResult, 4> calc_results() {
  std::array<PointResult, 4> out{};
  for (int p = 1; p <= kLoadPoints; ++p) {
    if (network.freq[p] == 0) continue;
    const Walked walked = walk_network(network.r[p], network.x[p], network.freq[p]);
    PointResult& res = out[p];
    res.computed = true;
    res.r_in = walked.r_in;
    res.x_in = walked.x_in;
    res.del = walked.del;
    if (network.line_zo != 0) {
      res.has_swr = true;
      res.swr = classic_swr(walked.r_in, walked.x_in, network.line_zo);
    }
  }
  return out;
}

}  // namespace vespad
