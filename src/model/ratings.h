// Real parts at real power: each part's loss, current and voltage at the
// carrier and at the modulation's peaks, the rating to order with a margin,
// and each load point's efficiency and the currents a station's meters read.
// Pure: the parts, the load points and the settings in, the figures out.
#pragma once

#include <span>
#include <vector>

#include "model/ladder.h"

namespace vespad {

struct RatingSettings {
  double power_kw = 1;               // carrier power into the input
  double modulation_peak_pct = 125;  // positive peak modulation
  double margin_voltage_pct = 40;    // on the peak voltage at the modulation peak
  double margin_current_pct = 20;    // on the RMS current at 100 % modulation
};

// RMS current at 100 % sine modulation over the carrier's: √(1 + m²/2), m = 1.
inline constexpr double kSineModulationCurrent = 1.224744871391589;  // √1.5

struct LoadPointFigure {
  double freq_mhz = 0;
  Complex z_load;
};

struct PointRating {
  double freq_mhz = 0;
  Complex z_in;               // with the losses
  double vswr = 0;            // against Z0 (0 when Z0 is not set)
  double efficiency_pct = 0;  // power into the load over power into the input
  double loss_w = 0;          // every part's loss
  double input_i_rms = 0;     // the common-point current
  double load_i_rms = 0;      // the tower base current
  double load_v_rms = 0;
  double current_phase_deg = 0, voltage_phase_deg = 0;
  Flow flow;  // the walk behind these figures
};

// Each figure the largest over the load points.
struct PartRating {
  double loss_w = 0;
  double i_rms = 0, i_rms_mod = 0, i_rating = 0;    // amperes RMS
  double v_peak = 0, v_peak_mod = 0, v_rating = 0;  // volts peak
  double kvar = 0;                                  // at the carrier
};

struct Ratings {
  bool lossy = false;               // some part has a Q
  std::vector<PointRating> points;  // in the order given
  std::vector<PartRating> parts;    // load side first
};

// `how` is the reactances' mode at the load points (the calculation's);
// z0 0 leaves the VSWR out.
Ratings compute_ratings(std::span<const Part> parts, std::span<const LoadPointFigure> loads,
                        double z0, Reactances how, const RatingSettings& settings);

}  // namespace vespad
