// The chart (F2) and details (F3) pages, opened over the data screen like the
// help pages: each saves the screen, draws its page into the same 80x25 cell
// screen and reads keys until Esc, then puts the screen back exactly as it
// was (cells, cursor, cursor shape). On either page F2 shows the chart and F3
// the details; on the details page PgDn and PgUp turn between its two pages
// and P asks for the transmitter power. Ctrl+P makes a hard copy of the page
// shown, as anywhere. Other keys are ignored.
#pragma once

#include <string>

namespace vespad {

// utf8: whether the terminal shows Unicode (braille, Γ, °); ASCII otherwise.
// Both return whether a setting was changed on a page (the power on the
// details page, the offsets and the line on the band page), which the
// caller records as a command once the data screen is back. B on either
// opens the band page (band_page.h); F2 and F3 lead back.
bool chart_page(bool utf8);
bool details_page(bool utf8);

// Registers the chart and details pages for `vespad --print --page=NAME`
// ("chart", "details": both its pages); the chart is drawn in braille when the locale's
// character set is UTF-8, as on the terminal.
void add_pages_to_print();

// Whether the locale's character set (LC_CTYPE, as the program set it) is
// UTF-8: what the terminal backend decides its glyphs by.
bool utf8_locale();

// The power prompt of the details page, on row 24: asks until the text is
// empty (the power stays) or a power within 0.001 to 1000 kW (power_kw takes
// it); a value outside rings and says the range on row 25. Returns whether
// power_kw changed.
bool ask_power();

}  // namespace vespad
