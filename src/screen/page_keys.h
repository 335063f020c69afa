// The chart (F2) and details (F3) pages, opened over the data screen like the
// help pages: each saves the screen, draws its page into the same 80x25 cell
// screen and reads keys until Esc, then puts the screen back exactly as it
// was (cells, cursor, cursor shape). On each page F2 shows the chart, F3
// the details and F7 (or B) the band, and F1 the help at its page about the
// page shown, which Esc leaves for the page again; on the details page PgDn and PgUp turn between
// its three pages and its letter keys set what its figures are worked with: P the transmitter
// power, Q the Q of every coil and every capacitor, E one element's own Q (its number asked first),
// M the modulation's positive peak, V and I the margins on the peak voltage and the RMS current.
// Each asks on row 24. Ctrl+P makes a hard copy of the page shown, as anywhere. Other keys are
// ignored.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/limits.h"
#include "model/model.h"
#include "pages/details_page.h"

namespace vespad {

// Called once for each change made on a page, with the model it made and its
// name ("set power", "set Q of element 2", "set band offsets"): the caller
// commits it, its undo step.
using ChangeDone = std::function<void(const Model& changed, const std::string& what)>;

// utf8: whether the terminal shows Unicode (braille, Γ, °); ASCII otherwise.
// Both return whether a setting was changed on a page. The pages show the
// committed model and change a draft of it: each change on the details page
// and on the band page (the offsets and the line) is handed to `done` as it
// is made, while the page is still shown (each its own undo step, saved at
// once); without `done` the draft is shown and committed by no one. B on either opens the band page
// (band_page.h); F2 and F3 lead back.
bool chart_page(bool utf8, const ChangeDone& done = {});
bool details_page(bool utf8, const ChangeDone& done = {});
// The band page first (F7 at the menus); with no carrier or no Z0 it says
// what is missing and how to set it, as B on the other pages does.
bool band_page(bool utf8, const ChangeDone& done = {});

// Row 25 of the details page `page_no`: its keys, at most 80 columns.
std::string details_key_legend(int page_no, int pages = kDetailsPages);

// The power prompt of the details page, on row 24: asks until the text is
// empty (the power stays) or a power within 0.001 to 1000 kW (the draft's
// power_kw takes it); a value outside rings and says the range on row 25.
// Returns whether power_kw changed.
bool ask_power(Model& draft);

// A prompt on row 24 for one setting: "WHAT (now NOW), LOW to HIGH[, 0
// ZERO_MEANS]: ". Asks by `rule` (the pages' rows of the limits table)
// until the text is empty (the value stays) or a number within its limit
// (or 0, where the rule takes 0 for none and zero_means names it); anything
// else rings and says on row 25 what is allowed. Returns whether `value`
// changed.
bool ask_setting(const char* what, const EntryRule& rule, const char* zero_means, double& value);
// Asks for an element's number, 1 to the model's element count; 0 when the
// text is empty or there is no element (which rings and says so).
int ask_element(const Model& model);

// The band page's entries on row 24, into `draft`; each returns whether it
// changed.
// The offsets: one to six numbers above 0 and at most 100 kHz, apart by
// spaces or commas; the line's length at the carrier, 0 to 360 degrees
// (0: no line); its impedance (0 or empty: Z0).
// Changing the offsets carries each remaining offset's VSWR limit along
// (limits_for_offsets): a removed offset drops its limit, a new one has none.
bool ask_band_offsets(Model& draft);
bool ask_line_degrees(Model& draft);
bool ask_line_z0(Model& draft);

// The VSWR limits, at the carrier then at each offset ascending (both
// sides), each 0 (none) or above 1 and at most 100; empty keeps one as it is.
bool ask_vswr_limits(Model& draft);

// The band's VSWR limits for `new_offsets`, from the `limits` of `offsets`
// (one each, or none at all): an offset kept keeps its limit (the stricter
// where it was listed twice), a new one has none (0). Empty stays empty.
std::vector<double> limits_for_offsets(const std::vector<double>& offsets,
                                       const std::vector<double>& limits,
                                       const std::vector<double>& new_offsets);

}  // namespace vespad
