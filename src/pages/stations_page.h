// The other stations page: for each other carrier on the tower (up to
// three), the tower's impedance there, what this network presents beside
// the tower, the rejection of that carrier at it and 10 kHz either side and
// its move for a 1 % drift of the traps' capacitors, and the warning where
// the carriers stand close; then each part's current and peak voltage from
// each carrier at its power and the rating of both together, with the
// carrier that gives the most.
#pragma once

#include "console/screen.h"
#include "model/model.h"

namespace vespad {

// Draws the page of `m` into `s`, rows 1 to 23 (24 and 25 are the
// caller's): a pure function of the model.
void draw_stations_page(con::Screen& s, const Model& m);

}  // namespace vespad
