// The whole work as one value: the elements, the load points, Z0, the
// label, the modes, the band and parts settings, the measurement's path and
// its attached sweep. The session commits one and keeps its undo and redo
// as stacks of them; the network files map one to text and back; tune's
// restore and design take one and put it back in one call, and compare
// them with ==. The tables of model/network.h are the draft the editors
// fill: draft_model() reads it as a Model, set_draft() fills it from one.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/ladder.h"
#include "model/network.h"

namespace vespad {

struct ElementValue {
  ElementType type = none;  // ser or par
  double react = 0;         // ohms at freq: + inductive, - capacitive
  double freq = 0;          // MHz
  double q = 0;             // its own Q; 0: the network's
  bool fixed = false;       // the fit leaves it as it is
  // A tank or a resonant branch (form not plain): its coil and capacitor
  // and each one's own Q (0: the network's for its kind); `react` is then
  // its lossless reactance at `freq`, what the data screen calculates with,
  // and `q` is 0.
  TwoPart two{};
  bool operator==(const ElementValue&) const = default;
};

struct LoadValue {
  double freq = 0;  // MHz; 0 marks an empty load point
  double r = 0, x = 0;
  bool operator==(const LoadValue&) const = default;
};

// The tables as values, and the settings (model/network.h's ModelSettings:
// the modes, the band and parts settings, the measurement and its sweep).
struct Model : ModelSettings {
  int elem_count = 0;
  std::array<ElementValue, kMaxElements> elements{};  // [0] next to the load
  std::array<LoadValue, kLoadPoints> loads{};         // [0] is load point 1
  double z0 = 0;                                      // 0: not set
  std::string label;
  bool operator==(const Model&) const = default;
};

// The invariants every committed model holds (and every model the
// calculation is given): 0 to 6 elements, each with a type, a reactance not
// 0 and a frequency 0.5 to 500 MHz, and nothing beyond the last; each load
// point empty or complete within its limits; Z0 0 or within its limit; a
// label of at most 72 characters; one band limit per offset, or none; each
// VSWR limit 0 or above 1. Empty when they hold, otherwise the first one
// broken.
std::string check_invariants(const Model& m);

// The draft (the tables) as a model, as it is now.
Model draft_model();
// Puts `s` into the draft (slots beyond its elements emptied). Draws
// nothing: the caller redraws the screen.
void set_draft(const Model& s);

// The model's elements as the evaluation core's parts, from the load: each
// plain element with its own Q or the network's for its kind, a tank or a
// resonant branch with each part's own Q or the network's.
std::vector<Part> ladder_parts(const Model& m);

}  // namespace vespad
