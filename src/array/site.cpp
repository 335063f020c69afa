/*
 * Turns a network into a part list and back, and steps the nominal power up to the input power.
 */
#include "array/site.h"

namespace vespad::array {

std::vector<Part> parts_of(const Model& m) {
  return ladder_parts(m);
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
  // 5000 W itself takes the higher factor and gives 5400 W; 6000 W gives 6318 W.
  return nominal_w * (nominal_w <= 5000 ? 1.08 : 1.053);
}

}  // namespace vespad::array
