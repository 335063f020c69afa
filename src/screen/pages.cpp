#include "screen/pages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/conversion.h"
#include "console/cursor.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "help/help_pages.h"
#include "model/limits.h"
#include "model/model.h"
#include "pages/band_page.h"
#include "pages/chart_page.h"
#include "pages/details_page.h"
#include "pages/page_text.h"
#include "pages/stations_page.h"
#include "screen/help_screen.h"
#include "screen/number_prompt.h"
#include "screen/session.h"
#include "screen/stations_prompts.h"
#include "screen/status_line.h"

namespace vespad {
namespace {

enum class Page { chart, details, band, stations };

constexpr int kPromptRow = 24;
constexpr int kPowerField = 10;
constexpr int kValueField = 10;

}  // namespace

std::string details_key_legend(int page_no, int pages) {
  std::string turn = page_no == 1 ? "PgDn" : page_no == pages ? "PgUp" : "PgUp PgDn";
  return "Esc  P power  Q Q  E element Q  M peak  V I margins  " + turn + "  F2 chart  B band";
}

namespace {

// The key legend of each page, on row 25.
std::string key_legend(Page page, int details_page_no) {
  if (page == Page::chart) return "Esc back   F3 details   B band   Ctrl+P hard copy";
  if (page == Page::band)
    return "Esc back  O offsets  L line  Z line Z0  V limits  S stations  F2 F3  ^P copy";
  if (page == Page::stations)
    return "Esc back  1 2 3 set a carrier (0 removes it)  F7 band  F2 chart  F3 details";
  return details_key_legend(details_page_no, details_pages(draft_model()));
}

// Draws `page` of `model` (the page's draft) and its key legend.
void draw(Page page, const Model& model, int details_page_no, bool utf8) {
  con::Screen& s = con::screen();
  if (page == Page::chart)
    draw_chart_page(s, model, utf8);
  else if (page == Page::band)
    draw_band_page(s, model, utf8);
  else if (page == Page::stations)
    draw_stations_page(s, model);
  else
    draw_details_page(s, model, utf8, details_page_no);
  put_at(s, 1, con::kRows, key_legend(page, details_page_no));
}

// The text of row 24 is wholly one number (blanks around it allowed).
bool only_a_number(const char* text) {
  std::size_t n = number_length(text);
  return n > 0 && std::strspn(text + n, " ") == std::strlen(text + n);
}

bool blank(const char* text) {
  return std::strspn(text, " ") == std::strlen(text);
}

// Runs the key of the details page that sets a value in `draft`; returns
// the name of the change (its undo step), empty when nothing changed.
std::string set_on_details_page(int code, Model& draft) {
  switch (code) {
    case 'P':
      return ask_power(draft) ? "set power" : "";
    case 'Q': {
      bool changed = ask_setting("Q of every coil", kQEntry, "none", draft.q_inductor);
      changed = ask_setting("Q of every capacitor", kQEntry, "none", draft.q_capacitor) || changed;
      return changed ? "set Q" : "";
    }
    case 'E': {
      int j = ask_element(draft);  // 0 with no element: rings and says why
      if (j == 0) return "";
      return ask_setting(("Q of element " + std::to_string(j)).c_str(), kQEntry, "the network's",
                         draft.elements[static_cast<std::size_t>(j - 1)].q)
                 ? "set Q of element " + std::to_string(j)
                 : "";
    }
    case 'M':
      return ask_setting("Modulation's positive peak in %", kModulationEntry, nullptr,
                         draft.modulation_peak_pct)
                 ? "set modulation peak"
                 : "";
    case 'V':
      return ask_setting("Margin on the peak voltage in %", kMarginEntry, nullptr,
                         draft.margin_voltage_pct)
                 ? "set voltage margin"
                 : "";
    case 'I':
      return ask_setting("Margin on the RMS current in %", kMarginEntry, nullptr,
                         draft.margin_current_pct)
                 ? "set current margin"
                 : "";
    default:
      return "";
  }
}

bool show_pages(Page page, bool utf8, const ChangeDone& done) {
  bool changed = false;
  // What the pages show and their prompts change: the committed model, and
  // after each change (committed by `done` at once) the model it made.
  Model draft = committed_model();
  const con::Screen saved = con::screen();
  // The details page comes back at the page it was left on (F2, then F3).
  int details_page_no = 1;
  con::set_window(1, 1, con::kCols, con::kRows);
  hide_cursor();
  draw(page, draft, details_page_no, utf8);
  for (;;) {
    int code = con::read_key();
    if (code == con::key::kEsc) break;
    if (code == con::key::kExtended) {
      int scan = con::read_key();
      if (scan == con::key::kScanF1) {
        help(page == Page::stations ? kHelpPageOfTraps
             : page == Page::band   ? kHelpPageOfBand
                                    : kHelpPageOfChartAndDetails);
        hide_cursor();  // the help puts back the cells; the page shows no cursor
        continue;
      } else if (scan == con::key::kScanF2) {
        page = Page::chart;
      } else if (scan == con::key::kScanF3) {
        page = Page::details;
      } else if (scan == con::key::kScanF7) {
        if (page == Page::band) continue;
        page = Page::band;
      } else if (page == Page::details &&
                 (scan == con::key::kScanPgDn || scan == con::key::kScanPgUp)) {
        int next = details_page_no + (scan == con::key::kScanPgDn ? 1 : -1);
        if (next < 1 || next > details_pages(draft)) continue;  // no page beyond: as a pager
        details_page_no = next;
      } else {
        continue;
      }
      draw(page, draft, details_page_no, utf8);
    } else if (page == Page::details && std::strchr("PQEMVIpqemvi", code) != nullptr) {
      // Each change its own undo step, made while the page is still shown.
      std::string what = set_on_details_page(std::toupper(code), draft);
      if (!what.empty()) {
        changed = true;
        if (done) done(draft, what);
      }
      hide_cursor();
      draw(page, draft, details_page_no, utf8);
      show_notice_again();  // what an entry read, why it was refused, a failed save
    } else if ((code == 'B' || code == 'b') && page != Page::band) {
      page = Page::band;
      draw(page, draft, details_page_no, utf8);
    } else if (page == Page::band && (code == 'S' || code == 's')) {
      page = Page::stations;
      draw(page, draft, details_page_no, utf8);
    } else if (page == Page::stations && code >= '1' && code <= '3') {
      // Each carrier set is its own undo step, as the band's settings are.
      if (ask_other_carrier(draft, code - '0')) {
        changed = true;
        if (done) done(draft, con::format("set other carrier %c", code));
      }
      hide_cursor();
      draw(page, draft, details_page_no, utf8);
      show_notice_again();
    } else if (page == Page::band && code != 0 && std::strchr("OLZVolzv", code) != nullptr) {
      // As on the details page, each change its own undo step, made (and
      // saved) while the page is still shown.
      const int key = std::toupper(code);
      bool set = key == 'O'   ? ask_band_offsets(draft)
                 : key == 'L' ? ask_line_degrees(draft)
                 : key == 'Z' ? ask_line_z0(draft)
                              : ask_vswr_limits(draft);
      if (set) {
        changed = true;
        if (done)
          done(draft, key == 'O'   ? "set band offsets"
                      : key == 'V' ? "set VSWR limits"
                                   : "set line");
      }
      hide_cursor();
      draw(page, draft, details_page_no, utf8);
      show_notice_again();  // why an entry was refused
    }
  }
  con::screen() = saved;
  return changed;
}

}  // namespace

bool chart_page(bool utf8, const ChangeDone& done) {
  return show_pages(Page::chart, utf8, done);
}

bool details_page(bool utf8, const ChangeDone& done) {
  return show_pages(Page::details, utf8, done);
}

bool band_page(bool utf8, const ChangeDone& done) {
  return show_pages(Page::band, utf8, done);
}

bool ask_power(Model& draft) {
  show_cursor();
  const NumberAnswer entry = ask_number(kPowerEntry, [] {
    return read_on_prompt_row("Transmitter power in kW, 0.001 to 1000 (empty keeps it): ",
                              kPowerField);
  });
  if (entry.kind != NumberAnswer::Kind::value) return false;
  bool changed = entry.value != draft.power_kw;
  draft.power_kw = entry.value;
  return changed;
}

}  // namespace vespad

