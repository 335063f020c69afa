// The element columns of the data screen and the input marker.
#pragma once

#include <string>

#include "console/screen.h"
#include "model/model.h"

namespace vespad {

// Draws element column k (1 to 6) of `model` into `s`, with "fixed" above
// it on row 4 when the fit leaves it as it is, and moves the input marker
// to the end of the network.
void draw_element(con::Screen& s, const Model& model, int k);

// Blanks column k (an element gone from `model`, which ends before it) and
// moves the input marker to the end of the network.
void draw_no_element(con::Screen& s, const Model& model, int k);

// The text of row 13 for reactance X (ohms) at f (MHz), exactly one cell
// wide: the inductance in microhenries or the capacitance in picofarads, in a
// larger unit (nf, uf; mh) or e-notation when the number would not fit.
std::string component_value_text(double react, double frequency);

// The same value without the cell's leading blanks ("31831.0pf"), for a
// line of text that names the element, so the line and the cell agree.
std::string component_value_trimmed(double react, double frequency);

}  // namespace vespad
