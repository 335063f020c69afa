#include "pages/stress.h"

#include <cmath>

namespace vespad {
namespace {

const double kSqrt2 = std::sqrt(2.0);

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
    }
  }
  Complex v = current * d.nodes[0];
  d.v_load = v;
  d.i_load = current;
  d.p_in_w = (d.v_in * std::conj(d.i_in)).real();
  d.p_load_w = (d.v_load * std::conj(d.i_load)).real();

  if (line_zo != 0) {
    d.has_z0 = true;
    d.gamma = reflection(z_in / line_zo);
    double m = std::abs(d.gamma);
    d.return_loss_db = -20 * std::log10(m);
    d.mismatch_loss_db = -10 * std::log10(1 - m * m);
    d.vswr = vswr_of(m);
  }
  return d;
}

}  // namespace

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
