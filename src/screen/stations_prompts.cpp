#include "screen/stations_prompts.h"

#include <cstring>
#include <string>

#include "console/console.h"
#include "console/conversion.h"
#include "console/cursor.h"
#include "console/keyboard.h"
#include "model/limits.h"
#include "screen/status_line.h"

namespace vespad {
namespace {

constexpr int kPromptRow = 24;
constexpr std::int16_t kField = 10;

bool blank(const char* text) {
  return std::strspn(text, " ") == std::strlen(text);
}

// A number after `prompt`: empty gives `empty` back as false; 0 is taken
// where `zero_ok`; otherwise within `limit`, asked again with the range
// said when it is not.
bool ask_value(const std::string& prompt, const Limit& limit, bool zero_ok, double& out) {
  char text[kField + 1];
  show_cursor();
  for (;;) {
    con::go_to(1, kPromptRow);
    con::clear_eol();
    con::put_text(prompt.c_str());
    read_entry(text, kField);
    if (blank(text)) return false;
    double v = text_to_double(text);
    if (std::string note = reading_note(text); !note.empty()) show_notice(note);
    if ((zero_ok && v == 0) || limit.allows(v)) {
      out = v == 0 ? 0.0 : v;
      return true;
    }
    beep();
    drop_rest_of_paste();
    show_notice(limit.describe() + (zero_ok ? ", or 0" : ""));
  }
}

}  // namespace

bool ask_other_carrier(Model& draft, int k) {
  std::vector<OtherCarrierValue>& list = draft.other_carriers;
  auto at = static_cast<std::size_t>(k - 1);
  if (at > list.size()) at = list.size();
  const bool is_new = at == list.size();
  OtherCarrierValue c = is_new ? OtherCarrierValue{} : list[at];
  const int n = static_cast<int>(at) + 1;

  double f = c.freq_mhz;
  std::string prompt = con::format("Other carrier %d in MHz, 0.5 to 500 (", n) +
                       (is_new ? "empty: none" : "0 removes it, empty keeps it") + "): ";
  if (!ask_value(prompt, kLoadFreqLimit, !is_new, f)) {
    if (is_new) return false;
  } else if (f == 0) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  }
  c.freq_mhz = f;
  double r = 0;
  if (ask_value(con::format("Tower's R at %.6g MHz in ohms (empty: the sweep's): ", f), kLoadRLimit,
                false, r)) {
    c.tower_given = true;
    c.r = r;
    double x = 0;
    if (!ask_value(con::format("Tower's X at %.6g MHz in ohms (empty: 0): ", f), kLoadXLimit, true,
                   x))
      x = 0;
    c.x = x;
  } else {
    c.tower_given = false;
    c.r = c.x = 0;
  }
  double p = 0;
  if (!ask_value("Its power at the tower in kW, 0.001 to 1000 (empty or 0: unknown): ",
                 kOtherPowerLimit, true, p))
    p = 0;
  c.power_kw = p;
  if (is_new) {
    list.push_back(c);
    return true;
  }
  bool changed = !(list[at] == c);
  list[at] = c;
  return changed;
}

}  // namespace vespad
