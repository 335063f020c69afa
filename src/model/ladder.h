// The one evaluation core of the ladder network: the network at one
// frequency, its parts as entered or as the coils and capacitors they are,
// with or without losses, walked by one walker (walk_from_load,
// walk_from_input) element by element; node impedances, the two-port seen
// from either end, and the current, voltage and loss of every part when a
// given power goes into the input. The classic calculation, the chart, the
// details page, the band, the fit and the exports all walk the network
// through here; it reads no global and draws nothing.
#pragma once

#include <complex>
#include <span>
#include <vector>

#include "model/element_form.h"
#include "model/mismatch.h"

namespace vespad {

// One element of the ladder, load side first.
struct Part {
  bool series = true;
  double react = 0;     // ohms at freq_mhz: + a coil, - a capacitor; never 0
  double freq_mhz = 0;  // the frequency the reactance was entered for
  double q = 0;         // the part's Q; 0: lossless
  // A two-part element (form not plain): its coil and capacitor with each
  // one's Q, always seen as the parts they are at any frequency; `react`
  // and `q` are then its reactance at freq_mhz and 0.
  TwoPart two{};
};

// How a part's reactance is seen at another frequency: as entered (the
// classic calculation), or as the fixed coil (X grows with f) or capacitor
// (|X| falls with f) that has that reactance at its own frequency.
enum class Reactances { as_entered, as_parts };

// The part's reactance at `f_mhz`. The ratio first, so that at the part's
// own frequency both ways give the very same number.
double reactance_at(const Part& part, double f_mhz, Reactances how);
// The series loss resistance |X|/Q at `f_mhz` (0 for a lossless part).
double loss_resistance(const Part& part, double f_mhz, Reactances how);
// Whether the part loses power: its Q, or either part's of a two-part one.
inline bool has_loss(const Part& part) {
  return part.q > 0 || part.two.q_l > 0 || part.two.q_c > 0;
}
// The part's impedance at `f_mhz`: the loss resistance and the reactance,
// R + jX (R exactly 0 for a lossless part).
inline Complex part_impedance(const Part& part, double f_mhz, Reactances how) {
  if (part.two.form != ElementForm::plain) return walked_impedance(part.two, f_mhz);
  double x = reactance_at(part, f_mhz, how);
  return {part.q > 0 ? std::fabs(x) / part.q : 0.0, x};
}

// ---------------------------------------------------------------------------
// The walker. Every walk of the ladder is this one sequence of elements,
// each with its impedance at the frequency, handed to a visitor in turn:
// from the load (part 0 first) or from the input (the last part first).
// A visitor has `series(z_part)` and `shunt(z_part)`; the walker calls
// one of them for each part and keeps nothing of its own, so the walk's
// state is the visitor's alone: inlined, a small visitor's state stays in
// registers but across the complex divisions' calls, and complex values
// pass whole.

// A visitor may also take an open and a short exactly: with
// `series_open()`, `shunt_open()` and `shunt_short()` it is handed a
// lossless tank's open and a lossless branch's short as such (a series short
// is series(0)), and every other part as its finite impedance. Without them
// it is handed the open as 1e18 and the short as 1e-18 ohms of reactance
// (walked_impedance), which no figure of such a walk can tell apart.
template <class Visitor>
concept TakesOpenAndShort = requires(Visitor& v) {
  v.series_open();
  v.shunt_open();
  v.shunt_short();
};

// One arm handed to a visitor that takes opens and shorts.
template <TakesOpenAndShort Visitor>
inline void visit_arm(bool series, const ArmImpedance& z, Visitor& visitor) {
  if (z.open) {
    if (series)
      visitor.series_open();
    else
      visitor.shunt_open();
  } else if (series) {
    visitor.series(z.z);
  } else if (z.is_short()) {
    visitor.shunt_short();
  } else {
    visitor.shunt(z.z);
  }
}

template <class Visitor>
inline void visit_part(const Part& part, double f_mhz, Reactances how, Visitor& visitor) {
  if constexpr (TakesOpenAndShort<Visitor>) {
    if (part.two.form != ElementForm::plain) {
      visit_arm(part.series, impedance_of(part.two, f_mhz), visitor);
      return;
    }
  }
  const Complex z_part = part_impedance(part, f_mhz, how);
  if (part.series)
    visitor.series(z_part);
  else
    visitor.shunt(z_part);
}

template <class Visitor>
inline void walk_from_load(std::span<const Part> parts, double f_mhz, Reactances how,
                           Visitor& visitor) {
  for (const Part& part : parts) visit_part(part, f_mhz, how, visitor);
}

template <class Visitor>
inline void walk_from_input(std::span<const Part> parts, double f_mhz, Reactances how,
                            Visitor& visitor) {
  for (std::size_t k = parts.size(); k-- > 0;) visit_part(parts[k], f_mhz, how, visitor);
}

// The primary visitor: the running impedance, as an element adds to it.
// Series: z + (R + jX); parallel: 1 / (1/z + 1/(R + jX)). Well conditioned:
// each step rounds once or twice on the impedance it reaches, never on a
// product of the network's reactances.
struct RunningImpedance {
  Complex z;
  void series(Complex z_part) { z = z + z_part; }
  void shunt(Complex z_part) { z = 1.0 / (1.0 / z + 1.0 / z_part); }
};

// The same walk keeping every node it passes: [0] where it started.
struct NodeImpedances {
  std::vector<Complex>& nodes;
  void series(Complex z_part) { nodes.push_back(nodes.back() + z_part); }
  void shunt(Complex z_part) { nodes.push_back(1.0 / (1.0 / nodes.back() + 1.0 / z_part)); }
};

// The other visitor: the ladder as a two-port in ABCD (chain) form,
// [V1; I1] = [A B; C D] [V2; I2], port 1 the input and port 2 the load's
// side, I2 flowing into the load. Walked from the load, each element's
// matrix multiplies from the left. Its entries are sums of products of the
// reactances, which cancel where parts resonate and in what follows from
// them, so the figures the program shows come from the running impedance;
// the two-port is for what needs the matrix itself (tests/model hold both
// to first principles over random networks).
struct TwoPort {
  Complex a{1, 0}, b{0, 0}, c{0, 0}, d{1, 0};
  void series(Complex z_part) {  // [1 Z; 0 1] [A B; C D]
    a += z_part * c;
    b += z_part * d;
  }
  void shunt(Complex z_part) {  // [1 0; 1/Z 1] [A B; C D]
    const Complex y = 1.0 / z_part;
    c += y * a;
    d += y * b;
  }
  // The impedance at port 1 with `z_load` at port 2: (A ZL + B) / (C ZL + D).
  Complex input_impedance(Complex z_load) const { return (a * z_load + b) / (c * z_load + d); }
  // The impedance at port 2 with `z_source` at port 1: (D Zs + B) / (C Zs + A).
  Complex output_impedance(Complex z_source) const {
    return (d * z_source + b) / (c * z_source + a);
  }
};
TwoPort two_port(std::span<const Part> parts, double f_mhz, Reactances how);

// A visitor of the power: the power into the load over the power into the
// input, taken part by part from the load: a series part keeps the current,
// so it passes Re z / Re (z + zp) of the power on; a parallel part keeps the
// voltage, so Re y / Re (y + yp). No figure grows with the network's size,
// so nothing overflows. A lossless part passes it all.
struct PowerPassed {
  Complex z;
  double ratio = 1;
  void series(Complex z_part) {
    Complex next = z + z_part;
    if (z_part.real() > 0) ratio *= z.real() / next.real();
    z = next;
  }
  void shunt(Complex z_part) {
    Complex y = 1.0 / z, next = y + 1.0 / z_part;
    if (z_part.real() > 0) ratio *= y.real() / next.real();
    z = 1.0 / next;
  }
};
// The efficiency from 0 to 1 (PowerPassed's ratio); 0, the worst, where it
// cannot be told.
double efficiency_ratio(std::span<const Part> parts, Complex z_load, double f_mhz, Reactances how);
// Both from one walk: the input impedance (as input_impedance gives it, to
// the bit) and the efficiency into `efficiency`.
Complex input_and_efficiency(std::span<const Part> parts, Complex z_load, double f_mhz,
                             Reactances how, double& efficiency);

// The impedance at every node: [0] the load, [k] after the k-th part, the
// last one the input. Series: z + (R + jX); parallel: 1 / (1/z + 1/(R + jX)).
void node_impedances(std::span<const Part> parts, Complex z_load, double f_mhz, Reactances how,
                     std::vector<Complex>& nodes);
// The input impedance alone, without allocating (the fit's inner loop).
Complex input_impedance(std::span<const Part> parts, Complex z_load, double f_mhz, Reactances how);

// What one part carries, RMS phasors with the input current as the phase
// reference.
struct PartFlow {
  double react = 0;   // ohms at the frequency
  double loss_r = 0;  // ohms, in series with the reactance
  Complex current;    // through the part, amperes RMS
  Complex voltage;    // across the part (its loss resistance included)
  double loss_w = 0;  // |I|² R
  double i_rms() const { return std::abs(current); }
  bool two_part = false;  // a tank or a branch: both its parts see `voltage`
  // √2 |I| |X| for a classic part: the peak voltage of the reactance itself
  // (a capacitor's dielectric sees it), without the loss resistance's small
  // drop in quadrature, which at any real Q changes nothing. √2 |V| for a
  // two-part element: the voltage across the pair, which, for a lossy tank,
  // is not |I| times its reactance alone.
  double v_peak() const;
  double kvar() const;  // |I|² |X| / 1000
};

// The network carrying `power_w` into its input.
struct Flow {
  std::vector<Complex> nodes;   // as node_impedances gives them
  std::vector<PartFlow> parts;  // load side first
  Complex v_in, i_in, v_load, i_load;
  double p_in_w = 0, p_load_w = 0, loss_w = 0;  // loss_w: the parts' losses summed
  // Power into the load over power into the input, in % (100 when no power
  // goes in at all).
  double efficiency_pct() const;
  // The phase of the load's current against the input's, and of the load's
  // voltage against the input's, in degrees (-180, 180].
  double current_phase_deg() const;
  double voltage_phase_deg() const;
};

// Walks back from the input by ratios of node impedances (V = I Z at every
// node; a series part passes the current on, a parallel one the voltage), so
// no figure is a small difference of large ones. The input current is
// real: |I|² Re Zin = power_w.
Flow flow(std::span<const Part> parts, Complex z_load, double f_mhz, Reactances how,
          double power_w);

// The impedance seen through a lossless line of impedance zc and electrical
// length `degrees`, loaded with z: zc (z cos θ + j zc sin θ) /
// (zc cos θ + j z sin θ), the form that holds at 90° too.
Complex through_line(Complex z, double zc, double degrees);

// The ladder as a two-port. Port 1 is the input (the transmitter's side),
// port 2 the load's side, where part 0 stands; a lossless line (impedance
// zc, `degrees` long at this frequency) may stand before port 1.
struct LineAhead {
  double zc = 0;       // ohms; 0: no line
  double degrees = 0;  // electrical length at the frequency of the walk
};

// The impedance at port 2, looking back into the network with `z_source`
// at port 1 (through the line, when there is one): the walk from the other
// end.
Complex output_impedance(std::span<const Part> parts, Complex z_source, double f_mhz,
                         Reactances how, LineAhead line = {});

// The scattering matrix against a real z0 > 0 at both ports.
struct SMatrix {
  Complex s11, s21, s12, s22;
};

// Each entry from walks by ratios of node impedances, never from a product
// of chain matrices (whose entries grow as the product of the reactances
// and then cancel): S11 is the reflection at port 1 with port 2 terminated
// in z0, S22 the same from port 2, and S21 = 2 V2 / E, the source E of
// internal impedance z0 at port 1, as the product of each series part's
// voltage ratio (the node's impedance over the next one's, written so that
// an open node at 0 Hz gives its limit). A ladder of two-terminal parts is
// reciprocal: S12 is S21.
SMatrix s_matrix(std::span<const Part> parts, double f_mhz, Reactances how, double z0,
                 LineAhead line = {});

}  // namespace vespad
