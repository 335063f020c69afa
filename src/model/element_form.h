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

// The element's impedance as the ladder's walks take it (model/ladder.h):
// its parts with their losses, and, where it is lossless at its resonance,
// an open as 1e18 ohms and a short as 1e-18 ohms of reactance, which no
// figure the program shows can tell from the ideal and no walk divides by
// zero on. The other station's figures (band/other_carrier.h) walk the
// ideal open and short as such.
std::complex<double> walked_impedance(const TwoPart& e, double f_mhz);
// The same without losses.
std::complex<double> walked_lossless_impedance(const TwoPart& e, double f_mhz);

}  // namespace vespad