namespace vespad {

bool ask_setting(const char* what, const EntryRule& rule, const char* zero_means, double& value) {
  const Limit& limit = *rule.limit;
  // What 0 means is said only where the rule takes 0 for none.
  if (rule.zero != ZeroEntry::means_none) zero_means = nullptr;
  const bool zero_is_none = zero_means != nullptr;
  std::string range = limit.low_open
                          ? con::format("above %.10g, at most %.10g", limit.low, limit.high)
                          : con::format("%.10g to %.10g", limit.low, limit.high);
  std::string refusal =
      limit.describe() + (zero_is_none ? std::string(", or 0 for ") + zero_means : "");
  std::string now =
      zero_is_none && value == 0 ? std::string(zero_means) : con::format("%.7g", value);
  // At most 69 columns, so that the entry's 10 fit on the row: a long one
  // (a limit at ±99.9999 kHz, now 1.234568) leaves what 0 means to the
  // refusal.
  std::string prompt = std::string(what) + " (now " + now + "), " + range;
  if (zero_is_none && prompt.size() + std::strlen(zero_means) + 6 <= 69)
    prompt += std::string(", 0 ") + zero_means;
  prompt += ": ";
  show_cursor();
  const NumberAnswer entry = ask_number(
      rule, [&prompt] { return read_on_prompt_row(prompt, kValueField); }, refusal);
  if (entry.kind != NumberAnswer::Kind::value) return false;
  bool changed = entry.value != value;
  value = entry.value == 0 ? 0.0 : entry.value;  // -0 is 0
  return changed;
}

int ask_element(const Model& model) {
  const int count = model.elem_count;
  if (count == 0) {
    beep();
    show_notice("No elements yet: E sets the own Q of one of them");
    return 0;
  }
  char text[kValueField + 1];
  std::string prompt = "Element number, 1 to " + std::to_string(count) + " (empty: none): ";
  show_cursor();
  for (;;) {
    con::go_to(1, kPromptRow);
    con::clear_eol();
    con::put_text(prompt.c_str());
    read_entry(text, kValueField);
    if (blank(text)) return 0;
    double v = text_to_double(text);
    if (only_a_number(text) && v >= 1 && v <= count && v == std::floor(v))
      return static_cast<int>(v);
    beep();
    drop_rest_of_paste();
    show_notice("The element must be a whole number 1 to " + std::to_string(count));
  }
}

namespace {

// Reads a text of at most `width` characters after `prompt` on row 24.
std::string ask(const char* prompt, std::int16_t width) {
  char text[64];
  show_cursor();
  con::go_to(1, kPromptRow);
  con::clear_eol();
  con::put_text(prompt);
  read_entry(text, width, PastedText::whole);  // a pasted list stays whole
  std::string t(text);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  t.erase(0, t.find_first_not_of(' '));
  return t;
}

// The numbers of `text` apart by spaces or commas, each read as every typed
// value is (a sign allowed; no infinity or not-a-number, and one beyond a
// double's range infinite, for the range to refuse); false for anything
// else.
bool numbers_of(const std::string& text, std::vector<double>& out) {
  out.clear();
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ' || text[at] == ',') {
      ++at;
      continue;
    }
    std::size_t end = std::min(text.find_first_of(" ,", at), text.size());
    const std::string word = text.substr(at, end - at);
    if (!only_a_number(word.c_str())) return false;
    double v = text_to_double(word.c_str());
    out.push_back(v == 0 ? 0.0 : v);  // -0 is 0
    at = end;
  }
  return true;
}

}  // namespace

