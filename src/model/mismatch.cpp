#include "model/mismatch.h"

#include <limits>

namespace vespad {
namespace {

bool finite(Complex z) {
  return std::isfinite(z.real()) && std::isfinite(z.imag());
}

}  // namespace

Complex reflection_of(Complex z, double z0) {
  if (!finite(z)) return {1, 0};
  return (z - z0) / (z + z0);
}

double vswr_of(Complex z, double z0) {
  if (!(z.real() > 0) || !finite(z)) return INFINITY;
  // (|z + z0| + |z - z0|) / (2 √(R z0)), squared: no difference of nearly
  // equal numbers, and no square of a huge one before the division.
  double t = (std::abs(z + z0) + std::abs(z - z0)) / (2 * std::sqrt(z.real() * z0));
  return t * t;
}

double vswr_of_gamma(double g) {
  return g < 1 ? (1 + g) / (1 - g) : std::numeric_limits<double>::infinity();
}

double mismatch_loss_db_of(Complex z, double z0) {
  if (!(z.real() > 0) || !finite(z)) return INFINITY;
  double sum = std::abs(z + z0);
  // log10 of each factor apart: the square of a huge |z + z0| may overflow.
  return 20 * std::log10(sum) - 10 * std::log10(4 * z.real() * z0);
}

Mismatch mismatch_of(Complex z, double z0) {
  Mismatch out;
  out.gamma = reflection_of(z, z0);
  double m = std::abs(out.gamma);
  out.return_loss_db = -20 * std::log10(m);
  out.vswr = vswr_of(z, z0);
  // Near a match 1 - |Γ|² is nearly 1 and log1p keeps the small loss's
  // digits; elsewhere the loss is 4 R z0 / |z + z0|², which keeps them
  // however near |Γ| is to 1.
  out.mismatch_loss_db = m * m < 0.5 && std::isfinite(out.vswr)
                             ? -10 * std::log1p(-m * m) / std::log(10.0)
                             : mismatch_loss_db_of(z, z0);
  return out;
}

double limit_ratio(double vswr, double limit_vswr) {
  if (std::isnan(vswr)) return std::numeric_limits<double>::infinity();
  return (vswr - 1) / (limit_vswr - 1);
}

}  // namespace vespad
