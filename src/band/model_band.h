// The band as a model has it: its elements as parts with their Q, its band
// settings, and its load across the band (the attached measurement's, else
// the load points'). Pure functions of the model it is handed; draws
// nothing.
#pragma once

#include <vector>

#include "band/band.h"
#include "model/ladder.h"
#include "model/model.h"

namespace vespad::band {

// The elements of `m` (1 to elem_count), load side first, each with its own
// Q or, without one, the model's q_inductor or q_capacitor for its kind.
std::vector<Part> parts_of_network(const Model& m);
// band_offsets_khz, line_degrees, the line's impedance and the VSWR limits
// (band::limited_frequencies of it gives the limited frequencies).
Settings settings_of_network(const Model& m);
// The load points that are not empty, in order, as the band sees them.
std::vector<LoadPointValue> load_points_of_network(const Model& m);
// Whether `f_mhz` lies beyond the span of the load points of `m` (two or
// more at distinct frequencies; one is taken as it is): a load kept in the
// file there is an extrapolation of the kept points, as a typed one would
// be.
bool beyond_the_load_points(const Model& m, double f_mhz);
// Whether a band point's load is both kept in the file and extrapolated.
bool kept_and_extrapolated(const Model& m, const BandPoint& p);
// The load across the band: the measurement `m` has attached, else its load
// points.
LoadModel load_model_of_network(const Model& m);

// Whether any part of `m` loses power: a Q set for the network or an
// element.
bool network_has_losses(const Model& m);

}  // namespace vespad::band
