// The result cells of the data screen: each load point's VSWR, phase shift
// and input impedance, drawn from the classic calculation (model/calc.h).
#pragma once

#include <string>

#include "console/screen.h"
#include "model/model.h"

namespace vespad {

// The two texts of a result row, 23 characters each: "| VSWR | PHASE |"
// from column 34 and "| R | X |" from column 56, each cell as cell_text
// gives it, with the overflow texts for results too large (or not finite) to
// show: "**OVER**" in a cell, "| ****OVER | FLOW**** |" when the input R and
// |X| are both 100000 or more.
std::string swr_cells_text(double swr, double phase);
std::string input_cells_text(double r_in, double x_in);

// Calculates `model` and writes the result cells (columns 34 to 78 of row
// 19 + the point's number) of every non-empty load point into `s`. While
// Z0 is not set those cells are blanked instead, so no earlier result stays
// on screen as if current. Returns false exactly when results could not be
// shown because Z0 is not set and some load point is not empty; true
// otherwise. Rows of empty load points are not touched; the cursor is left
// after the last text.
bool draw_results(con::Screen& s, const Model& model);

}  // namespace vespad
