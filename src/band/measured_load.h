// The sweep a model has attached (its `sweep`, a part of the model that
// undo puts back with the rest): the load points and the band take R and X
// from it. Where it is missing, or gives no value at a load point's
// frequency, the point keeps the R and X the network file kept for it.
#pragma once

#include <string>

#include "band/band.h"
#include "measure/sweep.h"
#include "model/model.h"
#include "model/sweep.h"
#include "text/error.h"

namespace vespad::band {

// The load `attached` gives at a frequency (nothing outside it); empty
// without samples.
MeasuredLoad measured_load_of(const AttachedSweep& attached);

// R and X of a load point at `freq_mhz` from the sweep `attached`, or the
// error at the sweep's name: out_of_range, "SWEEP: F MHz is outside the
// sweep (LOW to HIGH MHz)", or the limit a typed R or X has when the
// sweep's value lies beyond it; why the sweep could not be read where it
// is missing (not_found, "no measurement is attached", where none is
// named).
outcome::Expected<measure::Impedance> measured_load(const AttachedSweep& attached, double freq_mhz);

// Whether load point `p` (1 to 3) of `m` keeps the R and X the file kept:
// the model names a measurement, the point is not empty, and the model's
// sweep is missing or gives it no value.
bool point_kept(const Model& m, int p);
// The first such point, 0 for none.
int first_kept_point(const Model& m);

// What fill_measured_points found.
struct Filled {
  int kept = 0, first_kept = 0;      // points the sweep gives no value, which keep theirs
  int differ = 0, first_differ = 0;  // points whose kept R and X the sweep now changes
  double was_r = 0, was_x = 0;       // the first of those as it was kept
};

// Gives every load point of `s` that has a frequency the R and X of the
// sweep `s` has attached; a point the sweep gives no value (it is missing,
// or does not reach the point) keeps the R and X it has, as the file kept
// them. What it found, or, where such a point has none to keep (a file of
// an earlier vespad), the sweep's refusal followed by that, at the sweep's
// name and of its kind.
outcome::Expected<Filled> fill_measured_points(Model& s);

}  // namespace vespad::band
