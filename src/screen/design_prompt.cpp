#include "screen/design_prompt.h"

#include <cmath>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "model/calc.h"
#include "model/limits.h"
#include "model/model.h"
#include "screen/data_screen.h"
#include "screen/elem_display.h"
#include "screen/fit_prompt.h"
#include "screen/session.h"
#include "screen/status_line.h"
#include "screen/trap_prompt.h"

namespace vespad {
namespace {

constexpr const char* kFormPrompt =
    "DESIGN for load point 1: <L> two elements, <T> tee, <P> pi, t<R>ap; <F> fit: ";

void clear_prompt_line() {
  con::go_to(1, 24);
  con::clear_eol();
}

// Asks for the form; 'L', 'T', 'P', 'F' or 'R', or 0 when the user gave up.
char ask_form() {
  show_key_bar(Place::entry);  // until the menu's bar comes back
  for (;;) {
    clear_prompt_line();
    con::put_text(kFormPrompt);
    int key = con::read_key();
    if (key == con::key::kEnter || key == con::key::kEsc) return 0;
    if (key == con::key::kExtended) {
      con::read_key();  // the scan code
      beep();
      continue;
    }
    char upper = static_cast<char>(key >= 'a' && key <= 'z' ? key - 32 : key);
    if (upper == 'L' || upper == 'T' || upper == 'P' || upper == 'F' || upper == 'R') {
      con::put_char(upper);
      return upper;
    }
    beep();
  }
}

// For the pi on a reactive load, whose classic phase shift and current phase
// differ: which of them to design for. Enter (or C) answers; false when the
// user gave up with Esc.
bool ask_phase_kind(design::PhaseKind& kind) {
  for (;;) {
    clear_prompt_line();
    con::put_text("PI phase to design for: <ENTER> the PHASE SHIFT, <C> the current phase: ");
    int key = con::read_key();
    if (key == con::key::kEsc) return false;
    if (key == con::key::kEnter || key == 'c' || key == 'C') {
      kind = key == con::key::kEnter ? design::PhaseKind::classic : design::PhaseKind::current;
      return true;
    }
    if (key == con::key::kExtended) con::read_key();  // the scan code
    beep();
  }
}

// A phase as its prompt shows it: two decimals at most, no trailing zeros.
std::string phase_text(double degrees) {
  std::string text = con::format("%.2f", degrees);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

// What the phase prompt asks for: the classic phase shift, -170 to 170, not
// 0 (the limits table's), or the pi's current phase in the range that
// follows from it, shown to two decimals and rounded inwards, so that every
// value the prompt names is one it takes.
struct PhaseQuestion {
  design::PhaseKind kind = design::PhaseKind::classic;
  double low = kPhaseLimit.low, high = kPhaseLimit.high, refused = 0;

  const char* name() const {
    return kind == design::PhaseKind::classic ? "phase shift" : "current phase";
  }
  // "-170 to 170" + unit + ", not 0"
  std::string range(const char* unit = "") const {
    return phase_text(low) + " to " + phase_text(high) + unit + ", not " + phase_text(refused);
  }
  // The value to design for, or NaN when `typed` is refused. A current
  // phase outside the range is taken 360 degrees up or down where that
  // brings it in; one that shows as the refused value is refused.
  double read(double typed) const {
    if (kind == design::PhaseKind::classic)
      return typed != 0 && kPhaseLimit.allows(typed) ? typed : NAN;
    for (double v : {typed, typed + 360, typed - 360})
      if (v >= low && v <= high) return std::fabs(v - refused) < 0.005 ? NAN : v;
    return NAN;
  }
};

PhaseQuestion current_phase_question(double rr, double xx) {
  design::PhaseRange range = design::pi_phase_range(rr, xx, design::PhaseKind::current);
  return {design::PhaseKind::current, std::ceil(range.low * 100) / 100,
          std::floor(range.high * 100) / 100, std::round(range.refused * 100) / 100};
}

// Asks for the phase; NaN when the user gave up (an empty entry, or S,
// which abandons it). A value refused (out of the range, or the refused
// value: for the phase shift 0, and text that reads as 0, like 200) rings,
// shows the range on row 25 and asks again.
double ask_phase(const char* form_name, const PhaseQuestion& q) {
  char entry[130];
  for (;;) {
    clear_prompt_line();
    con::print("%s %s in degrees <%s>: ", form_name, q.name(), q.range().c_str());
    read_entry(entry, 10);
    std::string typed(entry);
    if (typed.find_first_not_of(' ') == std::string::npos) {
      beep();
      return NAN;
    }
    double phase = q.read(text_to_double(entry));
    if (std::string note = reading_note(entry); !note.empty()) show_notice(note);
    if (!std::isnan(phase)) return phase;
    beep();
    drop_rest_of_paste();
    if (q.kind == design::PhaseKind::classic)
      show_notice(kPhaseLimit.describe());
    else
      show_notice(con::format("%s must be %s (or +-360)", q.name(), q.range(" degrees").c_str()));
  }
}

// Offer k of `res`, its values at load point 1's frequency `freq`.
void show_offer(const design::Result& res, std::size_t k, double freq) {
  std::string text = con::format("DESIGN L %zu/%zu:", k + 1, res.networks.size());
  const design::Network& n = res.networks[k];
  for (std::size_t m = 0; m < n.size(); ++m)
    text += (m ? ", " : " ") + std::string(n[m].type == ser ? "ser " : "par ") +
            component_value_trimmed(n[m].react, freq);  // as its cell shows it
  // The keys, shorter when the values are long.
  const std::string keys = "  \x1b\x1a other  Enter take  Esc cancel";
  text += text.size() + keys.size() <= 79 ? keys : "  \x1b\x1a Enter Esc";
  clear_prompt_line();
  con::put_text_in_row(text.c_str());
}

// Checks the taken network by the program's own calculation: a design that
// rounding kept from Z0 would show a VSWR above 1.00.
bool matches_z0(const Model& taken) {
  PointResult res = calc_results(taken)[1];
  return res.has_swr && res.swr < 1.005;
}

// The notice of a tee or pi taken, and its name in the undo history. The
// phase shift is the data screen's. The current phase is told too where it
// is not the same: for the pi on a reactive load, and where an arm was left
// out (an ideal short or open, after which the classic phase may leave out
// the load's angle).
std::string taken_notice(const Model& taken, const char* name, design::PhaseKind kind,
                         double phase) {
  design::Network n;
  for (int k = 0; k < taken.elem_count; ++k) {
    const ElementValue& e = taken.elements[static_cast<std::size_t>(k)];
    n.push_back({e.type, e.react});
  }
  const LoadValue& load = taken.loads[0];
  double shift = calc_results(taken)[1].del;
  double current = design::network_phases(load.r, load.x, n).current;
  if (n.size() < 3)
    show_notice(
        con::format("%s became an L (a 0-ohm or open arm left out): phase %.2f, current %.2f", name,
                    shift, current));
  else if (n[0].type == par && load.x != 0)
    show_notice(
        con::format("%s taken: load point 1 matches Z0, phase shift %.2f, current phase %.2f", name,
                    shift, current));
  else
    show_notice(con::format("%s taken: load point 1 matches Z0, phase shift %.2f", name, shift));
  if (kind == design::PhaseKind::current)
    return con::format("design a %s, current phase %g", name, std::remainder(phase, 360.0));
  return con::format("design a %s, phase shift %g", name, phase);
}

}  // namespace

void take_network(Model& draft, const design::Network& n) {
  draft.elem_count = static_cast<int>(n.size());
  for (int k = 0; k < kMaxElements; ++k) {
    const bool used = k < draft.elem_count;
    ElementValue& e = draft.elements[static_cast<std::size_t>(k)];
    // A designed element is a new one: no Q of its own, not fixed.
    e = {};
    if (used)
      e = {n[static_cast<std::size_t>(k)].type, n[static_cast<std::size_t>(k)].react,
           draft.loads[0].freq};
  }
  show_data_screen(draft);
}

std::string run_design() {
  // Read only until the one commit at the end (the fit commits its own).
  const Model& start = committed_model();
  const double z0 = start.z0;
  const LoadValue load = start.loads[0];
  if (z0 == 0) {
    beep();
    show_notice("Design matches load point 1 to Z0: set Z0 first (L, then S)");
    return "";
  }
  if (load.freq == 0) {
    beep();
    show_notice("Design matches load point 1 to Z0: enter load point 1 first (L, then 1)");
    return "";
  }
  char form = ask_form();
  if (form == 0) {
    clear_prompt_line();
    return "";
  }
  if (form == 'F') return run_fit();
  if (form == 'R') return run_trap_design();
  double phase = 0;
  PhaseQuestion question;
  if (form == 'P' && load.x != 0) {
    if (!ask_phase_kind(question.kind)) {
      clear_prompt_line();
      return "";
    }
    if (question.kind == design::PhaseKind::current)
      question = current_phase_question(load.r, load.x);
  }
  if (form != 'L') {
    phase = ask_phase(form == 'T' ? "TEE" : "PI", question);
    if (std::isnan(phase)) {
      clear_prompt_line();
      return "";
    }
  }
  design::Result res = form == 'L'   ? design::design_l(load.r, load.x, z0)
                       : form == 'T' ? design::design_tee(load.r, load.x, z0, phase)
                                     : design::design_pi(load.r, load.x, z0, phase, question.kind);
  bool unusable = false;
  for (const design::Network& n : res.networks)
    for (const design::Part& p : n)
      if (!kElemReactLimit.allows(p.react) || n.size() > static_cast<std::size_t>(kMaxElements))
        unusable = true;
  if (unusable) res.networks.clear();
  clear_prompt_line();
  if (res.networks.empty()) {
    beep();
    show_notice(res.why_not.empty() ? "No such network reaches Z0 from this load" : res.why_not);
    return "";
  }

  // The offers are shown in a draft; the one taken is committed.
  Model draft = start;
  std::size_t shown = 0;
  take_network(draft, res.networks[shown]);
  if (form == 'L') {
    for (;;) {
      show_offer(res, shown, load.freq);
      int key = con::read_key();
      if (key == con::key::kEnter) break;
      if (key == con::key::kEsc) {
        cancel();
        show_data_screen(start);
        return "";
      }
      int scan = key == con::key::kExtended ? con::read_key() : -1;
      std::size_t count = res.networks.size();
      // As in tune: Left and Right stop at the ends, with the bell.
      if (scan == con::key::kScanRight && shown + 1 < count) {
        ++shown;
      } else if (scan == con::key::kScanLeft && shown > 0) {
        --shown;
      } else {
        beep();
        continue;
      }
      take_network(draft, res.networks[shown]);
    }
  }
  clear_prompt_line();
  if (!matches_z0(draft)) {
    cancel();
    show_data_screen(start);
    beep();
    show_notice("This design misses Z0 in the calculation's rounding: try another form");
    return "";
  }
  std::string what;
  if (form == 'L') {
    show_notice("L network taken: load point 1 matches Z0");
    what = "design an L network";
  } else {
    what = taken_notice(draft, form == 'T' ? "tee" : "pi", question.kind, phase);
  }
  commit(draft, what);
  return what;
}

}  // namespace vespad
