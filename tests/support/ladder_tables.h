// The model's tables set for a test in one call each: the classic
// calculation's tests and the result cells' tests share them.
#pragma once

#include <vector>

#include "model/model.h"
#include "model/network.h"

namespace test {

struct Element {
  vespad::ElementType type;
  double react;
};

// Elements 1 to n, each at 1 MHz.
inline void set_network(const std::vector<Element>& network) {
  vespad::network.elem_no = static_cast<std::int16_t>(network.size());
  for (std::size_t k = 0; k < network.size(); ++k) {
    vespad::network.elem_type[k + 1] = network[k].type;
    vespad::network.elem_react[k + 1] = network[k].react;
    vespad::network.elem_freq[k + 1] = 1;
  }
}

inline void set_load(int point, double f, double rr, double xx) {
  vespad::network.freq[point] = f;
  vespad::network.r[point] = rr;
  vespad::network.x[point] = xx;
}

// The same into a model of the test's own: elements 1 to n at 1 MHz, and
// load point `point` (1 to 3).
inline void set_network(vespad::Model& m, const std::vector<Element>& network) {
  m.elem_count = static_cast<int>(network.size());
  for (std::size_t k = 0; k < network.size(); ++k)
    m.elements[k] = {network[k].type, network[k].react, 1, 0, false};
}

inline void set_load(vespad::Model& m, int point, double f, double rr, double xx) {
  m.loads[static_cast<std::size_t>(point - 1)] = {f, rr, xx};
}

}  // namespace test
