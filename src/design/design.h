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

#include "model/model.h"

namespace vespad::design {

struct Part {
  ElementType type = none;  // ser or par
  double react = 0;         // ohms: + inductive, - capacitive; never 0
  bool operator==(const Part&) const = default;
};

// Parts from the load towards the input.
using Network = std::vector<Part>;

struct Result {
  std::vector<Network> networks;  // empty when no design exists
  std::string why_not;            // when empty: why, as a notice says it
};

// An arm whose ideal reactance is 0 (a series arm) or infinite (a shunt arm)
// is left out: one that moves the impedance by less than a part in 1e9 of
// its resistance (series) or its admittance by less than that of its
// conductance (shunt), which no figure the program shows can tell from
// nothing. No two networks offered are the same: alike to a part in 1e9.

// Every L network that brings the load R + jX (R > 0) to Z0 (> 0), up to four:
// series element first (for R <= Z0) and shunt element first (for
// R^2 + X^2 >= R * Z0), each with both signs. The load's reactance is taken
// into the series element where it comes first.
Result design_l(double r, double x, double z0);

// Which phase a tee or pi is designed for. The classic one is the data
// screen's PHASE SHIFT (above). The current phase is the angle of the load
// current over the input current; the voltage phase that of the load voltage
// over the input voltage. Where a network's first arm is series the classic
// phase is its current phase (the tee), where it is a shunt its voltage
// phase (the pi), so at Z0 a pi's current phase is its classic phase less
// the load's angle, atan2(X, R).
enum class PhaseKind { classic, current };

// What a phase may be asked for: low to high degrees, not `refused`.
struct PhaseRange {
  double low, high, refused;
};

// The range of the pi's phase of that kind for the load R + jX: the classic
// -170 to 170, not 0, and, for the current phase, the same less the load's
// angle.
PhaseRange pi_phase_range(double r, double x, PhaseKind kind);

// The tee (series, shunt, series) that brings R + jX to Z0 with a phase shift
// of `phase` degrees (-170 to 170, not 0), classic and current phase alike.
// The load's reactance is taken into the first series element. One network,
// or none when its shunt arm would be open (a phase too near 0).
Result design_tee(double r, double x, double z0, double phase);

// The pi (shunt, series, shunt) for the phase of that kind (in its range).
// The first shunt takes the load's susceptance into it. One network, or none
// when its series arm would be 0 (a phase too near 0).
Result design_pi(double r, double x, double z0, double phase, PhaseKind kind = PhaseKind::classic);

// The current and voltage phases, in degrees (-180 to 180), of the network
// `n` on the load R + jX: each ratio's angle, load over input.
struct Phases {
  double current, voltage;
};
Phases network_phases(double r, double x, const Network& n);

}  // namespace vespad::design
