#include "screen/design_prompt.h"

#include <cmath>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "model/calc.h"
#include "model/limits.h"
#include "model/network.h"
#include "model/snapshot.h"
#include "screen/elem_display.h"
#include "screen/main_menu.h"
#include "screen/status_line.h"

namespace vespad {
namespace {

constexpr const char* kFormPrompt =
    "DESIGN for load point 1: <L> two elements, <T> tee, <P> pi, or <ENTER>: ";

void clear_prompt_line() {
  con::go_to(1, 24);
  con::clear_eol();
}

// Asks for the form; 'L', 'T' or 'P', or 0 when the user gave up.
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
    if (upper == 'L' || upper == 'T' || upper == 'P') {
      con::put_char(upper);
      return upper;
    }
    beep();
  }
}

// Asks for the phase shift; 0 when the user gave up (an empty entry, or S,
// which abandons it). A 0 typed (or text that reads as 0) is out of range
// like 200: the bell, the range on row 25, and the question again.
double ask_phase(const char* form_name) {
  char entry[130];
  for (;;) {
    clear_prompt_line();
    con::print("%s phase shift in degrees <-170 to 170, not 0>: ", form_name);
    get_kybrd(entry, 10);
    std::string typed(entry);
    if (typed.find_first_not_of(' ') == std::string::npos) {
      beep();
      return 0;
    }
    double phase = text_to_double(entry);
    if (phase != 0 && kPhaseLimit.allows(phase)) return phase;
    beep();
    show_notice(kPhaseLimit.describe());
  }
}

void show_offer(const design::Result& res, std::size_t k) {
  std::string text = con::format("DESIGN L %zu/%zu:", k + 1, res.networks.size());
  const design::Network& n = res.networks[k];
  for (std::size_t m = 0; m < n.size(); ++m)
    text += (m ? ", " : " ") + std::string(n[m].type == ser ? "ser " : "par ") +
            component_value_trimmed(n[m].react, freq[1]);  // as its cell shows it
  // The keys, shorter when the values are long.
  const std::string keys = "  \x1b\x1a other  Enter take  Esc cancel";
  text += text.size() + keys.size() <= 79 ? keys : "  \x1b\x1a Enter Esc";
  clear_prompt_line();
  con::put_text_in_row(text.c_str());
}

// Checks the taken network by the program's own calculation: a design that
// rounding kept from Z0 would show a VSWR above 1.00.
bool matches_z0() {
  PointResult res = calc_results()[1];
  return res.has_swr && res.swr < 1.005;
}

}  // namespace

void take_network(const design::Network& n) {
  elem_no = static_cast<integer>(n.size());
  for (int j = 1; j <= kMaxElements; ++j) {
    bool used = j <= elem_no;
    elem_type[j] = used ? n[static_cast<std::size_t>(j - 1)].type : none;
    elem_react[j] = used ? n[static_cast<std::size_t>(j - 1)].react : 0;
    elem_freq[j] = used ? freq[1] : 0;
  }
  draw_data_screen();
}

std::string run_design() {
  if (line_zo == 0) {
    beep();
    show_notice("Design matches load point 1 to Z0: set Z0 first (L, then S)");
    return "";
  }
  if (freq[1] == 0) {
    beep();
    show_notice("Design matches load point 1 to Z0: enter load point 1 first (L, then 1)");
    return "";
  }
  char form = ask_form();
  if (form == 0) {
    clear_prompt_line();
    return "";
  }
  double phase = 0;
  if (form != 'L') {
    phase = ask_phase(form == 'T' ? "TEE" : "PI");
    if (phase == 0) {
      clear_prompt_line();
      return "";
    }
  }
  design::Result res = form == 'L'   ? design::design_l(r[1], x[1], line_zo)
                       : form == 'T' ? design::design_tee(r[1], x[1], line_zo, phase)
                                     : design::design_pi(r[1], x[1], line_zo, phase);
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

  const Snapshot before = take_snapshot();
  std::size_t shown = 0;
  take_network(res.networks[shown]);
  if (form == 'L') {
    for (;;) {
      show_offer(res, shown);
      int key = con::read_key();
      if (key == con::key::kEnter) break;
      if (key == con::key::kEsc) {
        apply_snapshot(before);
        draw_data_screen();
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
      take_network(res.networks[shown]);
    }
  }
  clear_prompt_line();
  if (!matches_z0()) {
    apply_snapshot(before);
    draw_data_screen();
    beep();
    show_notice("This design misses Z0 in the calculation's rounding: try another form");
    return "";
  }
  if (form == 'L') {
    show_notice("L network taken: load point 1 matches Z0");
    return "design an L network";
  }
  PointResult p1 = calc_results()[1];
  std::string name = form == 'T' ? "tee" : "pi";
  show_notice(
      con::format("%s taken: load point 1 matches Z0, phase shift %.2f", name.c_str(), p1.del));
  return con::format("design a %s, phase shift %g", name.c_str(), phase);
}

}  // namespace vespad
