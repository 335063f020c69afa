#include "model/ladder.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace vespad {
namespace {

constexpr double kDegrees = 180 / std::numbers::pi;

Complex part_impedance(const Part& part, double f_mhz, Reactances how) {
  double x = reactance_at(part, f_mhz, how);
  return {part.q > 0 ? std::fabs(x) / part.q : 0.0, x};
}

Complex next_node(Complex z, const Part& part, Complex z_part) {
  if (part.series) return z + z_part;
  return 1.0 / (1.0 / z + 1.0 / z_part);
}

}  // namespace

double reactance_at(const Part& part, double f_mhz, Reactances how) {
  if (how == Reactances::as_entered) return part.react;
  return part.react > 0 ? part.react * (f_mhz / part.freq_mhz)
                        : part.react * (part.freq_mhz / f_mhz);
}

double loss_resistance(const Part& part, double f_mhz, Reactances how) {
  return part.q > 0 ? std::fabs(reactance_at(part, f_mhz, how)) / part.q : 0.0;
}

void node_impedances(std::span<const Part> parts, Complex z_load, double f_mhz, Reactances how,
                     std::vector<Complex>& nodes) {
  nodes.clear();
  nodes.push_back(z_load);
  for (const Part& part : parts)
    nodes.push_back(next_node(nodes.back(), part, part_impedance(part, f_mhz, how)));
}

Complex input_impedance(std::span<const Part> parts, Complex z_load, double f_mhz, Reactances how) {
  Complex z = z_load;
  for (const Part& part : parts) z = next_node(z, part, part_impedance(part, f_mhz, how));
  return z;
}

double PartFlow::v_peak() const {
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

Flow flow(std::span<const Part> parts, Complex z_load, double f_mhz, Reactances how,
          double power_w) {
  Flow out;
  node_impedances(parts, z_load, f_mhz, how, out.nodes);
  Complex z_in = out.nodes.back();
  double amps = std::sqrt(power_w / z_in.real());
  out.i_in = Complex(std::isfinite(amps) ? amps : 0.0, 0);
  out.v_in = out.i_in * z_in;
  out.parts.resize(parts.size());
  // The current and the voltage at the node are both carried: a series
  // part passes the current on and the voltage is worked anew, a parallel
  // one the voltage and the current is worked anew. So what no part changes
  // (the voltage behind parallel parts alone) arrives exactly as it left.
  Complex i = out.i_in, v = out.v_in;
  for (std::size_t k = parts.size(); k-- > 0;) {
    const Part& part = parts[k];
    PartFlow& pf = out.parts[k];
    pf.react = reactance_at(part, f_mhz, how);
    pf.loss_r = part.q > 0 ? std::fabs(pf.react) / part.q : 0.0;
    Complex z_part(pf.loss_r, pf.react);
    if (part.series) {
      pf.current = i;
      v = i * out.nodes[k];
    } else {
      pf.current = v / z_part;
      i = v / out.nodes[k];
    }
    pf.voltage = pf.current * z_part;
    double a = std::abs(pf.current);
    pf.loss_w = a * a * pf.loss_r;
    out.loss_w += pf.loss_w;
  }
  out.i_load = i;
  out.v_load = v;
  out.p_in_w = (out.v_in * std::conj(out.i_in)).real();
  out.p_load_w = (out.v_load * std::conj(out.i_load)).real();
  return out;
}

Complex reflection_of(Complex z, double z0) {
  if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) return {1, 0};
  return (z - z0) / (z + z0);
}

double vswr_of(Complex z, double z0) {
  if (!(z.real() > 0) || !std::isfinite(z.real()) || !std::isfinite(z.imag())) return INFINITY;
  // (|z + z0| + |z - z0|) / (2 √(R z0)), squared: no difference of nearly
  // equal numbers, and no square of a huge one before the division.
  double t = (std::abs(z + z0) + std::abs(z - z0)) / (2 * std::sqrt(z.real() * z0));
  return t * t;
}

double mismatch_loss_db_of(Complex z, double z0) {
  if (!(z.real() > 0) || !std::isfinite(z.real()) || !std::isfinite(z.imag())) return INFINITY;
  double sum = std::abs(z + z0);
  // log10 of each factor apart: the square of a huge |z + z0| may overflow.
  return 20 * std::log10(sum) - 10 * std::log10(4 * z.real() * z0);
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
  Complex z = line.zc > 0 ? through_line(z_source, line.zc, line.degrees) : z_source;
  for (std::size_t k = parts.size(); k-- > 0;)
    z = next_node(z, parts[k], part_impedance(parts[k], f_mhz, how));
  return z;
}

SMatrix s_matrix(std::span<const Part> parts, double f_mhz, Reactances how, double z0,
                 LineAhead line) {
  // Port 2 terminated in z0, walked toward port 1; the voltage falls across
  // each series part in the ratio of the node impedances on either side,
  // and a shunt part leaves it as it is.
  Complex z = z0, v_ratio = 1;  // V2 over the voltage at the node reached
  for (const Part& part : parts) {
    Complex z_part = part_impedance(part, f_mhz, how);
    // z / (z + z_part), in the form that keeps a limit where a node is an
    // open circuit (a capacitor at 0 Hz): 1 for z infinite, 0 for z_part.
    if (part.series) v_ratio *= 1.0 / (1.0 + z_part / z);
    z = next_node(z, part, z_part);
  }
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
