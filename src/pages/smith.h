// The geometry of the Smith chart page, as pure functions of the model: the
// impedance at every node of the ladder, the reflection coefficient of an
// impedance, and the arcs that each element draws between two nodes.
#pragma once

#include <complex>
#include <vector>

#include "model/model.h"

namespace vespad {

using Complex = std::complex<double>;

// Γ = (z - 1) / (z + 1) of an impedance normalised to Z0. An impedance too
// large to be finite is an open circuit: Γ = 1.
Complex reflection(Complex z_norm);

// One element as load point p of a model sees it: its type (ser or par) and
// its reactance at the load point's frequency (reactance_at, so the model's
// mode of the calculation holds).
struct SeenElement {
  int slot = 0;  // 1 to elem_no
  bool series = true;
  double react = 0;  // ohms
};

// The elements of `m` present (slots 1 to elem_count with a type), load side
// first.
std::vector<SeenElement> seen_elements(const Model& m, int p);

// The impedance in ohms at every node of the ladder of `m` for load point p
// (1 to 3, not empty): [0] the load, [k] after the k-th element present, the
// last the input. Series: z + jX; parallel: 1 / (1/z + 1/(jX)).
std::vector<Complex> node_impedances(const Model& m, int p);

// Γ sampled along the arc an element draws from the normalised impedance
// z_from: a series element of normalised reactance `react` keeps the resistance
// (constant-r circle), a parallel one of normalised reactance x keeps the
// conductance (constant-g circle). The samples lie evenly in angle on that
// circle, at most max_step apart (in units of Γ), first z_from's Γ, last the
// Γ after the element.
std::vector<Complex> element_arc(Complex z_from, double react, bool series, double max_step);

// Γ of load point p's whole path through `m`, from the load to the input,
// normalised to z0 (> 0), sampled as element_arc does.
std::vector<Complex> path_reflections(const Model& m, int p, double z0, double max_step);

}  // namespace vespad
