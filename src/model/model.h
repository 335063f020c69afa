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

#include "model/network.h"

namespace vespad {

struct ElementValue {
  integer type = none;  // ser or par
  double react = 0;     // ohms at freq: + inductive, - capacitive
  double freq = 0;      // MHz
  double q = 0;         // its own Q; 0: the network's
  bool fixed = false;   // the fit leaves it as it is
  bool operator==(const ElementValue&) const = default;
};

struct LoadValue {
  double freq = 0;  // MHz; 0 marks an empty load point
  double r = 0, x = 0;
  bool operator==(const LoadValue&) const = default;
};

struct Model {
  int elem_count = 0;
  std::array<ElementValue, kMaxElements> elements{};  // [0] next to the load
  std::array<LoadValue, kLoadPoints> loads{};         // [0] is load point 1
  double z0 = 0;                                      // 0: not set
  std::string label;
  bool follow_frequency = false;
  double power_kw = 1;
  std::vector<double> band_offsets_khz{5.0, 10.0, 15.0};
  double line_degrees = 0, line_z0 = 0;
  double carrier_limit_vswr = 0;         // 0: none
  std::vector<double> band_limits_vswr;  // empty, or one for each band offset (0: none)
  double q_inductor = 0, q_capacitor = 0;
  double modulation_peak_pct = 125, margin_voltage_pct = 40, margin_current_pct = 20;
  std::string measurement;
  AttachedSweep sweep;  // the measurement's samples: equal when they are
  double fit_min_efficiency_pct = Network::kDefaultFloor;
  bool operator==(const Model&) const = default;
};

// The draft (the tables) as a model, as it is now.
Model draft_model();
// Puts `s` into the draft (slots beyond its elements emptied). Draws
// nothing: the caller redraws the screen.
void set_draft(const Model& s);

}  // namespace vespad
