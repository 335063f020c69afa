// F6's fit: the values that make the worst VSWR as low as it can be, over
// the load points or over the band, found while row 25 shows the best so
// far (Esc stops it), then shown like a tune: Enter keeps, Esc restores.
#pragma once

#include <string>

namespace vespad {

// Runs the fit from the design menu. Returns the name of the undo step
// ("fit over the band (7 frequencies)") when the fitted values were kept,
// empty when the fit was given up, refused or restored.
std::string run_fit();

// The result line of a fit: "worst VSWR 1.186 -> 1.055 over ...", with "losses
// included" when a part has a Q.
std::string fit_summary(double before, double after, const std::string& over, bool lossy);

}  // namespace vespad
