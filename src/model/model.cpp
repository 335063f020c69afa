#include "model/model.h"

#include <cstring>

namespace vespad {

Model draft_model() {
  Model s;
  s.elem_count = network.elem_no;
  for (int j = 1; j <= network.elem_no; ++j)
    s.elements[static_cast<std::size_t>(j - 1)] = {network.elem_type[j],  network.elem_react[j],
                                                   network.elem_freq[j],  network.elem_q[j],
                                                   network.elem_fixed[j], network.elem_two[j]};
  for (int p = 1; p <= kLoadPoints; ++p)
    s.loads[static_cast<std::size_t>(p - 1)] = {network.freq[p], network.r[p], network.x[p]};
  s.z0 = network.line_zo;
  s.label = network.label;
  static_cast<ModelSettings&>(s) = network;
  return s;
}

void set_draft(const Model& s) {
  network.elem_no = static_cast<integer>(s.elem_count);
  for (int j = 1; j <= kMaxElements; ++j) {
    ElementValue e =
        j <= s.elem_count ? s.elements[static_cast<std::size_t>(j - 1)] : ElementValue{};
    network.elem_type[j] = e.type;
    network.elem_react[j] = e.react;
    network.elem_freq[j] = e.freq;
    network.elem_q[j] = e.q;
    network.elem_fixed[j] = e.fixed;
    network.elem_two[j] = e.two;
  }
  for (int p = 1; p <= kLoadPoints; ++p) {
    const LoadValue& l = s.loads[static_cast<std::size_t>(p - 1)];
    network.freq[p] = l.freq;
    network.r[p] = l.r;
    network.x[p] = l.x;
  }
  network.line_zo = s.z0;
  std::memset(network.label, 0, sizeof network.label);
  std::strncpy(network.label, s.label.c_str(), kLabelMax);
  static_cast<ModelSettings&>(network) = s;
}

}  // namespace vespad
