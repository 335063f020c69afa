/*
 * Asks for a reject frequency and a coil, has design_trap work out two offers from them, and puts
 * the one chosen ahead of the network's elements. Row 24 shows one offer at a time, and the arrow
 * keys switch between them until Enter finds room for the offer or Esc gives up. The elements go
 * into a copy of the committed model, which is then committed as one change. The tank ends there,
 * while the branch is followed by a question whether to run the fit.
 */
#include "screen/trap_prompt.h"

#include <cmath>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/conversion.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "design/trap.h"
#include "model/limits.h"
#include "model/model.h"
#include "model/two_part.h"
#include "screen/data_screen.h"
#include "screen/elem_display.h"
#include "screen/fit_prompt.h"
#include "screen/number_prompt.h"
#include "screen/session.h"
#include "screen/status_line.h"

namespace vespad {
namespace {

constexpr std::int16_t kField = 10;

void prompt_line(const std::string& text) {
  con::go_to(1, 24);
  con::clear_eol();
  con::put_text_in_row(text.c_str());
}

// A number within the limit of `rule`, or false when the entry is empty
// or 0.
bool ask_value(const std::string& prompt, const EntryRule& rule, double& out) {
  show_key_bar(Place::entry);
  const NumberAnswer entry = ask_number(rule, [&prompt] {
    prompt_line(prompt);
    char text[kField + 1];
    read_entry(text, kField);
    return std::string(text);
  });
  if (entry.kind != NumberAnswer::Kind::value) return false;
  out = entry.value;
  return true;
}

// A plain element keeps its reactance with the frequency that belongs to it. A two-part one keeps
// its coil and capacitor, and its reactance is worked out from them at the pass frequency, so
// e.two must be filled first.
ElementValue element_of(const design::TrapElement& t, double pass_mhz) {
  ElementValue e;
  e.type = t.series ? ser : par;
  e.freq = pass_mhz;
  if (t.form == ElementForm::plain) {
    e.react = t.react;
    e.freq = t.freq_mhz;
    return e;
  }
  e.two = {t.form, t.l_uh, t.c_pf, 0, 0};
  e.react = walked_lossless_impedance(e.two, pass_mhz).imag();
  return e;
}

// The coil shows to four significant digits and the capacitor to five: 1.5 and 100 give
// "1.5u/100p".
std::string parts_text(const design::TrapElement& t) {
  return con::format("%.4gu/%.5gp", t.l_uh, t.c_pf);
}

// Offer 0 reads the tank's second element as its series partner, so the tank must hold at least
// two elements; the branch needs one.
std::string offer_text(const design::TrapDesign& d, int which, double pass_mhz) {
  std::string text;
  if (which == 0) {
    const design::TrapElement& partner = d.tank.elements[1];
    text = "(a) ser tank " + parts_text(d.tank.elements[0]) + " + ser " +
           component_value_trimmed(partner.react, partner.freq_mhz) + ": 0 ohms at the pass";
  } else {
    text = "(b) par branch " + parts_text(d.branch.elements[0]) +
           con::format(": %+.2f ohms at %.4g MHz", d.branch.x_at_pass, pass_mhz);
  }
  // The keys' reminder where the row has room for it (a coil or capacitor
  // of many digits leaves none): the offer itself is never cut.
  const std::string keys = "  \x1b\x1a Enter Esc";
  // The reminder takes 14 columns of the row's 79, so it shows only after an offer of 65
  // characters or fewer.
  if (text.size() + keys.size() <= static_cast<std::size_t>(con::kCols - 1)) return text + keys;
  return text;
}

}  // namespace

// Returns the text describing the change, or an empty string when nothing was committed.
std::string run_trap_design() {
  const Model& start = committed_model();
  const double pass = start.loads[0].freq;
  double reject = 0, coil = 0;
  if (!ask_value(con::format("TRAP passes %.6g MHz; reject frequency in MHz, 0.5 to 500: ", pass),
                 kTrapRejectEntry, reject) ||
      !ask_value("TRAP's coil in uH, 0.001 to 100000: ", kTrapCoilEntry, coil)) {
    prompt_line("");
    show_data_screen(start);
    return "";
  }
  design::TrapDesign d = design::design_trap(pass, reject, coil);
  if (!d.why_not.empty()) {
    prompt_line("");
    beep();
    show_notice(d.why_not);
    return "";
  }
  int which = 0;
  for (;;) {
    prompt_line(offer_text(d, which, pass));
    int key = con::read_key();
    if (key == con::key::kEsc) {
      prompt_line("");
      show_data_screen(start);
      return "";
    }
    if (key == con::key::kExtended) {
      // An extended key arrives as two reads; the scan code must be taken here or the next pass
      // would treat it as a key of its own.
      int scan = con::read_key();
      if (scan == con::key::kScanRight && which == 0) {
        which = 1;
      } else if (scan == con::key::kScanLeft && which == 1) {
        which = 0;
      } else {
        beep();
      }
      continue;
    }
    if (key != con::key::kEnter) {
      beep();
      continue;
    }
    const design::TrapOffer& offer = which == 0 ? d.tank : d.branch;
    const int need = static_cast<int>(offer.elements.size());
    // Checked inside the loop so that a refusal leaves the other offer within reach: with five
    // elements of six in use, a two-element offer is refused (7 places) while a one-element offer
    // fits.
    if (start.elem_count + need > kMaxElements) {
      beep();
      show_notice(
          con::format("Offer (%c) needs %d free places and the network has %d of 6 "
                      "(delete one first)",
                      which == 0 ? 'a' : 'b', need, kMaxElements - start.elem_count));
      continue;
    }
    break;
  }
  // The offer at the tower end, ahead of the elements already there.
  const design::TrapOffer& offer = which == 0 ? d.tank : d.branch;
  const int need = static_cast<int>(offer.elements.size());
  Model draft = start;
  // Moves from the last element down so that none is overwritten before it is copied: with three
  // elements and need = 2, 2 goes to 4, 1 to 3 and 0 to 2. elem_count still holds the old count
  // here and grows only after both loops.
  for (int k = draft.elem_count - 1; k >= 0; --k)
    draft.elements[static_cast<std::size_t>(k + need)] =
        draft.elements[static_cast<std::size_t>(k)];
  for (int k = 0; k < need; ++k)
    draft.elements[static_cast<std::size_t>(k)] =
        element_of(offer.elements[static_cast<std::size_t>(k)], pass);
  draft.elem_count += need;
  show_draft(draft);
  show_data_screen(draft);
  prompt_line("");
  std::string what = con::format("design a trap for %.6g MHz", reject);
  if (which == 0) {
    show_notice(con::format(
        "Trap taken: a tank for %.6g MHz and its series part, 0 ohms at %.6g MHz", reject, pass));
    commit(draft, what);
    return what;
  }
  // The branch is committed before the question, so it stays whatever the answer.
  commit(draft, what);
  // The branch is a reactance across the tower end at the pass frequency:
  // it moves the match, which the fit can bring back.
  show_key_bar(Place::entry);
  for (;;) {
    prompt_line(con::format("The branch is %+.2f ohms at %.6g MHz: <F> fit now, <ENTER> keep: ",
                            d.branch.x_at_pass, pass));
    int key = con::read_key();
    if (key == 'F' || key == 'f') {
      // An empty text from the fit leaves the trap's own text as the result.
      std::string fitted = run_fit();
      return fitted.empty() ? what : fitted;
    }
    // Esc keeps the branch just as Enter does; it takes nothing back here.
    if (key == con::key::kEnter || key == con::key::kEsc) break;
    if (key == con::key::kExtended) con::read_key();
    beep();
  }
  prompt_line("");
  show_notice(con::format("Branch taken: it detunes the match by %+.2f ohms; F6, F fits again",
                          d.branch.x_at_pass));
  return what;
}

}  // namespace vespad
