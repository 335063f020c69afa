// Starting networks that match a load to Z0: the L (two elements), the tee
// and the pi. Pure functions of the load, Z0 and the wanted phase shift; they
// read no table and show nothing.
//
// A network runs from the load to the input, as the element table does. The
// phase shift is the program's: the sum, over the runs of one element type
// from the load, of minus the impedance angle after each series run and plus
// the impedance angle after each parallel run (see walk_network in
// model/calc.cpp).
#pragma once

#include <string>
#include <vector>

#include "model/network.h"

namespace vespad::design {

struct Part {
  integer type = none;  // ser or par
  double react = 0;     // ohms: + inductive, - capacitive; never 0
  bool operator==(const Part&) const = default;
};

// Parts from the load towards the input.
using Network = std::vector<Part>;

struct Result {
  std::vector<Network> networks;  // empty when no design exists
  std::string why_not;            // when empty: why, as a notice says it
};

// Every L network that brings the load R + jX (R > 0) to Z0 (> 0), up to four:
// series element first (for R <= Z0) and shunt element first (for
// R^2 + X^2 >= R * Z0), each with both signs. The load's reactance is taken
// into the series element where it comes first; an element that would be 0
// is left out, and solutions that come out alike are offered once.
Result design_l(double r, double x, double z0);

// The tee (series, shunt, series) that brings R + jX to Z0 with a phase shift
// of `phase` degrees (-170 to 170, not 0). The load's reactance is taken into
// the first series element. One network, or none when one of its elements
// would have to be 0 where it cannot be left out.
Result design_tee(double r, double x, double z0, double phase);

// The pi (shunt, series, shunt): as design_tee.
Result design_pi(double r, double x, double z0, double phase);

}  // namespace vespad::design
