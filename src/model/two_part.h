// Elements of two parts, a coil and a capacitor together: a tank (the two in
// parallel) or a resonant branch (the two in series), placed in series or in
// parallel like any element. Their impedance at any frequency, worked from
// the two parts with each part's own Q; a lossless tank at its resonance is
// an open circuit and a lossless branch a short, said so as such, never
// reached by a division by zero.
//
// Beside them, the ladder as arms of known impedance at one frequency (any
// element, of one part or two), open arms included, and the walk that drives
// it from the tower end (the load's side) with the input terminated: what
// another station's carrier, arriving on the tower, does in this network.
// Pure: values in, figures out.
#pragma once

#include <complex>
#include <span>
#include <vector>

#include "model/element_form.h"
#include "model/ladder.h"

namespace vespad {

// A coil's reactance 2π f L and a capacitor's -1 / (2π f C), in ohms, from
// MHz, µH and pF.
double coil_reactance(double l_uh, double f_mhz);
double capacitor_reactance(double c_pf, double f_mhz);
// The frequency where the two parts' reactances cancel, 1 / (2π √(LC)), MHz.
double resonance_mhz(double l_uh, double c_pf);
// The capacitance (pF) that resonates with `l_uh` at `f_mhz`, and the coil
// (µH) that resonates with `c_pf` there.
double resonant_capacitance_pf(double l_uh, double f_mhz);
double resonant_inductance_uh(double c_pf, double f_mhz);
// The coil and the capacitor of a reactance `x` (ohms, not 0) at `f_mhz`.
double inductance_of(double x, double f_mhz);
double capacitance_of(double x, double f_mhz);

// An arm's impedance at one frequency (ArmImpedance, model/element_form.h):
// finite, or an open circuit; a short is z = 0.

// Whether the lossless parts' reactances cancel at `f_mhz`, to a part in
// 1e12 of the coil's: the frequency is the resonance as closely as a double
// can say it.
bool at_resonance(const TwoPart& e, double f_mhz);

// Each part's impedance with its loss (|X| / Q in series with X).
Complex coil_impedance(const TwoPart& e, double f_mhz);
Complex capacitor_impedance(const TwoPart& e, double f_mhz);
// impedance_of (model/element_form.h): the element's impedance at `f_mhz`
// with the parts' losses, a lossless tank at resonance open, a lossless
// branch at resonance a short.
// The same without losses: the reactance the data screen shows for it
// (infinite for an open tank, 0 for a shorted branch).
ArmImpedance lossless_impedance_of(const TwoPart& e, double f_mhz);

// What each part of a two-part element carries, given the element's current
// and the voltage across it (RMS phasors): a tank shares the voltage, a
// branch the current.
struct PartsFlow {
  Complex i_l, v_l, i_c, v_c;  // through and across the coil, the capacitor
  double loss_l_w = 0, loss_c_w = 0;
};
PartsFlow parts_flow(const TwoPart& e, double f_mhz, Complex i_arm, Complex v_arm);

// One arm of the ladder at one frequency.
struct Arm {
  bool series = true;
  ArmImpedance z;
};

// The impedance at the tower end (before arm 0), looking into the ladder
// whose input (after the last arm) is terminated in `z_input` (finite). The
// result may be open (a series open arm with nothing shunting it there).
ArmImpedance tower_end_impedance(std::span<const Arm> arms, Complex z_input);

// The ladder driven at the tower end by a source of `e` volts RMS behind
// `z_source` (0: the tower node held at `e`), its input terminated in
// `z_input`.
struct ArmFlow {
  Complex current;  // through the arm
  Complex voltage;  // across it
};
struct TowerDrive {
  // The source sees a short (z_source 0 and a ladder that is 0 at the tower
  // end): no finite figure exists, and the rest is left 0.
  bool unbounded = false;
  ArmImpedance z_tower;       // the ladder's impedance at the tower node
  Complex v_tower;            // across the tower node
  Complex i_tower;            // the current into the ladder there
  std::vector<ArmFlow> arms;  // tower side first
  Complex v_input, i_input;   // at the input, across and into z_input
  double p_input_w = 0;       // Re(V I*) at the input
};
TowerDrive drive_from_tower(std::span<const Arm> arms, Complex z_input, Complex e,
                            Complex z_source);

// The element as an arm at `f_mhz`: a classic part's reactance seen as
// `how` says, with |X|/Q in series; a two-part element always from its
// parts (it is a coil and a capacitor at any frequency).
Arm arm_at(const Part& e, double f_mhz, Reactances how);
std::vector<Arm> arms_at(std::span<const Part> elements, double f_mhz, Reactances how);

// The ladder driven from its input with `power_w` going in, the load
// `z_load` at the tower end: the same walk from the other end. Arms in
// their order (tower side first); `z_tower` is the input impedance here,
// `v_tower`/`i_tower` the input's voltage and current, `v_input`/`i_input`
// the load's. Unbounded when the input is a short or an open (no finite
// current carries the power).
TowerDrive drive_from_input(std::span<const Arm> arms, Complex z_load, double power_w);

}  // namespace vespad
