#include "model/ladder.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace vespad {
namespace {

constexpr double kDegrees = kDegreesPerRadian;

}  // namespace

double reactance_at(const Part& part, double f_mhz, Reactances how) {
  if (part.two.form != ElementForm::plain) return walked_lossless_impedance(part.two, f_mhz).imag();
  if (how == Reactances::as_entered) return part.react;
  return part.react > 0 ? part.react * (f_mhz / part.freq_mhz)
                        : part.react * (part.freq_mhz / f_mhz);
}

double loss_resistance(const Part& part, double f_mhz, Reactances how) {
  if (part.two.form != ElementForm::plain) return walked_impedance(part.two, f_mhz).real();
  return part.q > 0 ? std::fabs(reactance_at(part, f_mhz, how)) / part.q : 0.0;
}

void node_impedances(std::span<const Part> parts, Complex z_load, double f_mhz, Reactances how,
                     std::vector<Complex>& nodes) {
  nodes.clear();
  nodes.reserve(parts.size() + 1);
  nodes.push_back(z_load);
  NodeImpedances walk{nodes};
  walk_from_load(parts, f_mhz, how, walk);
}

Complex input_impedance(std::span<const Part> parts, Complex z_load, double f_mhz, Reactances how) {
  RunningImpedance walk{z_load};
  walk_from_load(parts, f_mhz, how, walk);
  return walk.z;
}

TwoPort two_port(std::span<const Part> parts, double f_mhz, Reactances how) {
  TwoPort out;
  walk_from_load(parts, f_mhz, how, out);
  return out;
}

Complex input_and_efficiency(std::span<const Part> parts, Complex z_load, double f_mhz,
                             Reactances how, double& efficiency) {
  PowerPassed walk{z_load};
  walk_from_load(parts, f_mhz, how, walk);
  const double eff = walk.ratio;
  efficiency = std::isfinite(eff) && eff >= 0 ? std::fmin(eff, 1.0) : 0;
  return walk.z;
}

double efficiency_ratio(std::span<const Part> parts, Complex z_load, double f_mhz, Reactances how) {
  double efficiency = 0;
  input_and_efficiency(parts, z_load, f_mhz, how, efficiency);
  return efficiency;
}

double PartFlow::v_peak() const {
  if (two_part && std::isfinite(std::abs(voltage))) return std::numbers::sqrt2 * std::abs(voltage);
  return std::numbers::sqrt2 * std::abs(current) * std::fabs(react);
}

double PartFlow::kvar() const {
  double i = std::abs(current);
  return i * i * std::fabs(react) / 1000;
}

double Flow::efficiency_pct() const {
  return p_in_w > 0 ? 100 * p_load_w / p_in_w : 100.0;
}

double Flow::current_phase_deg() const {
  return std::arg(i_load * std::conj(i_in)) * kDegrees;
}

double Flow::voltage_phase_deg() const {
  return std::arg(v_load * std::conj(v_in)) * kDegrees;
}

namespace {

// The walk back from the input by ratios of node impedances. The current
// and the voltage at the node are both carried: a series part passes the
// current on and the voltage is worked anew, a parallel one the voltage and
// the current is worked anew. So what no part changes (the voltage behind
// parallel parts alone) arrives exactly as it left.
struct FlowBack {
  Flow& out;
  std::size_t k;  // the part after the one visited next
  Complex i, v;   // at the node reached
  void series(Complex z_part) {
    PartFlow& pf = out.parts[--k];
    pf.current = i;
    v = i * out.nodes[k];
    take(pf, z_part);
  }
  void shunt(Complex z_part) {
    PartFlow& pf = out.parts[--k];
    pf.current = v / z_part;
    i = v / out.nodes[k];
    take(pf, z_part);
  }
  void take(PartFlow& pf, Complex z_part) {
    pf.react = z_part.imag();
    pf.loss_r = z_part.real();
    pf.voltage = pf.current * z_part;
    double a = std::abs(pf.current);
    pf.loss_w = a * a * pf.loss_r;
    out.loss_w += pf.loss_w;
  }
};

// The walk of the transmission: the running impedance, and the voltage at
// port 2 over the voltage at the node reached, which falls across each
// series part in the ratio of the node impedances on either side (written
// so that a node that is an open circuit, a capacitor at 0 Hz, gives its
// limit: 1 for z infinite, 0 for z_part), while a shunt part leaves it.
struct Transmission {
  RunningImpedance walk;
  Complex v_ratio{1, 0};
  void series(Complex z_part) {
    v_ratio *= 1.0 / (1.0 + z_part / walk.z);
    walk.series(z_part);
  }
  void shunt(Complex z_part) { walk.shunt(z_part); }
};

}  // namespace

