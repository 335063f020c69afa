// The site's calculation: what the targets ask of each tower (its drive
// impedance, power, share of the power and the resistance the common point
// must present to its branch), and the site as built: one exact solve of
// the whole (each branch's two-port from the common point to its tower's
// base, and the towers' impedance matrix), never a tower taken alone.
// Pure functions of a Site; no I/O.
#pragma once

#include <string>
#include <vector>

#include "array/site.h"

namespace vespad::array {

// The windows a tower's base current is held to against its target.
inline constexpr double kRatioWindowPct = 5;  // |ratio / target - 1|
inline constexpr double kPhaseWindowDeg = 3;  // |phase - target|

// Why a site cannot be calculated (towers, matrix and networks out of
// step), or empty when it can.
std::string site_problem(const Site& site);

// What the targets ask, at the nominal power.
struct OperatingPoint {
  std::vector<Complex> currents;  // base currents, amperes RMS, tower 1's real
  std::vector<Complex> drive;     // Zi = Σj Zij Ij / Ii, ohms
  std::vector<double> power_w;    // Re(Zi) |Ii|²; negative: the tower returns power
  std::vector<double> share;      // power_w over the nominal power
  // The resistance the common point presents to each branch so that it
  // takes its power: common_r / share (negative for a tower that returns
  // power; infinite for one that takes none).
  std::vector<double> divider_r;
  std::string why_not;  // when not empty, nothing above holds
};
OperatingPoint operating_point(const Site& site);

// What one part of a network carries (RMS phasors against the common
// point's voltage).
struct PartLoad {
  bool series = true;
  double react = 0;   // ohms at the carrier
  double loss_r = 0;  // ohms in series with it
  Complex current, voltage;
  double loss_w = 0;
};

struct TowerResult {
  Complex base_current, base_voltage;
  Complex drive;  // as built: V / I at the base
  double power_w = 0;
  Complex feed_current;  // into the branch at the common point
  double feed_power_w = 0;
  double ratio = 1, phase_deg = 0;        // against tower 1
  double ratio_error_pct = 0;             // 100 (ratio / target - 1)
  double phase_error_deg = 0;             // phase - target, (-180, 180]
  bool within = true;                     // inside both windows
  std::vector<PartLoad> tuning, phasing;  // load side first
  // The phasing network's load as built: what the line presents to it
  // (the tuning unit's is the drive impedance).
  Complex phasing_load;
};

struct Solution {
  double common_power_w = 0;  // what the solve put into the common point
  std::vector<TowerResult> towers;
  Complex common_z;              // the branches in parallel at the common point
  Complex common_v;              // real: the phase reference
  Complex common_i;              // into the branches
  Complex transmitter_z;         // through the common point network
  std::vector<PartLoad> common;  // its parts, load side first
  bool within = true;            // every tower within its windows
  std::string why_not;           // when not empty, nothing above holds
};

// The site as built, with `power_w` going into the common point.
Solution solve(const Site& site, double power_w);

// The common point at the nominal power and at the regulators' input
// power: its impedance and current there.
struct CommonPoint {
  Complex z;
  double nominal_w = 0, input_w = 0;
  double nominal_a = 0, input_a = 0;
};
CommonPoint common_point(const Solution& nominal, const Site& site);

// Which part of which network: `network` 0 the tuning unit, 1 the
// phasing network; `element` load side first, from 0.
enum class Which { tuning, phasing };
struct PartSensitivity {
  int tower = 0;
  Which network = Which::tuning;
  int element = 0;
  // Per tower: how far its ratio (in %) and phase (in degrees) move when
  // this part's reactance grows by 1 % (a tank's or a resonant branch's
  // capacitor, by which it is tuned).
  std::vector<double> ratio_pct, phase_deg;
};
// Every part of every branch (the common point network moves no tower's
// current against another's, so it is not listed). Empty when the site
// cannot be solved.
std::vector<PartSensitivity> sensitivity(const Site& site);

// The angle in degrees brought into (-180, 180].
double wrap_degrees(double deg);

}  // namespace vespad::array
