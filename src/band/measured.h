// The sweep attached to the open network (its `sweep`, a part of the model
// that undo puts back with the rest): the load points and the band take R
// and X from it. Where it is missing, or gives no value at a load point's
// frequency, the point keeps the R and X the network file kept for it.
#pragma once

#include <memory>
#include <string>

#include "band/band.h"
#include "measure/sweep.h"
#include "model/sweep.h"

namespace vespad {
struct Model;
struct LoadValue;
}  // namespace vespad

namespace vespad::band {

// Attaches `sweep`, named `name` as the user gave it (for messages and row
// 2); every figure of the band then comes from it.
void attach_sweep(measure::Sweep sweep, const std::string& name);
void attach_sweep(const std::shared_ptr<const measure::Sweep>& sweep, const std::string& name);
// The network names a sweep that cannot be read: none is attached, and
// `why` ("SWEEP: No such file or directory") says why until the next
// attach or detach; `absent`: it is not there at all.
void attach_missing_sweep(const std::string& why, bool absent = false);
// No sweep, missing or not.
void detach_sweep();
// The attached sweep, or null.
const measure::Sweep* attached_sweep();
// Why the sweep the network names is missing; empty when it is not.
const std::string& missing_sweep_why();
// The load `attached` gives at a frequency (nothing outside it); empty
// without samples.
MeasuredLoad measured_load_of(const AttachedSweep& attached);

// R and X of a load point at `freq_mhz` from the attached sweep. False with
// "SWEEP: F MHz is outside the sweep (LOW to HIGH MHz)" outside it, or the
// limit a typed R or X has when the sweep's value lies beyond it.
bool measured_load(double freq_mhz, double& r, double& x, std::string& error);

// Whether load point `p` (1 to 3) of the model keeps the R and X the file
// kept: the network names a measurement, the point is not empty, and the
// sweep is missing or gives it no value.
bool point_kept(int p);
// The first such point, 0 for none.
int first_kept_point();
// The same of `model`.
bool point_kept(const Model& model, int p);
int first_kept_point(const Model& model);

// What fill_measured_points found.
struct Filled {
  int kept = 0, first_kept = 0;      // points the sweep gives no value, which keep theirs
  int differ = 0, first_differ = 0;  // points whose kept R and X the sweep now changes
  double was_r = 0, was_x = 0;       // the first of those as it was kept
};

// Gives every load point of `s` that has a frequency the attached sweep's R
// and X; a point the sweep gives no value (it is missing, or does not reach
// the point) keeps the R and X it has, as the file kept them. False where
// such a point has none to keep (a file of an earlier vespad), with the
// sweep's refusal and that.
bool fill_measured_points(Model& s, Filled& filled, std::string& error);
bool fill_measured_points(Model& s, std::string& error);

}  // namespace vespad::band
