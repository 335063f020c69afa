#include "screen/page_keys.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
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
#include "screen/component.h"
#include "screen/help_screen.h"
#include "screen/loop.h"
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

// Draws `page` of `model` (the page's draft) and its key legend into `s`.
void draw(con::Screen& s, Page page, const Model& model, int details_page_no, bool utf8) {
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

// The pages as one component: the page shown, the details page's page
// (it comes back at the page it was left on: F2, then F3) and the draft
// the pages show and their prompts change: the committed model, and after
// each change (handed to `done` at once, which commits it) the model it
// made.
class PagesScreen : public Component {
 public:
  PagesScreen(Page page, bool utf8, ChangeDone done, bool& changed)
      : page_(page),
        utf8_(utf8),
        done_(std::move(done)),
        changed_(changed),
        draft_(committed_model()) {}

  void opened(con::Screen& s) override {
    saved_ = s;
    s.window = con::Window{};
    s.col = 1;
    s.row = 1;
    hide_cursor_on(s);
  }

  void render(con::Screen& s, const Model& /*model*/) override {
    if (after_prompt_) hide_cursor_on(s);
    draw(s, page_, draft_, details_page_no_, utf8_);
    // What an entry read, why it was refused, a failed save.
    if (after_prompt_) show_notice_again();
  }

  // The help put back the cells; the page shows no cursor.
  void uncovered(con::Screen& s, const Model& /*model*/) override { hide_cursor_on(s); }

  Action on_key(Key key, const Model& /*model*/) override {
    namespace k = con::key;
    after_prompt_ = false;
    if (key.extended) return on_extended(key.code);
    const int code = key.code;
    if (code == k::kEsc) return act::Close{};
    if (page_ == Page::details && code != 0 && std::strchr("PQEMVIpqemvi", code) != nullptr) {
      // Each change its own undo step, made while the page is still shown.
      return prompt([this, code] { return set_on_details_page(std::toupper(code), draft_); });
    }
    if ((code == 'B' || code == 'b') && page_ != Page::band) return turn_to(Page::band);
    if (page_ == Page::band && (code == 'S' || code == 's')) return turn_to(Page::stations);
    if (page_ == Page::stations && code >= '1' && code <= '3') {
      // Each carrier set is its own undo step, as the band's settings are.
      return prompt([this, code] {
        return ask_other_carrier(draft_, code - '0') ? con::format("set other carrier %c", code)
                                                     : std::string();
      });
    }
    if (page_ == Page::band && code != 0 && std::strchr("OLZVolzv", code) != nullptr) {
      // As on the details page, each change its own undo step, made (and
      // saved) while the page is still shown.
      return prompt([this, code] {
        const int upper = std::toupper(code);
        const bool set = upper == 'O'   ? ask_band_offsets(draft_)
                         : upper == 'L' ? ask_line_degrees(draft_)
                         : upper == 'Z' ? ask_line_z0(draft_)
                                        : ask_vswr_limits(draft_);
        if (!set) return std::string();
        return std::string(upper == 'O'   ? "set band offsets"
                           : upper == 'V' ? "set VSWR limits"
                                          : "set line");
      });
    }
    return act::Stay{false};
  }

  void closed(con::Screen& s) override { s = saved_; }

 private:
  static void hide_cursor_on(con::Screen& s) {
    s.shape_start = static_cast<std::uint8_t>(s.shape_start | 0x20U);
  }

  Action turn_to(Page page) {
    page_ = page;
    return act::Stay{true};
  }

  Action on_extended(int scan) {
    namespace k = con::key;
    switch (scan) {
      case k::kScanF1:
        return act::Open{std::make_unique<HelpScreen>(page_ == Page::stations ? kHelpPageOfTraps
                                                      : page_ == Page::band
                                                          ? kHelpPageOfBand
                                                          : kHelpPageOfChartAndDetails)};
      case k::kScanF2:
        return turn_to(Page::chart);
      case k::kScanF3:
        return turn_to(Page::details);
      case k::kScanF7:
        if (page_ == Page::band) return act::Stay{false};
        return turn_to(Page::band);
      case k::kScanPgDn:
      case k::kScanPgUp: {
        if (page_ != Page::details) return act::Stay{false};
        const int next = details_page_no_ + (scan == k::kScanPgDn ? 1 : -1);
        // No page beyond: as a pager.
        if (next < 1 || next > details_pages(draft_)) return act::Stay{false};
        details_page_no_ = next;
        return act::Stay{true};
      }
      default:
        return act::Stay{false};
    }
  }

  // A prompt of the page, run where it stands on the draft: `ask` names
  // the change it made (empty: none), which is handed to done_ at once.
  template <class Ask>
  Action prompt(Ask ask) {
    return act::Run{[this, ask] {
      const std::string what = ask();
      if (!what.empty()) {
        changed_ = true;
        if (done_) done_(draft_, what);
      }
      after_prompt_ = true;
    }};
  }

  Page page_;
  bool utf8_;
  ChangeDone done_;
  bool& changed_;
  Model draft_;
  int details_page_no_ = 1;
  bool after_prompt_ = false;  // the render after a prompt
  con::Screen saved_;
};

bool show_pages(Page page, bool utf8, const ChangeDone& done) {
  bool changed = false;
  run_components(std::make_unique<PagesScreen>(page, utf8, done, changed));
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
