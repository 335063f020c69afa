#include "screen/two_part_editor.h"

#include <cmath>
#include <string>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "model/limits.h"
#include "model/two_part.h"
#include "screen/elem_display.h"
#include "screen/status_line.h"

namespace vespad {
namespace {

ElementValue& element(Model& draft, int k) {
  return draft.elements[static_cast<std::size_t>(k - 1)];
}

void prompt_line(const std::string& text) {
  con::go_to(1, 24);
  con::clear_eol();
  con::put_text(text.c_str());
}

// One key of `keys` (either case), returned upper case; 0 for Enter (given
// up). Others ring.
int ask_letter(const std::string& prompt, const char* keys) {
  for (;;) {
    prompt_line(prompt);
    show_key_bar(Place::entry);
    int c = con::read_key_echo();
    if (c == con::key::kEnter) return 0;
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    for (const char* k = keys; *k != '\0'; ++k)
      if (c == *k) return c;
    beep();
  }
}

bool blank(const char* typed) {
  for (const char* p = typed; *p != '\0'; ++p)
    if (*p != ' ') return false;
  return true;
}

// A number within `limit`. An empty entry takes `current` where there is
// one (above 0), else gives up, as 0 does; a number out of range rings,
// says the range and is asked again. `accept` may refuse a number in range
// with its reason (nullptr: none).
template <class Accept>
bool ask_number(const std::string& prompt, const Limit& limit, double current, double& out,
                Accept accept) {
  // Twenty characters: a part's value keeps every digit a double holds
  // (a capacitor designed to 1009.657840823678 pF is typed whole).
  char typed[32];
  for (;;) {
    prompt_line(prompt);
    show_key_bar(Place::entry);
    read_entry(typed, 20);
    double v = blank(typed) && current > 0 ? current : text_to_double(typed);
    std::string note = reading_note(typed);
    if (!note.empty()) show_notice(note);
    if (v == 0) {
      beep();
      return false;
    }
    std::string why = limit.allows(v) ? accept(v) : limit.describe();
    if (why.empty()) {
      out = v;
      return true;
    }
    beep();
    drop_rest_of_paste();
    show_notice(why);
  }
}

std::string shown(double v) {
  return con::format("%.6g", v);
}

}  // namespace

int two_part_data(Model& draft, int k) {
  const ElementValue was = element(draft, k);
  const bool had = was.two.form != ElementForm::plain;
  const std::string head = con::format("ELEMENT #%d ", k);
  auto keep = [&](const char* what, double v) {
    return had ? con::format(" <%s, Enter: %s>", what, shown(v).c_str())
               : con::format(" <%s>", what);
  };

  int form = ask_letter(head + "is a <T>ank (L, C in parallel) or a <B>ranch (in series)?  ", "TB");
  if (form == 0) return not_ok;
  TwoPart two;
  two.form = form == 'T' ? ElementForm::tank : ElementForm::branch;
  two.q_l = was.two.q_l;
  two.q_c = was.two.q_c;
  two.resonance_free = was.two.resonance_free;
  const std::string what = head + (form == 'T' ? "TANK " : "BRANCH ");

  int kind = ask_letter(what + "type?  <S>eries or <P>arallel:  ", "SP");
  if (kind == 0) return not_ok;
  auto any = [](double) { return std::string(); };
  if (!ask_number(what + "L" + keep("uH", was.two.l_uh) + " : ", kCoilLimit, had ? was.two.l_uh : 0,
                  two.l_uh, any))
    return not_ok;
  if (!ask_number(what + "C" + keep("pF", was.two.c_pf) + " : ", kCapacitorLimit,
                  had ? was.two.c_pf : 0, two.c_pf, any))
    return not_ok;
  // Its frequency: its own where it has one, else load point 1's.
  double f_default = had ? was.freq : draft.loads[0].freq;
  std::string f_prompt =
      what + "@ Freq. <.5-500mhz" +
      (f_default > 0 ? con::format(", Enter: %s", shown(f_default).c_str()) : std::string()) +
      "> : ";
  double f = 0;
  auto not_resonant = [&](double v) {
    if (!at_resonance(two, v)) return std::string();
    return shown(v) + " MHz is its resonance, where it has no reactance: give another";
  };
  if (!ask_number(f_prompt, kElemFreqLimit, f_default, f, not_resonant)) return not_ok;

  ElementValue& e = element(draft, k);
  e.type = kind == 'S' ? ser : par;
  e.two = two;
  e.freq = f;
  e.q = 0;
  e.react = walked_lossless_impedance(two, f).imag();
  draw_element(con::screen(), draft, k);
  return ok;
}

int enter_two_part(Model& draft) {
  int n = draft.elem_count + 1;
  if (draft.elem_count > 0) {
    for (;;) {
      prompt_line(con::format("TWO-PART ELEMENT at number <1 ... %d> : ", draft.elem_count + 1));
      show_key_bar(Place::entry);
      int typed = con::read_key_echo() - '0';
      if (typed < 1) {
        beep();
        return 0;
      }
      if (typed <= draft.elem_count + 1) {
        n = typed;
        break;
      }
      beep();
    }
  }
  Model before = draft;
  for (int j = draft.elem_count; j >= n; --j) element(draft, j + 1) = element(draft, j);
  element(draft, n) = {};
  ++draft.elem_count;
  if (two_part_data(draft, n) != ok) {
    draft = before;
    return 0;
  }
  for (int k = n; k <= draft.elem_count; ++k) draw_element(con::screen(), draft, k);
  return n;
}

}  // namespace vespad
