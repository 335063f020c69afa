// The other stations page's prompts: another carrier on the tower, its
// frequency, the tower's impedance there and its power.
#pragma once

#include "model/model.h"

namespace vespad {

// Asks for other carrier k (1 to 3; beyond the carriers named, the next
// one) of `draft` on row 24: its frequency (0 removes it, empty keeps it),
// the tower's R (empty: from the sweep) and X there, and the station's
// power at the tower (empty or 0: not known). True when it changed the
// draft; false when nothing changed or it was given up.
bool ask_other_carrier(Model& draft, int k);

}  // namespace vespad
