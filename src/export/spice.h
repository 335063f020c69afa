// The network as an ngspice subcircuit, `.subckt NAME in out` with ground
// node 0 (in: the input, the transmitter's side; out: the load's side),
// coils in H and capacitors in F in full precision, a Q as a series
// resistance valued at the carrier; and a whole deck around it that gives
// the input impedance at the carrier.
#pragma once

#include <string>
#include <string_view>

#include "export/subject.h"

namespace vespad::exports {

// The SPICE name of a network file: its base name without the extension,
// each character other than a letter, digit or '_' made '_', and "n_"
// before one that does not begin with a letter or that is a word ngspice
// reads as something else (gnd, temper, in any case); "network" for none.
std::string spice_name(std::string_view file_name);

// Values SPICE computes with, in its units (H, F, ohms).
inline constexpr double kSpiceSmallest = 1e-100, kSpiceLargest = 1e100;

// The subcircuit alone, or (`deck`) the deck that runs it at the carrier:
// the load there as R with an L or C, a 1 A AC current source into `in`,
// `.ac` at the carrier and the input impedance printed in full precision
// (`.print`, with ngspice's numdgt at 17).
// False with `error` for a network with no elements or no Z0, a Q or a deck
// without a carrier (load point 1), a value beyond kSpiceSmallest to
// kSpiceLargest, or a load there without R.
bool spice_text(const Subject& s, bool deck, std::string& out, std::string& error);

}  // namespace vespad::exports