std::vector<double> limits_for_offsets(const std::vector<double>& offsets,
                                       const std::vector<double>& limits,
                                       const std::vector<double>& new_offsets) {
  if (limits.empty()) return {};
  std::vector<double> out;
  for (double o : new_offsets) {
    double limit = 0;
    for (std::size_t k = 0; k < offsets.size() && k < limits.size(); ++k)
      if (offsets[k] == o && limits[k] > 0)
        limit = limit > 0 ? std::min(limit, limits[k]) : limits[k];
    out.push_back(limit);
  }
  return out;
}

namespace {

// A refused entry rings and says on row 25 what is allowed; the prompt
// asks again.
void refuse(const std::string& why) {
  beep();
  show_notice(why);
}

}  // namespace

bool ask_band_offsets(Model& draft) {
  for (;;) {
    std::string t = ask("Offsets in kHz, 1 to 6, e.g. 5 10 15 (empty keeps them): ", 20);
    if (t.empty()) return false;
    std::vector<double> v;
    bool good = numbers_of(t, v) && !v.empty() && v.size() <= kMaxBandOffsets &&
                std::all_of(v.begin(), v.end(), [](double o) { return kOffsetLimit.allows(o); });
    if (good) {
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
      bool changed = v != draft.band_offsets_khz;
      draft.band_limits_vswr =
          limits_for_offsets(draft.band_offsets_khz, draft.band_limits_vswr, v);
      draft.band_offsets_khz = v;
      return changed;
    }
    refuse("1 to 6 offsets apart by spaces; " + kOffsetLimit.describe());
  }
}

