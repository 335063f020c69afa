// F4, tune: the chosen element's component value (its uH or pF) stepped by
// 1 % or 10 % a key, the results recalculated after every step.
#pragma once

#include <string>

#include "model/model.h"

namespace vespad {

// The steps of one tune, so that a value is always computed from the value
// at the tune's start and the count of its steps: a step down divides by the
// step up (1.01 or 1.1), and any steps and their reverses come back to
// exactly the value the tune began with.
class TuneSteps {
 public:
  // The step up of each kind: 1 % and 10 %.
  static constexpr double kSmall = 1.01;
  static constexpr double kLarge = 1.1;

  // Takes the reactances of `model`'s elements as the start.
  void start(const Model& model);
  // Steps element j's component value by `small` 1 % steps and `large` 10 %
  // steps (each -1, 0 or 1): an inductive reactance scales with the
  // inductance, a capacitive one with the inverse of the capacitance, and the
  // sign never changes. A step whose reactance would leave the element
  // limits (or not change at all) is refused: false, and nothing changes.
  // A tank or a branch steps its capacitor (the same steps in pF), its
  // reactance worked from its parts; a step onto its resonance at its own
  // frequency (no reactance there) is refused.
  // Changes `model` only; draws nothing.
  bool step(Model& model, int j, int small, int large);

 private:
  struct Element {
    double start_react = 0;
    double start_c_pf = 0;  // a two-part element's capacitor
    int small = 0, large = 0;
  };
  Element elements_[kMaxElements + 1]{};
};

// The tune line of row 24 for `element`, number j, at most 79 characters:
// "TUNE #3 series 1.234uh: ..." and the keys.
std::string tune_line_text(const ElementValue& element, int j);

// Runs tune mode from a menu. Without elements: the bell and a notice.
// Otherwise row 24 is the tune line and element 1's column is highlighted
// (attribute 0x70; a '>' before its number on row 6, so a hard copy shows it
// too). Up/Down step the value up by 1 % or back (times or divided by
// 1.01), PgUp/PgDn by 10 % (1.1), as TuneSteps counts them; Left/Right
// choose the element; after each step the element's cells and the result
// cells are redrawn. The steps change a draft of the committed model, which
// the screen shows: Enter commits it, Esc drops it (the screen shows the
// committed model again); any other key rings. Leaves row 24 blank and the
// highlight removed.
//
// Returns what was committed, its name in the undo history, when Enter kept
// a network that differs from the one tuning began with ("tune element 3");
// an empty text when nothing changed (no commit).
std::string run_tune();

}  // namespace vespad
