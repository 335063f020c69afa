// F6, design: a starting network that matches load point 1 to Z0, asked for
// on row 24 and put in place of the elements.
#pragma once

#include <string>

#include "design/design.h"

namespace vespad {

// Puts `n` in place of the network, each element at load point 1's
// frequency, and redraws the whole data screen with the results and the
// mode markers. Model and screen; asks nothing.
void take_network(const design::Network& n);

// Runs the design command from a menu. Needs Z0 and load point 1 (otherwise
// the bell and a notice on row 25 saying what to enter). Asks on row 24 for
// the form: <L> two elements, <T> tee or <P> pi (Enter or Esc: nothing is
// done); for the tee and the pi then for the phase shift in degrees, with
// the bell and a notice of the allowed range for a value outside -170 to
// 170 or 0 (an empty entry ends the command with the bell). The L solutions
// are shown one at a time, each in place on the data screen with its
// results: Left/Right go through them, Enter takes the one shown, Esc puts
// back the network as it was. A tee or pi is taken at once. A design that
// cannot be made says why on row 25, with the bell, and changes nothing.
//
// Returns what was done, for the undo history, when a design was taken
// ("design an L network", "design a tee, phase shift 45"); an empty text
// otherwise. The caller records a non-empty text as one undo step.
std::string run_design();

}  // namespace vespad
