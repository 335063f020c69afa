/*
 * Runs the chart, details and band pages as one modal key loop over the shared cell screen. The
 * loop keeps the current page and the details page number, redraws after each key that changes
 * something, and puts the saved screen back on Esc. Prompts draw over the page, so a redraw
 * follows each one. Printing uses the same drawing functions through registered callbacks, without
 * the loop or the key legend.
 */
#include "pages/pages.h"

#include <langinfo.h>

#include <cstring>
#include <string>

#include "console/console.h"
#include "console/conversion.h"
#include "console/cursor.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "model/limits.h"
#include "model/network.h"
#include "options.h"
#include "pages/band_page.h"
#include "pages/chart_page.h"
#include "pages/details_page.h"
#include "pages/page_text.h"
#include "screen/status_line.h"

namespace vespad {
namespace {

enum class Page { chart, details, band };

constexpr int kPromptRow = 24;
constexpr int kPowerField = 10;

// The key legend of each page, on row 25.
const char* key_legend(Page page, int details_page_no) {
  if (page == Page::chart) return "Esc back   F3 details   B band   Ctrl+P hard copy";
  if (page == Page::band)
    return "Esc back  O offsets  L line  Z line's Z0  F2 chart  F3 details  Ctrl+P hard copy";
  return details_page_no == 1
             ? "Esc back   P power   PgDn page 2   F2 chart   B band   Ctrl+P hard copy"
             : "Esc back   P power   PgUp page 1   F2 chart   B band   Ctrl+P hard copy";
}

void draw(Page page, int details_page_no, bool utf8) {
  con::Screen& s = con::screen();
  if (page == Page::chart)
    draw_chart_page(s, utf8);
  else if (page == Page::band)
    draw_band_page(s, utf8);
  else
    draw_details_page(s, utf8, details_page_no);
  // The legend goes on after the page, so that the page's own drawing cannot wipe it.
  put_at(s, 1, con::kRows, key_legend(page, details_page_no));
}

bool show_pages(Page page, bool utf8) {
  bool changed = false;
  // A full copy, taken before the first draw, since the pages draw into this same screen.
  const con::Screen saved = con::screen();
  // The details page comes back at the page it was left on (F2, then F3).
  int details_page_no = 1;
  con::set_window(1, 1, con::kCols, con::kRows);
  curoff();
  draw(page, details_page_no, utf8);
  for (;;) {
    int code = con::read_key();
    if (code == con::key::kEsc) break;
    if (code == con::key::kExtended) {
      // An extended key arrives as two codes. The second is read even when the key is then
      // ignored, or it would be taken for a plain key on the next turn.
      int scan = con::read_key();
      if (scan == con::key::kScanF2) {
        page = Page::chart;
      } else if (scan == con::key::kScanF3) {
        page = Page::details;
      } else if (page == Page::details &&
                 (scan == con::key::kScanPgDn || scan == con::key::kScanPgUp)) {
        // PgUp on page 1 gives 0, which is refused without a redraw.
        int next = details_page_no + (scan == con::key::kScanPgDn ? 1 : -1);
        if (next < 1 || next > kDetailsPages) continue;  // no page beyond: as a pager
        details_page_no = next;
      } else {
        continue;
      }
      draw(page, details_page_no, utf8);
    } else if ((code == 'P' || code == 'p') && page == Page::details) {
      // The prompt stands left of the ||: the other way round, one earlier change would
      // short-circuit it and P would no longer ask.
      changed = ask_power() || changed;
      // The prompt turned the cursor on. The redraw clears the prompt and rewrites row 25, so the
      // notice has to be shown again after it, not before.
      curoff();
      draw(page, details_page_no, utf8);
      show_notice_again();  // what the power entry read, or why it was refused
    } else if ((code == 'B' || code == 'b') && page != Page::band) {
      page = Page::band;
      draw(page, details_page_no, utf8);
    } else if (page == Page::band && (code == 'O' || code == 'o' || code == 'L' || code == 'l' ||
                                      code == 'Z' || code == 'z')) {
      // The key test above admits only O, L and Z, so the last case is Z. The result goes into a
      // variable first, so the prompt runs whatever changed already holds.
      bool set = code == 'O' || code == 'o'   ? ask_band_offsets()
                 : code == 'L' || code == 'l' ? ask_line_degrees()
                                              : ask_line_z0();
      changed = set || changed;
      curoff();
      draw(page, details_page_no, utf8);
      show_notice_again();  // why an entry was refused
    }
  }
  con::screen() = saved;
  return changed;
}

}  // namespace

bool chart_page(bool utf8) {
  return show_pages(Page::chart, utf8);
}

bool details_page(bool utf8) {
  return show_pages(Page::details, utf8);
}

// Each callback asks for the locale when it draws, not when it is registered. The details
// callbacks share one name and capture n by value, so each keeps its own page number after the
// loop has ended.
void add_pages_to_print() {
  add_print_page("chart", [] { draw_chart_page(con::screen(), utf8_locale()); });
  add_print_page("band", [] { draw_band_page(con::screen(), utf8_locale()); });
  // Both details pages, one hard copy after the other.
  for (int n = 1; n <= kDetailsPages; ++n)
    add_print_page("details", [n] { draw_details_page(con::screen(), utf8_locale(), n); });
}

// nl_langinfo answers for the locale set by setlocale; before that call the program is in the "C"
// locale.
bool utf8_locale() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

bool ask_power() {
  char text[kPowerField + 1];
  curon();
  for (;;) {
    con::go_to(1, kPromptRow);
    con::clear_eol();
    con::put_text("Transmitter power in kW, 0.001 to 1000 (empty keeps it): ");
    get_kybrd(text, kPowerField);
    // True for an empty text and for one of spaces alone; it leaves before the text is read as a
    // number.
    if (std::strspn(text, " ") == std::strlen(text)) return false;
    double value = text_to_double(text);
    if (std::string note = reading_note(text); !note.empty()) show_notice(note);
    if (kPowerLimit.allows(value)) {
      // Entering the power already set counts as no change, so the caller has nothing to record.
      bool changed = value != power_kw;
      power_kw = value;
      return changed;
    }
    // A refused value leaves power_kw as it was and the loop asks again; an empty entry or an
    // allowed value ends it.
    beep();
    drop_rest_of_paste();
    show_notice(kPowerLimit.describe());
  }
}

}  // namespace vespad
