/*
 * Asks for up to four numbers on the prompt row and turns them into one entry of the draft's list
 * of other carriers. The answers gather in a copy, and the list changes only at the end, except
 * that a frequency of 0 removes a named entry at once. ask_value leaves its output alone on a
 * blank, and the caller gives the blank its meaning.
 */
#include "screen/stations_prompts.h"

#include <cstring>
#include <string>

#include "console/console.h"
#include "console/conversion.h"
#include "console/cursor.h"
#include "console/keyboard.h"
#include "model/limits.h"
#include "screen/number_prompt.h"

namespace vespad {
namespace {

constexpr std::int16_t kField = 10;

// A number after `prompt` by `rule`: a blank entry gives false; 0 is taken
// where the rule takes it for none; otherwise within its limit, asked
// again with the range said when it is not.
bool ask_value(const std::string& prompt, const EntryRule& rule, double& out) {
  show_cursor();
  const bool zero_ok = rule.zero == ZeroEntry::means_none;
  const NumberAnswer entry = ask_number(
      rule, [&prompt] { return read_on_prompt_row(prompt, kField); },
      rule.limit->describe() + (zero_ok ? ", or 0" : ""));
  if (entry.kind != NumberAnswer::Kind::value) return false;
  // A typed -0 compares equal to 0, so it is stored as plain 0.
  out = entry.value == 0 ? 0.0 : entry.value;
  return true;
}

}  // namespace

bool ask_other_carrier(Model& draft, int k) {
  std::vector<OtherCarrierValue>& list = draft.other_carriers;
  auto at = static_cast<std::size_t>(k - 1);
  // With one carrier named, k = 3 gives at = 1, and the prompt asks for carrier 2.
  if (at > list.size()) at = list.size();
  const bool is_new = at == list.size();
  OtherCarrierValue c = is_new ? OtherCarrierValue{} : list[at];
  const int n = static_cast<int>(at) + 1;

  double f = c.freq_mhz;
  std::string prompt = con::format("Other carrier %d in MHz, 0.5 to 500 (", n) +
                       (is_new ? "empty: none" : "0 removes it, empty keeps it") + "): ";
  if (!ask_value(prompt, is_new ? kNewOtherFreqEntry : kOtherFreqEntry, f)) {
    if (is_new) return false;
  } else if (f == 0) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  }
  c.freq_mhz = f;
  double r = 0;
  if (ask_value(con::format("Tower's R at %.6g MHz in ohms (empty: the sweep's): ", f),
                kTowerREntry, r)) {
    c.tower_given = true;
    c.r = r;
    double x = 0;
    if (!ask_value(con::format("Tower's X at %.6g MHz in ohms (empty: 0): ", f), kTowerXEntry, x))
      x = 0;
    c.x = x;
  } else {
    // A blank R drops an impedance given before, even when the frequency was kept; R and X are
    // cleared so that no stale value remains.
    c.tower_given = false;
    c.r = c.x = 0;
  }
  double p = 0;
  if (!ask_value("Its power at the tower in kW, 0.001 to 1000 (empty or 0: unknown): ",
                 kOtherPowerEntry, p))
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
