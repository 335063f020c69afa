#include "design/design.h"

#include <cmath>
#include <complex>

#include "model/calc.h"
#include "model/ladder.h"
#include "model/mismatch.h"

namespace vespad::design {
namespace {

constexpr double kDegrees = kDegreesPerRadian;

// The running impedance as the program's calculation computes it, step for
// step (model/calc.h's ClassicImpedance), so that each designed element is
// chosen for the impedance the calculation will really have there. Chosen
// from the exact formulas alone, an element after a large reactance
// cancelled by a large series element (R = 0.01, X = 10000) would inherit
// that sum's rounding, magnified by the network's transformation ratio, and
// miss Z0 by more than 1e-9 ohm.
struct Walk : ClassicImpedance {
  // The shunt reactance that leaves the susceptance `target`.
  double shunt_for(double target) const { return 1 / (b() - target); }
};

// An arm smaller than this, against the resistance (series) or conductance
// (shunt) where it stands, is an ideal short or open: a part in 1e9 moves
// no figure shown, and what is left of it is rounding.
constexpr double kArmNegligible = 1e-9;

// Within rounding of the circle R = Z0 or G = 1/Z0 a square root of the gap
// is 0: the root would turn a rounding of 1e-16 into an arm of 1e-8. Taken
// as 0 below this share of the circle's value, the gap costs no more than
// that share of the match.
constexpr double kGapRounding = 1e-12;

// sqrt(a (b - a)) for 0 < a, and 0 where b - a is within rounding of 0 (or
// below it).
double root_of_gap(double a, double b) {
  double gap = b - a;
  return gap <= kGapRounding * b ? 0 : std::sqrt(a * gap);
}

bool series_negligible(const Walk& w, double react) {
  return std::fabs(react) <= kArmNegligible * w.r;
}

// A shunt arm bringing the susceptance from w.b() to `target`.
bool shunt_negligible(const Walk& w, double target) {
  return std::fabs(w.b() - target) <= kArmNegligible * w.g();
}

// Appends the series arm unless it is negligible, and takes it into the walk.
void add_series(Network& n, Walk& w, double react) {
  if (series_negligible(w, react)) return;
  n.push_back({ser, react});
  w.series(react);
}

// Appends the shunt arm that leaves the susceptance `target`, unless it is
// negligible.
void add_shunt(Network& n, Walk& w, double target) {
  if (shunt_negligible(w, target)) return;
  double react = w.shunt_for(target);
  n.push_back({par, react});
  w.shunt(react);
}

bool all_finite(const Network& n) {
  for (const Part& p : n)
    if (!std::isfinite(p.react) || p.react == 0) return false;
  return true;
}

bool alike(const Network& a, const Network& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].type != b[k].type ||
        std::fabs(a[k].react - b[k].react) >
            kArmNegligible * std::fmax(std::fabs(a[k].react), std::fabs(b[k].react)))
      return false;
  return true;
}

void offer(Result& out, const Network& n) {
  if (n.empty() || !all_finite(n)) return;
  for (const Network& seen : out.networks)
    if (alike(seen, n)) return;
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

double load_angle(double r, double x) {
  return std::atan2(x, r) * kDegrees;
}

}  // namespace

Result design_l(double r, double x, double z0) {
  Result out;
  bool matched = false;  // a way in needed no arm at all
  const double sign[2] = {1, -1};
  // Series first: the series element brings R + jX to R + jXa, whose
  // admittance has the conductance 1/Z0 when Xa^2 = R (Z0 - R); the shunt
  // element then cancels the susceptance.
  if (r <= z0) {
    double q = root_of_gap(r, z0);
    for (double s : sign) {
      Walk w{r, x};
      Network n;
      add_series(n, w, s * q - x);
      add_shunt(n, w, 0);
      matched = matched || n.empty();
      offer(out, n);
    }
  }
  // Shunt first: the shunt element brings the load's admittance G + jB to
  // G + jBa, whose impedance has the resistance Z0 when Ba^2 = G (1/Z0 - G);
  // the series element then cancels the reactance.
  Walk load{r, x};
  double g = load.g();
  if (g * z0 <= 1 + kGapRounding) {  // on the circle G = 1/Z0 within rounding too
    double q = root_of_gap(g, 1 / z0);
    for (double s : sign) {
      Walk w = load;
      Network n;
      add_shunt(n, w, s * q);
      add_series(n, w, -w.x);
      matched = matched || n.empty();
      offer(out, n);
    }
  }
  if (out.networks.empty())
    out.why_not = matched ? "The load already matches Z0: no network is needed"
                          : "No L network reaches Z0 from this load";
  return out;
}

