// The band page: the VSWR across the carrier (load point 1's frequency) and
// its sidebands as a plot, and for each offset the VSWR below and above and
// the symmetry of the reflection about the carrier, at the common point and,
// through the line, at the transmitter. The parts are the coils and
// capacitors of their reactances, whatever the calculation's mode.
#pragma once

#include "console/screen.h"

namespace vespad {

// Draws the page into `s`, rows 1 to 24 (row 25 is the caller's): a pure
// function of the model, for the terminal, the hard copy and --print.
void draw_band_page(con::Screen& s, bool utf8);

// The page's entries on row 24; each returns whether the model changed.
// The offsets: one to six numbers above 0 and at most 100 kHz, apart by
// spaces or commas; the line's length at the carrier, 0 to 360 degrees
// (0: no line); its impedance (0 or empty: Z0).
bool ask_band_offsets();
bool ask_line_degrees();
bool ask_line_z0();

}  // namespace vespad
