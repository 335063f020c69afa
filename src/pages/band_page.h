// The band page: the VSWR across the carrier (load point 1's frequency) and
// its sidebands as a plot, and for each offset the VSWR below and above and
// the symmetry of the reflection about the carrier, at the common point and,
// through the line, at the transmitter. The parts are the coils and
// capacitors of their reactances, whatever the calculation's mode.
#pragma once

#include "console/screen.h"
#include "model/model.h"

namespace vespad {

// Draws the page of `m` into `s`, rows 1 to 24 (row 25 is the caller's): a
// pure function of the model, for the terminal, the hard copy and --print.
void draw_band_page(con::Screen& s, const Model& m, bool utf8);

}  // namespace vespad