Flow flow(std::span<const Part> parts, Complex z_load, double f_mhz, Reactances how,
          double power_w) {
  Flow out;
  node_impedances(parts, z_load, f_mhz, how, out.nodes);
  Complex z_in = out.nodes.back();
  double amps = std::sqrt(power_w / z_in.real());
  out.i_in = Complex(std::isfinite(amps) ? amps : 0.0, 0);
  out.v_in = out.i_in * z_in;
  out.parts.resize(parts.size());
  FlowBack back{out, parts.size(), out.i_in, out.v_in};
  walk_from_input(parts, f_mhz, how, back);
  for (std::size_t k = 0; k < parts.size(); ++k)
    out.parts[k].two_part = parts[k].two.form != ElementForm::plain;
  out.i_load = back.i;
  out.v_load = back.v;
  out.p_in_w = (out.v_in * std::conj(out.i_in)).real();
  out.p_load_w = (out.v_load * std::conj(out.i_load)).real();
  return out;
}

namespace {

// cos θ and sin θ of an angle in degrees. The quarter turns are taken off in
// degrees, exactly, so that a line of 90, 180, 270 or 360 degrees has its
// sine and cosine exactly 0 or ±1 (π in radians is not a double: sin 180°
// would come out 1.2e-16, which a large mismatch makes a visible error).
std::pair<double, double> cos_sin_of_degrees(double degrees) {
  double turn = std::fmod(degrees, 360.0);
  double quarters = std::nearbyint(turn / 90);
  double rest = (turn - 90 * quarters) / kDegrees;
  double c = std::cos(rest), s = std::sin(rest);
  switch (static_cast<int>(quarters) & 3) {
    case 1:
      c = -std::exchange(s, c);  // θ + 90°: (cos, sin) = (-sin, cos)
      break;
    case 2:
      c = -c;
      s = -s;
      break;
    case 3:
      s = -std::exchange(c, s);  // θ + 270°: (cos, sin) = (sin, -cos)
      break;
    default:
      break;
  }
  return {c, s};
}

}  // namespace

Complex through_line(Complex z, double zc, double degrees) {
  auto [c, s] = cos_sin_of_degrees(degrees);
  const Complex j(0, 1);
  return zc * (z * c + j * zc * s) / (zc * c + j * z * s);
}

Complex output_impedance(std::span<const Part> parts, Complex z_source, double f_mhz,
                         Reactances how, LineAhead line) {
  RunningImpedance walk{line.zc > 0 ? through_line(z_source, line.zc, line.degrees) : z_source};
  walk_from_input(parts, f_mhz, how, walk);
  return walk.z;
}

SMatrix s_matrix(std::span<const Part> parts, double f_mhz, Reactances how, double z0,
                 LineAhead line) {
  // Port 2 terminated in z0, walked toward port 1.
  Transmission walk{{Complex(z0, 0)}};
  walk_from_load(parts, f_mhz, how, walk);
  Complex z = walk.walk.z, v_ratio = walk.v_ratio;
  if (line.zc > 0) {
    // A line loaded with z: V_in = V_end (cos θ + j zc sin θ / z).
    auto [c, s] = cos_sin_of_degrees(line.degrees);
    v_ratio *= z / (z * c + Complex(0, line.zc * s));
    z = through_line(z, line.zc, line.degrees);
  }
  SMatrix out;
  out.s11 = reflection_of(z, z0);
  // V1 = E z / (z + z0).
  out.s21 = 2.0 * v_ratio / (1.0 + z0 / z);
  out.s12 = out.s21;
  out.s22 = reflection_of(output_impedance(parts, z0, f_mhz, how, line), z0);
  return out;
}

}  // namespace vespad
