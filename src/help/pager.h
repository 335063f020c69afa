// The help pager: the pages of help and the keys that turn them, drawn
// into a given screen (the component that shows them over the data screen
// is screen/help_screen.h).
#pragma once

#include "console/screen.h"

namespace vespad {

// What a key does on page `page` of the help.
struct HelpTurn {
  enum class Kind {
    ignored,  // nothing
    turned,   // `page` is drawn again (the same one at either end)
    leave,    // Esc: the help closes
  };
  Kind kind = Kind::ignored;
  int page = 0;
};
// Enter, the down arrow and PgDn turn to the next page, the up arrow and
// PgUp to the one before, within the pages; Esc leaves. `code` is a key
// code or an extended key's scan code, taken alike (so P, the down arrow's
// scan code, turns too, as it always has).
HelpTurn help_key(int page, int code);

// Page `pg` (clamped to 0 to kHelpPages - 1): clears the window of `s`,
// hides the cursor and draws the page with the key legend on row 25.
void draw_help_page(con::Screen& s, int pg);
// The same on the console's screen.
void page(int pg);

}  // namespace vespad
