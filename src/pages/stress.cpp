#include "pages/stress.h"

#include <cmath>

namespace vespad {
namespace {

const double kSqrt2 = std::sqrt(2.0);
constexpr double kPi = 3.14159265358979323846;

// An angle in radians as degrees from -180 to 180.
double degrees(double radians) {
  return std::remainder(radians, 2 * kPi) * 180 / kPi;
}

PointDetails point_details(int p, double power_w) {
  PointDetails d;
  d.computed = true;
  d.nodes = node_impedances(p);
  std::vector<SeenElement> elems = seen_elements(p);

  // At the input: P = |I|² R, with I as the phase reference.
  Complex z_in = d.nodes.back();
  d.i_in = Complex(std::sqrt(power_w / z_in.real()), 0);
  d.v_in = d.i_in * z_in;

  // Back from the input to the load, one element at a time, by ratios of
  // the node impedances rather than by differences: V = I Z at every node, a
  // series element passes the current on, a parallel one the voltage. So no
  // figure is a small difference of large ones (a network of high Q would
  // lose its digits), and the power |I|² Re Z is handed on intact, since a
  // series element keeps Re Z and a parallel one Re 1/Z.
  Complex current = d.i_in;
  // The phases by angles rather than by the phasors, so that they hold
  // where a current or a voltage is beyond a double: the load current is the
  // input's times nodes[k+1] / nodes[k] for each parallel element k.
  double current_turn = 0;
  d.elements.resize(elems.size());
  for (std::size_t k = elems.size(); k-- > 0;) {
    const SeenElement& e = elems[k];
    ElementStress& s = d.elements[k];
    s.slot = e.slot;
    s.series = e.series;
    s.react = e.react;
    Complex v = current * d.nodes[k + 1];
    if (e.series) {
      s.i_rms = std::abs(current);
      s.v_peak = kSqrt2 * s.i_rms * std::fabs(e.react);
    } else {
      s.v_peak = kSqrt2 * std::abs(v);
      s.i_rms = std::abs(v) / std::fabs(e.react);
      current = v / d.nodes[k];
      current_turn += std::arg(d.nodes[k + 1]) - std::arg(d.nodes[k]);
    }
  }
  Complex v = current * d.nodes[0];
  d.v_load = v;
  d.i_load = current;
  d.p_in_w = (d.v_in * std::conj(d.i_in)).real();
  d.p_load_w = (d.v_load * std::conj(d.i_load)).real();
  d.current_phase_deg = degrees(current_turn);
  d.voltage_phase_deg = degrees(current_turn + std::arg(d.nodes[0]) - std::arg(z_in));

  if (line_zo != 0) {
    d.has_z0 = true;
    Mismatch m = mismatch_of(z_in, line_zo);
    d.gamma = m.gamma;
    d.return_loss_db = m.return_loss_db;
    d.mismatch_loss_db = m.mismatch_loss_db;
    d.vswr = m.vswr;
  }
  return d;
}

}  // namespace

Mismatch mismatch_of(Complex z, double z0) {
  Mismatch out;
  Complex zn = z / z0;
  out.gamma = reflection(zn);
  double re = zn.real();
  double m = std::abs(out.gamma);
  out.return_loss_db = -20 * std::log10(m);
  if (!std::isfinite(re) || !std::isfinite(zn.imag()) || !(re > 0)) {
    out.vswr = out.mismatch_loss_db = HUGE_VAL;
    return out;
  }
  // 1 - |Γ|² = 4 re / |z + 1|² = re / h² with h = |z + 1| / 2 (no overflow
  // where |z| is large), so the VSWR is ((1 + |Γ|) h)² / re.
  double h = std::abs(zn + 1.0) / 2;
  double t = (1 + m) * h;
  out.vswr = std::fmax(1, t * (t / re));
  // Near a match 1 - |Γ|² is nearly 1 and log1p keeps the small loss's
  // digits; elsewhere the loss is 20 log10 h - 10 log10 re.
  out.mismatch_loss_db = m * m < 0.5 ? -10 * std::log1p(-m * m) / std::log(10.0)
                                     : 20 * std::log10(h) - 10 * std::log10(re);
  return out;
}

NetworkDetails compute_details() {
  NetworkDetails out;
  out.power_kw = power_kw;
  for (int p = 1; p <= kLoadPoints; ++p) {
    if (freq[p] == 0) continue;
    PointDetails& d = out.points[static_cast<std::size_t>(p)] = point_details(p, power_kw * 1000);
    if (d.has_z0 && (out.worst_point == 0 || d.vswr > out.worst_vswr)) {
      out.worst_point = p;
      out.worst_vswr = d.vswr;
    }
    for (const ElementStress& s : d.elements) {
      auto slot = static_cast<std::size_t>(s.slot);
      out.max_i_rms[slot] = std::fmax(out.max_i_rms[slot], s.i_rms);
      out.max_v_peak[slot] = std::fmax(out.max_v_peak[slot], s.v_peak);
    }
  }
  return out;
}

}  // namespace vespad
