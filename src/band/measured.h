// The sweep attached to the open network: its samples live here, beside the
// network and out of the undo steps; the load points and the band take R
// and X from it.
#pragma once

#include <string>

#include "measure/sweep.h"

namespace vespad {
struct Snapshot;
}

namespace vespad::band {

// Attaches `sweep`, named `name` as the user gave it (for messages and row
// 2); every figure of the band then comes from it.
void attach_sweep(measure::Sweep sweep, const std::string& name);
// The attached sweep, or null.
const measure::Sweep* attached_sweep();

// R and X of a load point at `freq_mhz` from the attached sweep. False with
// "SWEEP: F MHz is outside the sweep (LOW to HIGH MHz)" outside it, or the
// limit a typed R or X has when the sweep's value lies beyond it.
bool measured_load(double freq_mhz, double& r, double& x, std::string& error);

// Fills R and X of every load point of `s` that has a frequency from the
// attached sweep. False with the first point's refusal.
bool fill_measured_points(Snapshot& s, std::string& error);

}  // namespace vespad::band
