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

// The classic calculation's running impedance R + jX, a step at a time: a
// series element adds its reactance; a parallel one goes through the
// running admittance in the classic's own real arithmetic (conductance
// r / |z|², susceptance -x / |z|² - 1/X, then back), which has no figure
// (NaN) where |z|² is 0 or beyond a double. The design chooses its elements
// by the very same steps, so that what it offers is what the data screen
// then shows.
struct ClassicImpedance {
  double r = 0, x = 0;
  void series(double react) { x = x + react; }
  void shunt(double react);
  // The running admittance's parts, as the parallel step computes them.
  double mag() const { return r * r + x * x; }
  double g() const { return r / mag(); }
  double b() const { return (-x) / mag(); }
};

// The arithmetic alone: walks the elements of `m` for every load point and
// computes the VSWR while Z0 is set. Reads the model, writes nothing, shows
// nothing. Index 1 to 3 of the result is load point 1 to 3.
std::array<PointResult, 4> calc_results(const Model& m);

}  // namespace vespad
