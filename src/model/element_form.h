// What an element is made of: one coil or capacitor of a given reactance
// (the classic element), or a coil and a capacitor together, a tank (in
// parallel) or a resonant branch (in series). The value alone, so that the
// tables, the model and the ladder's parts all carry it; model/two_part.h
// works its figures.
#pragma once

#include <complex>

namespace vespad {

enum class ElementForm { plain, tank, branch };

struct TwoPart {
  ElementForm form = ElementForm::plain;  // plain: not a two-part element
  double l_uh = 0;                        // the coil, µH (> 0)
  double c_pf = 0;                        // the capacitor, pF (> 0)
  double q_l = 0, q_c = 0;                // each part's Q; 0: lossless (in a
                                          // model: the network's for its kind)
  // The fit may move the coil and the capacitor each on its own, and so the
  // resonance; else (the default) it keeps their product, L·C, as it is.
  bool resonance_free = false;
  bool operator==(const TwoPart&) const = default;
};

// An arm's impedance at one frequency: finite, or an open circuit (no
// current flows through it whatever the voltage). A short is z = 0.
struct ArmImpedance {
  std::complex<double> z;
  bool open = false;
  bool is_short() const { return !open && z == std::complex<double>(0, 0); }
};

// The element's impedance at `f_mhz` with the parts' losses. A lossless tank
// at resonance is open; a lossless branch at resonance a short.
ArmImpedance impedance_of(const TwoPart& e, double f_mhz);

// The element's impedance as the ladder's walks take it (model/ladder.h):
// its parts with their losses, and, where it is lossless at its resonance,
// an open as 1e18 ohms and a short as 1e-18 ohms of reactance, which no
// figure the program shows can tell from the ideal and no walk divides by
// zero on. A walk whose visitor takes an open and a short as such
// (model/ladder.h) is handed them exactly instead.
std::complex<double> walked_impedance(const TwoPart& e, double f_mhz);
// The same without losses.
std::complex<double> walked_lossless_impedance(const TwoPart& e, double f_mhz);

}  // namespace vespad
