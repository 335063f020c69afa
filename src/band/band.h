// The band about the carrier: the load at each frequency (from a measurement
// or from the load points), the network's input and VSWR there with its
// parts as the coils and capacitors they are, and the symmetry of the
// reflection about the carrier, at the common point and, through a line, at
// the transmitter. Pure: no globals, no drawing.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/ladder.h"

namespace vespad::band {

// Where the load at a frequency of the band comes from.
enum class LoadFrom {
  measured,      // a sweep, interpolated between its samples
  point,         // a load point at exactly this frequency
  interpolated,  // between the load points
  extrapolated,  // beyond the span of the load points
  constant,      // the one load point, taken as it is
  kept,          // from the load points as the network file kept them, where
                 // the sweep is missing or does not reach
  outside,       // no value: beyond a sweep, or an extrapolation to R <= 0
};
// "measured", "point", ...: the names the CSV uses.
std::string_view load_from_name(LoadFrom from);

struct LoadAt {
  LoadFrom from = LoadFrom::outside;
  Complex z;  // ohms; meaningful unless outside
  bool has_value() const { return from != LoadFrom::outside; }
};

struct LoadPointValue {
  double freq_mhz = 0;
  Complex z;
};

// A measured load's impedance at a frequency; nothing outside the sweep.
using MeasuredLoad = std::function<std::optional<Complex>(double f_mhz)>;

// The load across the band.
class LoadModel {
 public:
  // From the load points: quadratic in frequency through three, linear
  // through two, constant with one; points at the same frequency count once
  // (the first of them).
  static LoadModel from_points(std::span<const LoadPointValue> points);
  static LoadModel from_measurement(MeasuredLoad measured);
  // A sweep (`measured`, which may be empty: a sweep missing) where it has a
  // value, and elsewhere the load points (as from_points) marked kept.
  static LoadModel kept_beyond(MeasuredLoad measured, std::span<const LoadPointValue> kept);

  LoadAt at(double f_mhz) const;
  bool empty() const { return !measured_ && points_.empty(); }

 private:
  LoadAt points_at(double f_mhz) const;

  MeasuredLoad measured_;
  std::vector<LoadPointValue> points_;  // distinct frequencies, ascending
  bool kept_ = false;                   // points_ stand in where measured_ has no value
};

struct Settings {
  std::vector<double> offsets_khz{5.0, 10.0, 15.0};  // positive
  double line_degrees = 0;  // the line's electrical length at the carrier; 0: none
  double line_z0 = 0;       // the line's impedance; 0: the network's Z0
  // VSWR limits at the transmitter: the carrier's, and one for each entry of
  // offsets_khz (both sides); 0 is none, an empty list none at any offset.
  double carrier_limit_vswr = 0;
  std::vector<double> band_limits_vswr;
};

// ---------------------------------------------------------------------------
// Limits. A limit holds where the transmitter is: at the end of the line
// when one is set, else at the network's input, so the VSWR it judges is
// BandPoint::vswr_tx. The fit and the band page share these two functions.

// A frequency of the band held to a limit.
struct LimitedFrequency {
  double offset_khz = 0;  // from the carrier (0: the carrier); negative below it
  double limit_vswr = 0;  // above 1
};

// The frequencies the settings hold to a limit, ascending in offset: each
// limited offset below the carrier, the carrier when it has a limit, each
// limited offset above. An offset listed twice takes the stricter of its
// limits. Empty when no limit is set: the network has no limits.
std::vector<LimitedFrequency> limited_frequencies(const Settings& settings);

// The limit ratio and whether it passes, as model/mismatch.h has them: a
// VSWR that is NaN (a frequency with no value, a figure that overflowed)
// gives an infinite ratio, which fails and is the worst.
using vespad::limit_ratio;
using vespad::passes;

// The network at one frequency of the band.
struct BandPoint {
  double offset_khz = 0;  // from the carrier; negative below it
  double f_mhz = 0;
  LoadAt load;
  // Meaningful when load.has_value():
  Complex z_in;   // ohms at the input (the common point)
  Complex gamma;  // against Z0
  double vswr = 0;
  Complex gamma_tx;    // at the transmitter's end of the line (gamma without one)
  double vswr_tx = 0;  // against Z0 at the transmitter's end (vswr without a line)
  // The limit at this frequency (0: none) and, where there is one, its
  // ratio (infinite without a value) and whether it passes.
  double limit_vswr = 0;
  double ratio = 0;
  bool pass = true;
  bool limited() const { return limit_vswr > 0; }
};

struct SymmetryRow {
  double offset_khz = 0;
  bool has_value = false;  // both sidebands have a load
  double vswr_below = 0, vswr_above = 0;
  double symmetry = 0;                          // |Γ(f0+Δ) - conj Γ(f0-Δ)| at the common point
  double symmetry_tx = 0;                       // the same at the transmitter (with a line)
  double vswr_below_tx = 0, vswr_above_tx = 0;  // at the transmitter (the above without a line)
};

struct Figures {
  double carrier_mhz = 0, z0 = 0;
  bool has_line = false;
  std::vector<double> offsets_khz;  // ascending, each once
  // The carrier and each offset below and above it, ascending in frequency.
  std::vector<BandPoint> points;
  std::vector<SymmetryRow> symmetry;  // one per offset, ascending
  // With limits (limited_frequencies not empty): whether every limited
  // frequency passes, and the largest ratio among them (infinite when one
  // has no value).
  bool has_limits = false;
  bool all_pass = true;
  double worst_ratio = 0;
};

// The network (parts as coils and capacitors, losses where a part has a Q)
// at one frequency of the band. Its limit is left unset: compute() judges
// the band's points.
BandPoint point_at(std::span<const Part> parts, const LoadModel& load, double carrier_mhz,
                   double offset_khz, double z0, const Settings& settings);

// Everything the band page and the CSV show. z0 > 0, carrier_mhz > 0.
Figures compute(std::span<const Part> parts, const LoadModel& load, double carrier_mhz, double z0,
                const Settings& settings);

// `samples` points (at least 2) evenly over carrier ± 1.5 times the largest
// offset, for the plot.
std::vector<BandPoint> curve(std::span<const Part> parts, const LoadModel& load, double carrier_mhz,
                             double z0, const Settings& settings, int samples);

}  // namespace vespad::band
