// F6's fit: the values that make the worst VSWR as low as it can be, over
// the load points or over the band, found while row 25 shows the best so
// far (Esc stops it), then shown like a tune: Enter keeps, Esc restores.
// Its first prompt also sets the efficiency floor (E).
#pragma once

#include <string>

#include "fit/fit.h"
#include "text/error.h"

namespace vespad {

// Runs the fit from the design menu on a draft of the committed model: the
// fitted values are shown, and Enter commits them. Returns the name of that
// undo step ("fit over the band (7 frequencies)") when they were kept,
// empty when the fit was given up, refused or restored (its draft dropped).
std::string run_fit();

// Row 25's notices of the fit, each within 79 columns at its longest.
// Why a network cannot be fitted, and what to do; for
// fit::Refusal::nlopt_unloadable, `unloaded` is the loader's refusal, of
// which row 25 shows the system's reason (its cause) where it has one.
std::string fit_refusal_text(fit::Refusal why, const outcome::Error& unloaded = {});
// The best so far while the fit runs: the worst VSWR, or with limits the
// largest limit ratio.
std::string fit_progress_text(double best, bool limited = false);
inline constexpr const char* kFitCancelled = "fit cancelled: the network is as it was";
// Why a floor typed was refused.
inline constexpr const char* kEfficiencyFloorText =
    "efficiency floor must be 0 (off) to 99.9 %, or D for the default";
// No values within the bounds reach the floor: the best found, and that
// nothing changed.
std::string fit_out_of_reach_text(double floor_pct, double best_pct);

}  // namespace vespad
