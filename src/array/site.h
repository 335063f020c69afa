// A directional site as one value: two to six towers fed from one
// transmitter through a common point. Each tower has a target base current
// (a ratio and a phase against tower 1's) and a feed: the phasing network
// (its input at the common point, its load the line), a line, and the
// tuning unit (its load the tower's drive impedance). The towers couple
// through their impedance matrix at the carrier. Every network is a Model
// of today's kind, so the screens that edit a network file edit it.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "model/ladder.h"
#include "model/model.h"

namespace vespad::array {

inline constexpr int kMinTowers = 2;
inline constexpr int kMaxTowers = 6;

// A lossless line: its electrical length at the carrier and its impedance
// (zc 0: no line, the phasing network's load is the tuning unit's input).
struct Line {
  double degrees = 0;
  double zc = 0;
  bool operator==(const Line&) const = default;
};

// How a network is designed: a tee (series, shunt, series) or a pi.
enum class Shape { tee, pi };

struct Tower {
  double ratio = 1;      // |I base| / |I base of tower 1|
  double phase_deg = 0;  // arg(I base / I base of tower 1)
  Model tuning;          // load side: the tower's base
  Line line;
  Model phasing;  // load side: the line; input: the common point
  // What the design makes of the tuning unit and the phasing network: the
  // tuning unit's shape and current phase (load over input), the phasing
  // network's shape (its phase follows from the target).
  Shape tuning_shape = Shape::tee;
  double tuning_phase_deg = -90;
  Shape phasing_shape = Shape::tee;
  // The network files as the site file names them, relative to its folder
  // (empty: none named yet).
  std::string tuning_file, phasing_file;
  bool operator==(const Tower&) const = default;
};

struct Site {
  std::string label;
  double freq_mhz = 1;    // the carrier
  double power_w = 5000;  // the nominal power, into the common point
  double z0 = 50;         // the transmitter's line
  // The resistance the common point is designed for: the branches in
  // parallel present it, and the common point network matches it to z0.
  double common_r = 50;
  std::vector<Tower> towers;
  // The towers' self and mutual impedances at the carrier, ohms: z[i][j],
  // symmetric, one row per tower.
  std::vector<std::vector<Complex>> z;
  Model common;  // load side: the common point; input: the transmitter
  double common_phase_deg = -90;
  std::string common_file;  // as the site file names it
  bool operator==(const Site&) const = default;
};

// A network's elements, load side first, each with its own Q or, without
// one, the network's q_inductor or q_capacitor for its kind.
std::vector<Part> parts_of(const Model& m);

// The model whose elements are `parts` (all at `freq_mhz`), keeping the
// rest of `base` (its Z0, label, settings); the load point 1 becomes `load`
// at that frequency.
Model with_parts(const Model& base, const std::vector<Part>& parts, double freq_mhz, Complex load);

// The regulators' input power for a nominal power: 8 % above it up to
// 5 kW, 5.3 % above it beyond.
double input_power_w(double nominal_w);

}  // namespace vespad::array