PhaseRange pi_phase_range(double r, double x, PhaseKind kind) {
  double shift = kind == PhaseKind::current ? -load_angle(r, x) : 0;
  return {-170 + shift, 170 + shift, shift};
}

Result design_tee(double r, double x, double z0, double phase) {
  // With alpha the angle of the impedance after the first series element and
  // beta the angle after the shunt, the phase shift is beta - alpha (the last
  // series run ends at Z0, angle 0). The shunt keeps the conductance, so
  // cos^2(alpha) / R = cos^2(beta) / Z0, and with beta = alpha + phase:
  // tan(alpha) = (cos(phase) - sqrt(Z0 / R)) / sin(phase).
  // Where the first arm comes out 0 it is left out; the network is then the
  // same, and so are its current and voltage phases, but it begins with a
  // shunt, so its classic phase leaves out the load's angle.
  double phi = phase / kDegrees;
  double alpha = std::atan((std::cos(phi) - std::sqrt(z0 / r)) / std::sin(phi));
  double beta = alpha + phi;
  Walk w{r, x};
  Network n;
  add_series(n, w, r * std::tan(alpha) - x);
  // The shunt leaves the susceptance whose impedance has the resistance Z0:
  // B^2 = G (1/Z0 - G), with the sign of -tan(beta).
  double g = w.g();
  double target = -sign_of(beta) * root_of_gap(g, 1 / z0);
  if (shunt_negligible(w, target)) return refuse("No tee gives a phase shift this near 0");
  add_shunt(n, w, target);
  add_series(n, w, -w.x);
  Result out;
  offer(out, n);
  if (out.networks.empty()) out.why_not = "No tee with finite elements reaches Z0 from this load";
  return out;
}

Result design_pi(double r, double x, double z0, double phase, PhaseKind kind) {
  // With alpha the angle after the first shunt and beta the angle after the
  // series element, the classic phase is alpha - beta (the last parallel run
  // ends at Z0, angle 0). The first shunt keeps the load's conductance G, so
  // the resistance there is cos^2(alpha) / G; the series element keeps it, and
  // the last shunt needs a conductance of 1/Z0 there: cos^2(beta) = that
  // resistance / Z0. With beta = alpha - phase:
  // tan(alpha) = (1 / sqrt(G Z0) - cos(phase)) / sin(phase).
  // A current phase is the classic phase less the load's angle.
  if (kind == PhaseKind::current) phase += load_angle(r, x);
  Walk w{r, x};
  double g = w.g();
  double phi = phase / kDegrees;
  double alpha = std::atan((1 / std::sqrt(g * z0) - std::cos(phi)) / std::sin(phi));
  double beta = alpha - phi;
  Network n;
  add_shunt(n, w, -g * std::tan(alpha));
  // The series element brings the reactance to Xb with Xb^2 = Ra (Z0 - Ra),
  // where the conductance is 1/Z0; Xb has the sign of beta.
  double ra = w.r;
  double xb = sign_of(beta) * root_of_gap(ra, z0);
  if (series_negligible(w, xb - w.x)) return refuse("No pi gives a phase shift this near 0");
  add_series(n, w, xb - w.x);
  add_shunt(n, w, 0);
  Result out;
  offer(out, n);
  if (out.networks.empty()) out.why_not = "No pi with finite elements reaches Z0 from this load";
  return out;
}

namespace {

// The walk of the phases: the state (V, I) at each node from a load current
// of 1, a series arm adding its voltage, a shunt arm its current.
struct LoadCurrentWalk {
  Complex v, i{1, 0};
  void series(Complex z_part) { v += z_part * i; }
  void shunt(Complex z_part) { i += v / z_part; }
};

}  // namespace

Phases network_phases(double r, double x, const Network& n) {
  std::vector<vespad::Part> parts;
  for (const Part& p : n) parts.push_back({p.type == ser, p.react, 0, 0});
  const Complex load_v(r, x);
  LoadCurrentWalk walk{load_v};
  walk_from_load(parts, 0, Reactances::as_entered, walk);
  return {std::arg(1.0 / walk.i) * kDegrees, std::arg(load_v / walk.v) * kDegrees};
}

}  // namespace vespad::design
