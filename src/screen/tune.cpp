#include "screen/tune.h"

#include <cmath>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "model/calc.h"
#include "model/limits.h"
#include "model/model.h"
#include "model/two_part.h"
#include "screen/elem_display.h"
#include "screen/results.h"
#include "screen/session.h"
#include "screen/status_line.h"

namespace vespad {
namespace {

constexpr std::uint8_t kChosenAttr = 0x70;  // reverse video
constexpr int kTopRow = 6, kBottomRow = 13;
constexpr int kLastFrameColumn = 78;

int first_column(int j) {
  return 11 * (j - 1) + 13;
}

// The chosen column: reverse video over its cells from the number on row 6
// to the value on row 13, and a '>' before the number (the column of blanks
// before it) for the hard copy, which shows no attributes.
void mark(int j, bool on) {
  con::Screen& s = con::screen();
  int col = first_column(j);
  for (int row = kTopRow; row <= kBottomRow; ++row)
    for (int c = col; c < col + 10; ++c) s.at(c, row).attr = on ? kChosenAttr : con::kDefaultAttr;
  s.at(col + 3, kTopRow).ch = on ? '>' : ' ';
}

// Redraws element columns j to the last of `shown`, the model shown. A reactance or
// value too wide for its cell runs on over the cells to its right, so those
// rows are first put back as the frame has them; cells that come out as they
// were cost the terminal nothing.
void redraw_columns_from(const Model& shown, int j) {
  con::Screen& s = con::screen();
  for (int row : {9, 13})
    for (int c = first_column(j); c <= con::kCols; ++c)
      s.at(c, row) = con::Cell{
          static_cast<std::uint16_t>((c - 12) % 11 == 0 && c <= kLastFrameColumn ? '|' : ' '),
          con::kDefaultAttr};
  for (int k = j; k <= shown.elem_count; ++k) draw_element(s, shown, k);
}

void show_tune_line(const Model& draft, int j) {
  con::go_to(1, 24);
  con::clear_eol();
  con::put_text_in_row(tune_line_text(draft.elements[static_cast<std::size_t>(j - 1)], j).c_str());
}

// "tune element 3", "tune elements 1, 3"; "fix element 2" or "unfix element
// 2" when only that element's mark for the fit changed, "free element 2's
// resonance" or "keep element 2's resonance" when only its freed resonance.
std::string what_changed(const Model& before, const Model& after) {
  std::string list;
  int count = 0, fixed_only = 0, free_only = 0, last = 0;
  for (int k = 0; k < after.elem_count; ++k) {
    ElementValue b = before.elements[static_cast<std::size_t>(k)];
    const ElementValue& a = after.elements[static_cast<std::size_t>(k)];
    if (b == a) continue;
    last = k;
    ElementValue f = b;
    f.fixed = a.fixed;
    if (f == a) ++fixed_only;
    b.two.resonance_free = a.two.resonance_free;
    if (b == a) ++free_only;
  }
  for (int k = 0; k < after.elem_count; ++k) {
    if (before.elements[static_cast<std::size_t>(k)] == after.elements[static_cast<std::size_t>(k)])
      continue;
    list += (count++ ? ", " : "") + std::to_string(k + 1);
  }
  const ElementValue& changed = after.elements[static_cast<std::size_t>(last)];
  if (count == 1 && fixed_only == 1)
    return (changed.fixed ? "fix element " : "unfix element ") + list;
  if (count == 1 && free_only == 1)
    return (changed.two.resonance_free ? "free element " : "keep element ") + list + "'s resonance";
  return (count == 1 ? "tune element " : "tune elements ") + list;
}

}  // namespace

void TuneSteps::start(const Model& model) {
  for (int j = 1; j <= kMaxElements; ++j)
    elements_[j] = {model.elements[static_cast<std::size_t>(j - 1)].react,
                    model.elements[static_cast<std::size_t>(j - 1)].two.c_pf, 0, 0};
}

bool TuneSteps::step(Model& model, int j, int small, int large) {
  if (j < 1 || j > model.elem_count) return false;
  Element& e = elements_[j];
  const int s = e.small + small, l = e.large + large;
  double factor = std::pow(kSmall, s) * std::pow(kLarge, l);
  ElementValue& element = model.elements[static_cast<std::size_t>(j - 1)];
  if (element.two.form != ElementForm::plain) {
    TwoPart two = element.two;
    two.c_pf = s == 0 && l == 0 ? e.start_c_pf : e.start_c_pf * factor;
    if (!kCapacitorLimit.allows(two.c_pf) || two.c_pf == element.two.c_pf ||
        at_resonance(two, element.freq))
      return false;
    element.two = two;
    element.react = walked_lossless_impedance(two, element.freq).imag();
    e.small = s;
    e.large = l;
    return true;
  }
  // X = 2 pi f L grows with L; X = -1 / (2 pi f C) shrinks in size as C grows.
  double react = e.start_react > 0 ? e.start_react * factor : e.start_react / factor;
  if (s == 0 && l == 0) react = e.start_react;
  double& element_react = model.elements[static_cast<std::size_t>(j - 1)].react;
  const double old_react = element_react;
  if (!kElemReactLimit.allows(react) || react == old_react || (react > 0) != (old_react > 0))
    return false;
  element_react = react;
  e.small = s;
  e.large = l;
  return true;
}

std::string tune_line_text(const ElementValue& element, int j) {
  // The value as the element's cell shows it.
  std::string value = element.two.form == ElementForm::plain
                          ? component_value_trimmed(element.react, element.freq)
                          : con::format("%.5gu/%.6gpf", element.two.l_uh, element.two.c_pf);
  auto head = [&](bool words) {
    const char* kind =
        element.type == ser ? (words ? "series" : "ser") : (words ? "parallel" : "par");
    return con::format("TUNE #%d %s %s: ", j, kind, value.c_str());
  };
  // The PC's arrow glyphs: 24 up, 25 down, 27 left, 26 right. The widest
  // form that fits: a long value needs the short one.
  // A tank or a branch names R, which frees its resonance for the fit.
  const bool two = element.two.form != ElementForm::plain;
  const std::string keys = std::string("\x18\x19 1%  PgUp/PgDn 10%  \x1b\x1a element  F fix  ") +
                           (two ? "R f0  " : "") + "Enter keep  Esc restore";
  const std::string short_keys = std::string("\x18\x19 1% PgUp/Dn 10% \x1b\x1a elem F fix ") +
                                 (two ? "R f0 " : "") + "Enter keep Esc restore";
  const std::string shortest = std::string("\x18\x19 PgUp/PgDn \x1b\x1a F fix  ") +
                               (two ? "R f0  " : "") + "Enter keep  Esc restore";
  const std::string tightest =
      std::string("\x18\x19 PgUp/Dn \x1b\x1a F fix ") + (two ? "R f0 " : "") + "Enter Esc";
  for (const std::string& text : {head(true) + keys, head(true) + short_keys,
                                  head(false) + short_keys, head(false) + shortest})
    if (text.size() <= 79) return text;
  return head(false) + tightest;
}

std::string run_tune() {
  const Model& start = committed_model();
  if (start.elem_count == 0) {
    beep();
    show_notice("Tune needs an element: enter one first (E, then E)");
    return "";
  }
  Model draft = start;
  TuneSteps steps;
  steps.start(draft);
  show_key_bar(Place::entry);  // the tune line names its keys; F2 to F7 wait
  int chosen = 1;
  mark(chosen, true);
  for (;;) {
    show_tune_line(draft, chosen);
    int key = con::read_key();
    if (key == con::key::kEnter || key == con::key::kEsc) {
      mark(chosen, false);
      std::string what;
      if (key == con::key::kEnter && !(draft == start)) what = what_changed(start, draft);
      if (what.empty()) {
        // The screen shows the committed model again.
        cancel();
        if (key == con::key::kEsc) {
          redraw_columns_from(start, 1);
          draw_results(con::screen(), start);
        }
      }
      con::go_to(1, 24);
      con::clear_eol();
      if (!what.empty()) commit(draft, what);
      return what;
    }
    if (key == 'f' || key == 'F') {
      // The fit (F6, F) leaves a fixed element as it is; row 4 says so.
      bool& fixed = draft.elements[static_cast<std::size_t>(chosen - 1)].fixed;
      fixed = !fixed;
      draw_element(con::screen(), draft, chosen);
      mark(chosen, true);
      continue;
    }
    if (key == 'r' || key == 'R') {
      // The fit (F6, F) may move a tank's or a branch's coil and capacitor
      // apart, and so its resonance; row 4 says so. A classic element has
      // no resonance to free.
      ElementValue& e = draft.elements[static_cast<std::size_t>(chosen - 1)];
      if (e.two.form == ElementForm::plain) {
        beep();
        show_notice("R frees the resonance of a tank or a branch; this element is one part");
        continue;
      }
      e.two.resonance_free = !e.two.resonance_free;
      show_draft(draft);
      draw_element(con::screen(), draft, chosen);
      mark(chosen, true);
      continue;
    }
    if (key != con::key::kExtended) {
      beep();
      continue;
    }
    int scan = con::read_key();
    int small = 0, large = 0;
    int move = 0;
    switch (scan) {
      case con::key::kScanUp:
        small = 1;
        break;
      case con::key::kScanDown:
        small = -1;
        break;
      case con::key::kScanPgUp:
        large = 1;
        break;
      case con::key::kScanPgDn:
        large = -1;
        break;
      case con::key::kScanLeft:
        move = -1;
        break;
      case con::key::kScanRight:
        move = 1;
        break;
      default:
        break;
    }
    if (move != 0) {
      int next = chosen + move;
      if (next < 1 || next > draft.elem_count) {
        beep();
        continue;
      }
      mark(chosen, false);
      chosen = next;
      mark(chosen, true);
      continue;
    }
    if ((small == 0 && large == 0) || !steps.step(draft, chosen, small, large)) {
      beep();
      continue;
    }
    redraw_columns_from(draft, chosen);
    mark(chosen, true);
    draw_results(con::screen(), draft);
  }
}

}  // namespace vespad
