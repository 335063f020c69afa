// The editor of elements of two parts (a tank or a resonant branch): Ctrl+T
// at the element sub-menu places a new one, and C on one opens it again.
// It asks the form, series or parallel, the coil, the capacitor and the
// frequency the data screen takes its reactance at (load point 1's unless
// another is typed), into a draft the element sub-menu commits.
#pragma once

#include "model/model.h"

namespace vespad {

// Asks for element k of `draft` as a two-part element, each answer's
// default the element's own when it is one already. Stored into the draft
// (its fixed mark and its freed resonance stay) and its column drawn: ok; given up: not_ok, the
// draft as it was.
int two_part_data(Model& draft, int k);

// Ctrl+T: a new two-part element at a position the user picks (1 to one
// past the last; asked only when there is an element). Returns the
// position, its draft then holding the result; 0 when it was given up.
int enter_two_part(Model& draft);

}  // namespace vespad
