// The calculation: for each load point, the input impedance of the ladder
// network, its phase shift and the VSWR of the input impedance against Z0.
// Pure: its working values are its own locals, and screen/results.h draws
// the result cells from what it returns.
#pragma once

#include <array>

#include "model/model.h"

namespace vespad {

// What the calculation found for one load point.
struct PointResult {
  bool computed = false;  // the load point is not empty
  double r_in = 0, x_in = 0, del = 0;
  bool has_swr = false;  // Z0 was set, so swr holds the VSWR
  double swr = 0;
};

// An element's reactance at a load point of `freq_mhz`: as entered, or,
// with `follow_frequency` (the model's mode), what a fixed coil (X grows
// with f) or capacitor (|X| falls with f) entered at the element's own
// frequency shows there.
double reactance_at(const ElementValue& e, double freq_mhz, bool follow_frequency);

// The arithmetic alone: walks the elements of `m` for every load point and
// computes the VSWR while Z0 is set. Reads the model, writes nothing, shows
// nothing. Index 1 to 3 of the result is load point 1 to 3.
std::array<PointResult, 4> calc_results(const Model& m);

}  // namespace vespad
