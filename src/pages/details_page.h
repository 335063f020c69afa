// The details page (F3), two pages of it. Page 1: for each load point the
// impedance at every node, the reflection at the input with its return and
// mismatch loss, and the current and voltage of every element at the
// transmitter's power. Page 2: for each load point the phase of the load's
// current and voltage against the input's, beside the classic phase shift;
// each element's ratings for the modulation's peaks (rows 8 to 15) and each
// point's efficiency, loss and currents (rows 16 to 20). Page 3: the loss of
// every element at each point. With a Q set the figures include the parts'
// losses and the title says so. Page 4, where the network holds a tank or
// a resonant branch: each one's coil and capacitor, their values, RMS
// currents, peak voltages and losses at each point.
#pragma once

#include "console/screen.h"
#include "model/model.h"

namespace vespad {

// Draws the whole page `page` (1 to kDetailsPages) into `s` from the model `m`:
// rows 1 to 23, rows 24 and 25 blank (the prompt and key rows of the
// interactive page). Leaves the cursor as it was. utf8: whether the terminal
// shows the PC's glyphs (Γ, °, µ) as themselves; otherwise the page holds
// their ASCII stand-ins (G, o, u).
inline constexpr int kDetailsPages = 3;
// The pages of `m`'s details: kDetailsPages, and a fourth of each part of
// its tanks and branches where it holds one.
int details_pages(const Model& m);
void draw_details_page(con::Screen& s, const Model& m, bool utf8 = true, int page = 1);

// The columns of the layout: the row headings, then one column of 21 for
// each load point.
inline constexpr int kDetailsHeadWidth = 17;
inline constexpr int kDetailsColWidth = 21;
inline constexpr int details_column(int p) {
  return kDetailsHeadWidth + 1 + (p - 1) * kDetailsColWidth;
}

}  // namespace vespad
