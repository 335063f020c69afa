// The one evaluation core of the ladder network: the network at one
// frequency, its parts as entered or as the coils and capacitors they are,
// with or without losses; node impedances, and the current, voltage and loss
// of every part when a given power goes into the input. The band page, the
// losses and ratings, and the fit all walk the network through here; it
// reads no global and draws nothing.
#pragma once

#include <complex>
#include <span>
#include <vector>

namespace vespad {

using Complex = std::complex<double>;

// One element of the ladder, load side first.
struct Part {
  bool series = true;
  double react = 0;     // ohms at freq_mhz: + a coil, - a capacitor; never 0
  double freq_mhz = 0;  // the frequency the reactance was entered for
  double q = 0;         // the part's Q; 0: lossless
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
  // √2 |I| |X|: the peak voltage of the reactance itself (a capacitor's
  // dielectric sees it), without the loss resistance's small drop in
  // quadrature, which at any real Q changes nothing.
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

// The reflection of `z` against a real z0 > 0: (z - z0) / (z + z0); an
// impedance too large to be finite is an open circuit, Γ = 1.
Complex reflection_of(Complex z, double z0);
// The VSWR of `z` against z0, without cancellation however great the
// mismatch: (|z + z0| + |z - z0|)² / (4 R z0), infinite for R <= 0.
double vswr_of(Complex z, double z0);
// -10 log10 (1 - |Γ|²) = 10 log10 (|z + z0|² / (4 R z0)), in dB.
double mismatch_loss_db_of(Complex z, double z0);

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
