// The calculation: for each load point, the input impedance of the ladder
// network, its phase shift and the VSWR of the input impedance against Z0.
#pragma once

#include <array>
#include <string>

namespace vespad {

// What the calculation found for one load point.
struct PointResult {
  bool computed = false;  // the load point is not empty
  double r_in = 0, x_in = 0, del = 0;
  bool has_swr = false;  // Z0 was set, so swr holds the VSWR
  double swr = 0;
};

// Element j's reactance at a load point of `freq_mhz`: as entered, or, while
// follow_frequency is on, what a fixed coil (X grows with f) or capacitor
// (|X| falls with f) entered at the element's own frequency shows there.
double reactance_at(int j, double freq_mhz);

// The arithmetic alone: walks the network for every load point and computes
// the VSWR while Z0 is set. Reads the tables, writes only the working values,
// shows nothing. Index 1 to 3 of the result is load point 1 to 3.
std::array<PointResult, 4> calc_results();

// The two texts of a result row, 23 characters each: "| VSWR | PHASE |"
// from column 34 and "| R | X |" from column 56, each cell as cell_text
// gives it, with the overflow texts for results too large (or not finite) to
// show: "**OVER**" in a cell, "| ****OVER | FLOW**** |" when the input R and
// |X| are both 100000 or more.
std::string swr_cells_text(double swr, double phase);
std::string input_cells_text(double r_in, double x_in);

// Recalculates and writes the result cells (columns 34 to 78 of row 19 + the
// point's number) of every non-empty load point. While Z0 is not set those
// cells are blanked instead, so no earlier result stays on screen as if
// current. Returns false exactly when results could not be shown because Z0
// is not set and some load point is not empty; true otherwise. Rows of empty
// load points are not touched; the cursor is left after the last text.
bool calc_net();

}  // namespace vespad
