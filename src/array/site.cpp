#include "array/site.h"

namespace vespad::array {

std::vector<Part> parts_of(const Model& m) {
  std::vector<Part> parts;
  for (int k = 0; k < m.elem_count && k < kMaxElements; ++k) {
    const ElementValue& e = m.elements[k];
    if (e.type != ser && e.type != par) continue;
    if (e.two.form != ElementForm::plain) {
      // A tank or a resonant branch: each part with its own Q or the
      // network's for its kind.
      TwoPart two = e.two;
      if (!(two.q_l > 0)) two.q_l = m.q_inductor;
      if (!(two.q_c > 0)) two.q_c = m.q_capacitor;
      parts.push_back({e.type == ser, e.react, e.freq, 0, two});
      continue;
    }
    double q = e.q > 0 ? e.q : e.react > 0 ? m.q_inductor : m.q_capacitor;
    parts.push_back({e.type == ser, e.react, e.freq, q});
  }
  return parts;
}

Model with_parts(const Model& base, const std::vector<Part>& parts, double freq_mhz, Complex load) {
  Model m = base;
  m.elements = {};
  m.elem_count = static_cast<int>(parts.size());
  for (std::size_t k = 0; k < parts.size() && k < m.elements.size(); ++k)
    m.elements[k] = {parts[k].series ? ser : par, parts[k].react, freq_mhz, 0, false};
  m.loads[0] = {freq_mhz, load.real(), load.imag()};
  return m;
}

double input_power_w(double nominal_w) {
  return nominal_w * (nominal_w <= 5000 ? 1.08 : 1.053);
}

}  // namespace vespad::array
