#include "pages/smith.h"

#include <cmath>

#include "model/calc.h"
#include "model/ladder.h"

namespace vespad {
namespace {

// Along a constant-r circle, z = r + jx with x = (r + 1) tan a for a in
// (-pi/2, pi/2): Γ = 1 - 2 / (r + 1 + jx) = c - rho e^(-2ja) with
// c = r / (r + 1) and rho = 1 / (r + 1), so even steps of a are even steps
// of angle on the circle, and its arc length is 2 rho |a1 - a0|.
double circle_angle(double re, double im) {
  return std::atan2(im, re + 1);
}

}  // namespace

Complex reflection(Complex z_norm) {
  return reflection_of(z_norm, 1.0);
}

std::vector<SeenElement> seen_elements(const Model& m, int p) {
  std::vector<SeenElement> out;
  const double freq = m.loads[static_cast<std::size_t>(p - 1)].freq;
  for (int j = 1; j <= m.elem_count; ++j) {
    const ElementValue& e = m.elements[static_cast<std::size_t>(j - 1)];
    if (e.type != ser && e.type != par) continue;
    out.push_back({j, e.type == ser, reactance_at(e, freq, m.follow_frequency)});
  }
  return out;
}

std::vector<Complex> node_impedances(const Model& m, int p) {
  // The chart is the lossless network, each element at the reactance the
  // load point sees.
  const LoadValue& load = m.loads[static_cast<std::size_t>(p - 1)];
  std::vector<Part> parts;
  for (const SeenElement& e : seen_elements(m, p)) parts.push_back({e.series, e.react, 0, 0});
  std::vector<Complex> nodes;
  vespad::node_impedances(parts, Complex(load.r, load.x), load.freq, Reactances::as_entered, nodes);
  return nodes;
}

std::vector<Complex> element_arc(Complex z_from, double react, bool series, double max_step) {
  // A parallel element works on the admittance y = g + jb, whose Γ is minus
  // that of an impedance of the same value: the same walk, mirrored.
  Complex w = series ? z_from : 1.0 / z_from;
  double shift = series ? react : -1 / react;  // what the element adds to w's imaginary part
  double base = w.real();
  double a0 = circle_angle(base, w.imag());
  double a1 = circle_angle(base, w.imag() + shift);
  double arc = 2 * std::fabs(a1 - a0) / (base + 1);
  // Not finite where an impedance is beyond a double: one step, then.
  double count = std::ceil(arc / max_step);
  if (!(count >= 1)) count = 1;
  if (count > 100000) count = 100000;
  int steps = static_cast<int>(count);
  std::vector<Complex> out;
  out.reserve(static_cast<std::size_t>(steps) + 1);
  for (int k = 0; k <= steps; ++k) {
    double im;
    if (k == 0)
      im = w.imag();
    else if (k == steps)
      im = w.imag() + shift;
    else
      im = (base + 1) * std::tan(a0 + (a1 - a0) * k / steps);
    Complex g = reflection(Complex(base, im));
    out.push_back(series ? g : -g);
  }
  return out;
}

std::vector<Complex> path_reflections(const Model& m, int p, double z0, double max_step) {
  std::vector<Complex> nodes = node_impedances(m, p);
  std::vector<SeenElement> elems = seen_elements(m, p);
  std::vector<Complex> out{reflection(nodes[0] / z0)};
  for (std::size_t k = 0; k < elems.size(); ++k) {
    std::vector<Complex> arc =
        element_arc(nodes[k] / z0, elems[k].react / z0, elems[k].series, max_step);
    out.insert(out.end(), arc.begin() + 1, arc.end());
  }
  return out;
}

}  // namespace vespad
