// The help pager: the pages of help over the data screen.
#pragma once

namespace vespad {

// Shows the pages from `first` (0 to kHelpPages - 1; the first unless
// told) until Esc, then puts the screen back.
void help(int first = 0);
// Clears the screen, hides the cursor and draws page pg (0 to kHelpPages - 1) with the
// key legend on row 25.
void page(int pg);

}  // namespace vespad
