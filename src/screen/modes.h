// The modes beyond the classic calculation, and their markers at the right
// end of row 2 (the left part of row 2 names the open file).
#pragma once

#include <string>

#include "console/screen.h"
#include "model/model.h"

namespace vespad {

// The marker shown while reactances follow frequency, and where it starts.
inline constexpr const char* kFollowMarker = "REACTANCES FOLLOW FREQUENCY";
inline constexpr int kFollowMarkerColumn = 54;  // ends in column 80

// Draws the markers of the modes that are on in `model` at the right end of
// row 2 of `s` and blanks the place of those that are off; touches no other
// cell and leaves the cursor where it was.
void draw_mode_markers(con::Screen& s, const Model& model);

// F5: turns follow_frequency on or off, recalculates the results (draw_results),
// redraws the marker and commits the change. Returns its name in the undo
// history ("reactances follow frequency" / "reactances as entered").
std::string toggle_follow_frequency();

}  // namespace vespad