bool ask_line_degrees(Model& draft) {
  for (;;) {
    std::string t = ask("Line to the transmitter in degrees at the carrier, 0 to 360: ", 10);
    if (t.empty()) return false;
    std::vector<double> parsed;
    if (numbers_of(t, parsed) && parsed.size() == 1 && kLineDegreesLimit.allows(parsed[0])) {
      double v = parsed[0];
      bool changed = v != draft.line_degrees;
      draft.line_degrees = v;
      return changed;
    }
    refuse(kLineDegreesLimit.describe());
  }
}

bool ask_line_z0(Model& draft) {
  for (;;) {
    std::string t = ask("Line impedance in ohms (0 or empty: Z0): ", 10);
    std::vector<double> parsed;
    bool one = numbers_of(t, parsed) && parsed.size() == 1;
    double v = one ? parsed[0] : 0;
    if (t.empty() || (one && (v == 0 || kLineZ0Limit.allows(v)))) {
      bool changed = v != draft.tx_line_z0;
      draft.tx_line_z0 = v;
      return changed;
    }
    refuse(kLineZ0Limit.describe() + ", or 0 for Z0");
  }
}

bool ask_vswr_limits(Model& draft) {
  bool changed =
      ask_setting("VSWR limit at the carrier", kVswrEntry, "none", draft.carrier_limit_vswr);
  std::vector<double> limits = draft.band_limits_vswr;
  if (limits.empty()) limits.assign(draft.band_offsets_khz.size(), 0);
  // Each offset once, ascending, whatever order the file gave them in.
  std::vector<double> offsets = draft.band_offsets_khz;
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  for (double offset : offsets) {
    double now = 0;
    for (std::size_t k = 0; k < limits.size(); ++k)
      if (draft.band_offsets_khz[k] == offset && limits[k] > 0)
        now = now > 0 ? std::min(now, limits[k]) : limits[k];
    double v = now;
    std::string what = con::format("VSWR limit at \xf1%g kHz", offset);
    if (!ask_setting(what.c_str(), kVswrEntry, "none", v)) continue;
    for (std::size_t k = 0; k < limits.size(); ++k)
      if (draft.band_offsets_khz[k] == offset) limits[k] = v;
    changed = true;
  }
  if (changed) {
    // No limit at any offset is no list: the file then keeps the carrier's alone.
    bool any = std::any_of(limits.begin(), limits.end(), [](double v) { return v > 0; });
    draft.band_limits_vswr = any ? limits : std::vector<double>{};
  }
  return changed;
}

}  // namespace vespad
