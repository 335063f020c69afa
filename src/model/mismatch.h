// How well an impedance matches a line, in one place: the reflection Γ,
// the VSWR, the return loss and the mismatch loss of an impedance against a
// real Z0, and the program's one π. Every figure of a match the program
// shows or judges (the band, the details and chart pages, the batch
// figures, the exports, the fit) comes from here. A figure that cannot be
// told (a NaN) is the worst there is: it compares as worse than any number
// and never passes a limit.
#pragma once

#include <cmath>
#include <complex>
#include <numbers>

namespace vespad {

using Complex = std::complex<double>;

// The one π of the program, and degrees per radian.
inline constexpr double kPi = std::numbers::pi;
inline constexpr double kDegreesPerRadian = 180 / kPi;

// The reflection of `z` against a real z0 > 0: (z - z0) / (z + z0); an
// impedance too large to be finite is an open circuit, Γ = 1.
Complex reflection_of(Complex z, double z0);

// |Γ| of `z` against z0 for a search that takes the worst of many: 1 for
// an impedance too large to be finite, and for one so large that its sum
// and difference with z0 overflow (scaled first, so that 1e308 + j1e308 is
// the open circuit it nearly is). Never a NaN, which a maximum would drop.
// Inline: the fit's inner loop calls it at every target of every step.
inline double reflection_magnitude(Complex z, double z0) {
  if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) return 1;
  double scale = std::fmax(std::fabs(z.real()), std::fabs(z.imag()));
  if (scale > 1e150) {
    z /= scale;
    z0 /= scale;
  }
  double g = std::abs(z - z0) / std::abs(z + z0);
  return std::isnan(g) ? 1 : g;
}

// The VSWR of `z` against z0, without cancellation however great the
// mismatch: (|z + z0| + |z - z0|)² / (4 R z0), infinite for R <= 0 or an
// impedance too large to be finite.
double vswr_of(Complex z, double z0);

// The VSWR of a reflection of magnitude g: (1 + g) / (1 - g), infinite
// from g = 1 on (and for a NaN).
double vswr_of_gamma(double g);

// -10 log10 (4 R z0 / |z + z0|²), that is -10 log10 (1 - |Γ|²), in dB:
// infinite where vswr_of is.
double mismatch_loss_db_of(Complex z, double z0);

// The four figures at once. None is a difference of nearly equal numbers:
// near a match the mismatch loss comes from log1p(-|Γ|²), which keeps the
// small loss's digits, elsewhere from 4 R z0 / |z + z0|².
struct Mismatch {
  Complex gamma;
  double return_loss_db = 0;    // -20 log10 |Γ|, infinite for a perfect match
  double mismatch_loss_db = 0;  // -10 log10 (1 - |Γ|²)
  double vswr = 1;
};
Mismatch mismatch_of(Complex z, double z0);

// Whether VSWR `a` is worse than `b`: a NaN is worse than every number.
inline bool worse_vswr(double a, double b) {
  return a > b || (std::isnan(a) && !std::isnan(b));
}

// The limit ratio (vswr - 1) / (limit_vswr - 1), limit_vswr > 1: at most 1
// passes. A VSWR that is NaN gives an infinite ratio, which never passes.
double limit_ratio(double vswr, double limit_vswr);
// Whether a limit ratio passes: at most 1 (so never a NaN).
inline bool passes(double ratio) {
  return ratio <= 1;
}

}  // namespace vespad
