// F4, tune: the chosen element's component value (its uH or pF) stepped by
// 1 % or 10 % a key, the results recalculated after every step.
#pragma once

#include <string>

namespace vespad {

// Changes element j's component value by `percent` (+1, -1, +10 or -10):
// an inductive reactance scales with the inductance, a capacitive one with
// the inverse of the capacitance, and the sign never changes. A step whose
// reactance would leave the element limits (or not change at all) is refused:
// false, and nothing changes. Model only; draws nothing.
bool tune_step(int j, double percent);

// The tune line of row 24 for element j, at most 79 characters:
// "TUNE #3 series 1.234uh: ..." and the keys.
std::string tune_line_text(int j);

// Runs tune mode from a menu. Without elements: the bell and a notice.
// Otherwise row 24 is the tune line and element 1's column is highlighted
// (attribute 0x70; a '>' before its number on row 6, so a hard copy shows it
// too). Up/Down step the value by +/-1 %, PgUp/PgDn by +/-10 %, Left/Right
// choose the element; after each step the element's cells and the result
// cells are redrawn. Enter keeps the network, Esc puts back the whole model
// as it was when tuning began; any other key rings. Leaves row 24 blank and
// the highlight removed.
//
// Returns what was done, for the undo history, when Enter kept a network
// that differs from the one tuning began with ("tune element 3"); an empty
// text when nothing changed. The caller records a non-empty text as one undo
// step.
std::string run_tune();

}  // namespace vespad
