// The array page: a directional site at a glance, drawn as a pure function
// of the site into a cell screen. Rows 1 to 3 the site (its label, carrier,
// powers, Z0 and the windows), rows 5 to 12 each tower's target, what the
// site as built gives and whether it lies within its windows, rows 14 to
// 20 each tower's drive impedance and power as built beside what the
// targets ask, rows 22 and 23 the common point and the transmitter's load.
// Rows 24 and 25 are left blank (the prompt and key rows of a run).
// Page 2: each part of each network at the regulators' input power (its
// reactance, current, peak voltage, kvar and loss), as the details page
// gives them for one network. Page 3: each part's sensitivity, how far a
// 1 % change of it moves each tower's ratio and phase, three towers to a
// set of columns. Pages 2 and 3 are lists that scroll: where a list is
// longer than the screen, row 23 says which of its lines are shown.
#pragma once

#include "array/site.h"
#include "console/screen.h"

namespace vespad {

inline constexpr int kArrayPages = 3;

// A page's list: how many lines it has, how many the screen shows at once,
// and the first shown (from 0). Page 1 has none (all 0).
struct ArrayPageList {
  int lines = 0;
  int window = 0;
  int first = 0;
};

// Draws page `page` (1 to kArrayPages) of the site into `s`, its list from
// line `first` (brought within the list); gives where the list stands as
// drawn.
ArrayPageList draw_array_page(con::Screen& s, const array::Site& site, int page = 1, int first = 0);

}  // namespace vespad
