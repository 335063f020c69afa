#include "design/design.h"

#include <cmath>

namespace vespad::design {
namespace {

constexpr double kDegrees = 180 / 3.14159265358979323846;
// Relative size below which a first element is rounding, not design.
constexpr double kNegligible = 1e-12;

// The running impedance as the program's calculation computes it, step for
// step, so that each designed element is chosen for the impedance the
// calculation will really have there. Chosen from the exact formulas alone,
// an element after a large reactance cancelled by a large series element
// (R = 0.01, X = 10000) would inherit that sum's rounding, magnified by the
// network's transformation ratio, and miss Z0 by more than 1e-9 ohm.
struct Walk {
  double r, x;

  void series(double react) { x = x + react; }
  // The admittance of the running impedance, as the calculation has it.
  double mag() const { return r * r + x * x; }
  double g() const { return r / mag(); }
  double b() const { return (-x) / mag(); }
  void shunt(double react) {
    double z_par = mag();
    double gg = r / z_par;
    double bb = (-x) / z_par - 1 / react;
    double w_par = gg * gg + bb * bb;
    r = gg / w_par;
    x = (-bb) / w_par;
  }
  // The shunt reactance that leaves the susceptance `target`.
  double shunt_for(double target) const { return 1 / (b() - target); }
};

// Appends a part unless its reactance is 0 (the element is not needed), and
// takes it into the walk.
void add(Network& n, Walk& w, integer type, double react) {
  if (react == 0) return;
  n.push_back({type, react});
  if (type == ser)
    w.series(react);
  else
    w.shunt(react);
}

bool all_finite(const Network& n) {
  for (const Part& p : n)
    if (!std::isfinite(p.react)) return false;
  return true;
}

void offer(Result& out, const Network& n) {
  if (n.empty() || !all_finite(n)) return;
  for (const Network& seen : out.networks)
    if (seen == n) return;
  out.networks.push_back(n);
}

Result refuse(const std::string& why) {
  Result out;
  out.why_not = why;
  return out;
}

double sign_of(double v) {
  return v < 0 ? -1 : 1;
}

}  // namespace

Result design_l(double r, double x, double z0) {
  Result out;
  const double sign[2] = {1, -1};
  // Series first: the series element brings R + jX to R + jXa, whose
  // admittance has the conductance 1/Z0 when Xa^2 = R (Z0 - R); the shunt
  // element then cancels the susceptance.
  if (r <= z0) {
    double q = std::sqrt(r * (z0 - r));
    for (double s : sign) {
      Walk w{r, x};
      Network n;
      add(n, w, ser, s * q - x);
      if (w.b() != 0) add(n, w, par, w.shunt_for(0));
      offer(out, n);
    }
  }
  // Shunt first: the shunt element brings the load's admittance G + jB to
  // G + jBa, whose impedance has the resistance Z0 when Ba^2 = G (1/Z0 - G);
  // the series element then cancels the reactance.
  Walk load{r, x};
  double g = load.g();
  if (g * z0 <= 1 + kNegligible) {  // on the circle G = 1/Z0 within rounding too
    double q = std::sqrt(std::fmax(0.0, g * (1 / z0 - g)));
    for (double s : sign) {
      Walk w = load;
      Network n;
      if (w.b() != s * q) add(n, w, par, w.shunt_for(s * q));
      add(n, w, ser, -w.x);
      offer(out, n);
    }
  }
  if (out.networks.empty())
    out.why_not = r == z0 && x == 0 ? "The load already matches Z0: no network is needed"
                                    : "No L network reaches Z0 from this load";
  return out;
}

Result design_tee(double r, double x, double z0, double phase) {
  // With alpha the angle of the impedance after the first series element and
  // beta the angle after the shunt, the phase shift is beta - alpha (the last
  // series run ends at Z0, angle 0). The shunt keeps the conductance, so
  // cos^2(alpha) / R = cos^2(beta) / Z0, and with beta = alpha + phase:
  // tan(alpha) = (cos(phase) - sqrt(Z0 / R)) / sin(phase).
  double phi = phase / kDegrees;
  double alpha = std::atan((std::cos(phi) - std::sqrt(z0 / r)) / std::sin(phi));
  double beta = alpha + phi;
  double x1 = r * std::tan(alpha) - x;
  // A resistive load whose tee needs next to no first element goes without:
  // the shunt is chosen for the impedance really there, and the phase term
  // left out is that of an angle within rounding of 0.
  if (x == 0 && std::fabs(x1) < kNegligible * (r + z0)) x1 = 0;
  if (x1 == 0 && x != 0)
    return refuse("This tee would need a first element of 0 ohms: try another phase shift");
  Walk w{r, x};
  Network n;
  add(n, w, ser, x1);
  // The shunt leaves the susceptance whose impedance has the resistance Z0:
  // B^2 = G (1/Z0 - G), with the sign of -tan(beta).
  double g = w.g();
  double target = -sign_of(beta) * std::sqrt(std::fmax(0.0, g * (1 / z0 - g)));
  if (target == w.b()) return refuse("No tee gives a phase shift of 0");
  add(n, w, par, w.shunt_for(target));
  add(n, w, ser, -w.x);
  Result out;
  offer(out, n);
  if (out.networks.empty()) out.why_not = "No tee with finite elements reaches Z0 from this load";
  return out;
}

Result design_pi(double r, double x, double z0, double phase) {
  // With alpha the angle after the first shunt and beta the angle after the
  // series element, the phase shift is alpha - beta (the last parallel run
  // ends at Z0, angle 0). The first shunt keeps the load's conductance G, so
  // the resistance there is cos^2(alpha) / G; the series element keeps it, and
  // the last shunt needs a conductance of 1/Z0 there: cos^2(beta) = that
  // resistance / Z0. With beta = alpha - phase:
  // tan(alpha) = (1 / sqrt(G Z0) - cos(phase)) / sin(phase).
  Walk w{r, x};
  double g = w.g();
  double phi = phase / kDegrees;
  double alpha = std::atan((1 / std::sqrt(g * z0) - std::cos(phi)) / std::sin(phi));
  double beta = alpha - phi;
  double target = -g * std::tan(alpha);  // the susceptance after the first shunt
  if (x == 0 && std::fabs(target) < kNegligible * g) target = 0;  // as for the tee
  if (target == w.b() && x != 0)
    return refuse("This pi would need a first element of 0 ohms: try another phase shift");
  Network n;
  if (target != w.b()) add(n, w, par, w.shunt_for(target));
  // The series element brings the reactance to Xb with Xb^2 = Ra (Z0 - Ra),
  // where the conductance is 1/Z0; Xb has the sign of beta.
  double ra = w.r;
  double xb = sign_of(beta) * std::sqrt(std::fmax(0.0, ra * (z0 - ra)));
  if (xb == w.x) return refuse("No pi gives a phase shift of 0");
  add(n, w, ser, xb - w.x);
  if (w.b() != 0) add(n, w, par, w.shunt_for(0));
  Result out;
  offer(out, n);
  if (out.networks.empty()) out.why_not = "No pi with finite elements reaches Z0 from this load";
  return out;
}

}  // namespace vespad::design
