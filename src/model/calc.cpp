#include "model/calc.h"

#include <cmath>
#include <span>

#include "model/ladder.h"
#include "model/mismatch.h"

namespace vespad {
namespace {

constexpr double tiny = 0.00001;

// The input impedance and the phase shift of one load point.
struct Walked {
  double r_in = 0, x_in = 0, del = 0;
};

// The elements of `m` as the walker's parts, lossless, load side first,
// and for each whether it ends a run of its kind: the element after it (in
// the next slot, whatever that slot holds; after the last one, none) is of
// another kind. The phase shift is taken at the end of each run.
struct ClassicLadder {
  std::array<Part, kMaxElements> parts{};
  std::array<bool, kMaxElements> ends_run{};
  std::size_t count = 0;
};

ClassicLadder classic_ladder(const Model& m) {
  ClassicLadder out;
  const auto slots = static_cast<std::size_t>(m.elem_count);
  for (std::size_t k = 0; k < slots; ++k) {
    const ElementValue& e = m.elements[k];
    if (e.type != ser && e.type != par) continue;
    ElementType next = k + 1 < slots ? m.elements[k + 1].type : none;
    out.parts[out.count] = {e.type == ser, e.react, e.freq, 0};
    // A two-part element follows the frequency as its coil and capacitor,
    // lossless as the classic calculation is (reactance_at below).
    if (m.follow_frequency && e.two.form != ElementForm::plain) {
      out.parts[out.count].two = e.two;
      out.parts[out.count].two.q_l = out.parts[out.count].two.q_c = 0;
    }
    out.ends_run[out.count] = next != e.type;
    ++out.count;
  }
  return out;
}

// The classic figures as a visitor of the walker: the running impedance
// (ClassicImpedance), and the phase shift summed at the end of each run,
// less the angle after a series run, plus the angle after a parallel one.
struct ClassicWalk {
  const ClassicLadder& ladder;
  ClassicImpedance z;
  double del = 0;
  std::size_t k = 0;

  void series(Complex z_part) {
    z.series(z_part.imag());
    if (ladder.ends_run[k++]) del = del - std::atan2(z.x, z.r) * kDegreesPerRadian;
  }
  void shunt(Complex z_part) {
    z.shunt(z_part.imag());
    if (ladder.ends_run[k++]) del = del + std::atan2(z.x, z.r) * kDegreesPerRadian;
  }
};

// The load at (load_r, load_x) seen through the ladder at a load point of
// `load_freq` MHz, the reactances as entered or following the frequency.
Walked walk_network(const ClassicLadder& ladder, bool follow_frequency, double load_r,
                    double load_x, double load_freq) {
  ClassicWalk walk{ladder, {load_r, load_x}};
  walk_from_load(std::span<const Part>(ladder.parts.data(), ladder.count), load_freq,
                 follow_frequency ? Reactances::as_parts : Reactances::as_entered, walk);
  return {walk.z.r, walk.z.x, walk.del};
}

// The VSWR of (r_in, x_in) against z0 (not 0), by the classic arithmetic:
// the tiny ohm added to R and X, |Γ| from the normalised impedance's
// parts.
double classic_swr(double r_in, double x_in, double z0) {
  const double ri = (r_in + tiny) / z0;
  const double r_less_1 = ri - 1;
  const double xi = (x_in + tiny) / z0;
  const double r_plus_1 = ri + 1;
  // Γ = (z - 1) / (z + 1) times the conjugate of z + 1 over |z + 1|²:
  // the real and imaginary parts of the numerator, then |Γ|.
  const double gamma_re = r_less_1 * r_plus_1 + xi * xi;
  const double gamma_im = r_plus_1 * xi - r_less_1 * xi;
  const double gamma =
      std::sqrt(gamma_re * gamma_re + gamma_im * gamma_im) / (r_plus_1 * r_plus_1 + xi * xi);
  return std::fabs((1 + gamma) / (1 - gamma));
}

}  // namespace

void ClassicImpedance::shunt(double react) {
  const double conductance = std::fabs(1 / react);
  double z_par = r * r + x * x;
  r = r / z_par;  // now the conductance G of the running admittance
  if (react > 0)
    x = (-x) / z_par - conductance;
  else if (react < 0)
    x = conductance - x / z_par;  // now its susceptance B
  double w_par = r * r + x * x;
  r = r / w_par;
  x = (-x) / w_par;
}

double reactance_at(const ElementValue& e, double freq_mhz, bool follow_frequency) {
  if (!follow_frequency) return e.react;
  // A two-part element is its coil and capacitor at any frequency.
  return reactance_at(Part{true, e.react, e.freq, 0, e.two}, freq_mhz, Reactances::as_parts);
}

std::array<PointResult, 4> calc_results(const Model& m) {
  std::array<PointResult, 4> out{};
  const ClassicLadder ladder = classic_ladder(m);
  for (std::size_t p = 1; p <= kLoadPoints; ++p) {
    const LoadValue& load = m.loads[p - 1];
    if (load.freq == 0) continue;
    const Walked walked = walk_network(ladder, m.follow_frequency, load.r, load.x, load.freq);
    PointResult& res = out[p];
    res.computed = true;
    res.r_in = walked.r_in;
    res.x_in = walked.x_in;
    res.del = walked.del;
    if (m.z0 != 0) {
      res.has_swr = true;
      res.swr = classic_swr(walked.r_in, walked.x_in, m.z0);
    }
  }
  return out;
}

}  // namespace vespad
