// F6, design: a starting network that matches load point 1 to Z0, asked for
// on row 24 and put in place of the elements.
#pragma once

#include <string>

#include "design/design.h"
#include "model/model.h"

namespace vespad {

// Puts `n` in place of the draft's network, each element at load point 1's
// frequency, and redraws the whole data screen of the draft with the
// results and the mode markers. Asks nothing.
void take_network(Model& draft, const design::Network& n);

// Runs the design command from a menu. Needs Z0 and load point 1 (otherwise
// the bell and a notice on row 25 saying what to enter). Asks on row 24 for
// the form: <L> two elements, <T> tee or <P> pi (Enter or Esc: nothing is
// done). For the pi on a reactive load, whose classic phase shift and
// current phase differ, it asks which to design for: Enter the phase shift,
// C the current phase (Esc: nothing is done). The tee and the pi then ask
// for the phase in degrees, with the bell and a notice of the allowed range
// for a value outside it (the phase shift -170 to 170, not 0; the current
// phase that less the load's angle, or 360 degrees more or less); an empty
// entry ends the command with the bell. The L solutions
// are shown one at a time, each in place on the data screen with its
// results: Left/Right go through them, Enter takes the one shown, Esc puts
// back the network as it was. A tee or pi is taken at once. A design that
// cannot be made says why on row 25, with the bell, and changes nothing.
//
// The offers are a draft of the committed model: a design taken is
// committed, one undo step; one given up is dropped. Returns the name of
// that step ("design an L network", "design a tee, phase shift 45", "design
// a pi, current phase -90"); an empty text otherwise. F runs the fit
// (screen/fit_prompt.h) instead, which commits what it keeps in the same way.
std::string run_design();

}  // namespace vespad
