// The details page (F3): for each load point the impedance at every node, the
// reflection at the input with its return and mismatch loss, and the current
// and voltage of every element at the transmitter's power.
#pragma once

#include "console/screen.h"

namespace vespad {

// Draws the whole page into `s` from the model: rows 1 to 23, rows 24 and 25
// blank (the prompt and key rows of the interactive page). Leaves the cursor
// as it was. utf8: whether the terminal shows the PC's glyphs (Γ, °) as
// themselves; otherwise the page holds their ASCII stand-ins (G, o).
void draw_details_page(con::Screen& s, bool utf8 = true);

// The columns of the layout: the row headings, then one column of 21 for
// each load point.
inline constexpr int kDetailsHeadWidth = 17;
inline constexpr int kDetailsColWidth = 21;
inline constexpr int details_column(int p) {
  return kDetailsHeadWidth + 1 + (p - 1) * kDetailsColWidth;
}

}  // namespace vespad
