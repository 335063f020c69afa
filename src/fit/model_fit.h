// The fit of a model: its problem from the model's elements, load points
// and settings, and the model the fitted reactances make.
#pragma once

#include "fit/fit.h"
#include "model/model.h"

namespace vespad::fit {

// Over the load points in the model's present mode of the calculation (as
// entered, or following frequency), or over the band as the band page has
// it; the parts' Q as the model sets them; the elements marked fixed kept.
Problem problem_of_network(const Model& m, Over over);

// `m` with the fitted parts' reactances (element k + 1 for part k), and a
// tank's or a branch's coil and capacitor, their product (its resonance)
// as it was unless its resonance is free; kinds, frequencies, Q and marks
// stay.
Model take_fit(const Model& m, const Result& result);

}  // namespace vespad::fit
