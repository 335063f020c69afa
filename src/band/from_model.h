// The band as the open network has it: its elements as parts with their Q,
// its band settings, and its load across the band (the attached
// measurement's, else the load points'). Reads the model's tables; draws
// nothing.
#pragma once

#include <string>
#include <vector>

#include "band/band.h"
#include "model/ladder.h"

namespace vespad::band {

// Elements 1 to elem_no, load side first, each with its own Q or, without
// one, the network's q_inductor or q_capacitor for its kind.
std::vector<Part> parts_of_network();
// band_offsets_khz, line_degrees, the line's impedance and the VSWR limits
// (band::limited_frequencies of it gives the limited frequencies).
Settings settings_of_network();
// The load points that are not empty, in order, as the band sees them.
std::vector<LoadPointValue> load_points_of_network();
// Whether `f_mhz` lies beyond the span of the load points (two or more at
// distinct frequencies; one is taken as it is): a load kept in the file
// there is an extrapolation of the kept points, as a typed one would be.
bool beyond_the_load_points(double f_mhz);
// Whether a band point's load is both kept in the file and extrapolated.
bool kept_and_extrapolated(const BandPoint& p);
// The load across the band: the measurement attached, else the load points.
LoadModel load_model_of_network();

// Whether the network has a sweep attached (band/measured.h attaches it),
// and its name as the user gave it.
bool measurement_attached();
const std::string& measurement_name();

// Whether any part loses power: a Q set for the network or an element.
bool network_has_losses();

}  // namespace vespad::band
