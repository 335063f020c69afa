/*
 * Turns a load, a chain of parts and the band settings into the match at each frequency about the
 * carrier. A LoadModel is built by one of its factories and then asked for the load at a
 * frequency. point_at carries that load through the parts and, when one is set, the line, to get
 * reflection and VSWR. compute lays such points out symmetrically about the carrier, pairs them
 * into symmetry rows and then judges them against the limits, while curve only samples them. A
 * frequency without a load stays in the results as a point with no value.
 */
#include "band/band.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace vespad::band {
namespace {

// Frequencies this close (a part in 10^9: a millihertz at a megahertz) are
// the same frequency: an offset added to the carrier in binary need not land
// on a load point's decimal frequency exactly.
bool same_frequency(double a, double b) {
  // The tolerance is relative, so two zeros give 0 on both sides and match only because of the <=.
  return std::fabs(a - b) <= 1e-9 * std::fmax(std::fabs(a), std::fabs(b));
}

// The polynomial through `points` (at most three) at f, in Lagrange's form.
Complex lagrange(std::span<const LoadPointValue> points, double f) {
  Complex sum;
  for (std::size_t i = 0; i < points.size(); ++i) {
    double w = 1;
    // The weight is 1 at point i and 0 at the others. The division needs distinct frequencies,
    // which from_points ensures. With points at 1.0 and 1.1, f = 1.2 gives weights -1 and 2: the
    // straight line carried on.
    for (std::size_t j = 0; j < points.size(); ++j)
      if (j != i) w *= (f - points[j].freq_mhz) / (points[i].freq_mhz - points[j].freq_mhz);
    sum += w * points[i].z;
  }
  return sum;
}

}  // namespace

std::string_view load_from_name(LoadFrom from) {
  switch (from) {
    case LoadFrom::measured:
      return "measured";
    case LoadFrom::point:
      return "point";
    case LoadFrom::interpolated:
      return "interpolated";
    case LoadFrom::extrapolated:
      return "extrapolated";
    case LoadFrom::constant:
      return "constant";
    case LoadFrom::kept:
      return "kept";
    case LoadFrom::outside:
      break;
  }
  return "outside";
}

LoadModel LoadModel::from_points(std::span<const LoadPointValue> points) {
  LoadModel m;
  for (const LoadPointValue& p : points) {
    // Compared with every point kept so far, before the sort, so that the first in the caller's
    // order wins wherever its duplicate stands.
    bool seen = std::any_of(m.points_.begin(), m.points_.end(), [&](const LoadPointValue& q) {
      return same_frequency(p.freq_mhz, q.freq_mhz);
    });
    if (!seen) m.points_.push_back(p);
  }
  // points_at takes the front and back as the ends of the span.
  std::sort(
      m.points_.begin(), m.points_.end(),
      [](const LoadPointValue& a, const LoadPointValue& b) { return a.freq_mhz < b.freq_mhz; });
  return m;
}

LoadModel LoadModel::from_measurement(MeasuredLoad measured) {
  LoadModel m;
  m.measured_ = std::move(measured);
  return m;
}

LoadModel LoadModel::kept_beyond(MeasuredLoad measured, std::span<const LoadPointValue> kept) {
  LoadModel m = from_points(kept);
  m.measured_ = std::move(measured);
  m.kept_ = true;
  return m;
}

LoadAt LoadModel::at(double f_mhz) const {
  if (measured_) {
    std::optional<Complex> z = measured_(f_mhz);
    if (z) return {LoadFrom::measured, *z};
    // A sweep without kept points is the only source: beyond it there is no load, even if nearby
    // samples exist.
    if (!kept_) return {};
  }
  LoadAt at = points_at(f_mhz);
  // This overwrites whether the value was a point, interpolated or extrapolated; a load that is
  // outside stays so.
  if (kept_ && at.has_value()) at.from = LoadFrom::kept;
  return at;
}

LoadAt LoadModel::points_at(double f_mhz) const {
  if (points_.empty()) return {};
  // Tried before the polynomial, so a load point comes back exactly as given, without rounding and
  // without the test on R below.
  for (const LoadPointValue& p : points_)
    if (same_frequency(p.freq_mhz, f_mhz)) return {LoadFrom::point, p.z};
  if (points_.size() == 1) return {LoadFrom::constant, points_[0].z};
  Complex z = lagrange(points_, f_mhz);
  // A quadratic through three points can dip to R <= 0 between them too
  // (R 1, 1 and 1000 ohms 10 kHz apart): no load, like such an
  // extrapolation.
  if (!(z.real() > 0)) return {};
  if (f_mhz > points_.front().freq_mhz && f_mhz < points_.back().freq_mhz)
    return {LoadFrom::interpolated, z};
  return {LoadFrom::extrapolated, z};
}

BandPoint point_at(std::span<const Part> parts, const LoadModel& load, double carrier_mhz,
                   double offset_khz, double z0, const Settings& settings) {
  BandPoint p;
  p.offset_khz = offset_khz;
  p.f_mhz = carrier_mhz + offset_khz / 1000;
  p.load = load.at(p.f_mhz);
  // The VSWR stays 0 here, which is no real VSWR; has_value() must be tested before it is read.
  if (!p.load.has_value()) return p;
  p.z_in = input_impedance(parts, p.load.z, p.f_mhz, Reactances::as_parts);
  p.gamma = reflection_of(p.z_in, z0);
  p.vswr = vswr_of(p.z_in, z0);
  p.gamma_tx = p.gamma;
  p.vswr_tx = p.vswr;
  if (settings.line_degrees > 0) {
    double zc = settings.line_z0 > 0 ? settings.line_z0 : z0;
    // A fixed length of line turns further as frequency rises: 90 degrees at a 1 MHz carrier is
    // 90.9 at 1.01 MHz.
    double degrees = settings.line_degrees * (p.f_mhz / carrier_mhz);
    Complex z_tx = through_line(p.z_in, zc, degrees);
    // Judged against z0, not the line's zc, so a line whose impedance differs from z0 changes the
    // VSWR as well as the angle.
    p.gamma_tx = reflection_of(z_tx, z0);
    p.vswr_tx = vswr_of(z_tx, z0);
  }
  return p;
}

std::vector<LimitedFrequency> limited_frequencies(const Settings& settings) {
  std::map<double, double> limits;  // offset -> the strictest limit given it
  // The lists pair by index; an offset past the end of the limits has none, and a surplus limit is
  // ignored.
  std::size_t n = std::min(settings.offsets_khz.size(), settings.band_limits_vswr.size());
  for (std::size_t k = 0; k < n; ++k) {
    double limit = settings.band_limits_vswr[k];
    if (!(limit > 1)) continue;
    auto [it, fresh] = limits.emplace(settings.offsets_khz[k], limit);
    if (!fresh) it->second = std::min(it->second, limit);
  }
  std::vector<LimitedFrequency> out;
  // Walking the map backwards and negating keeps the result ascending: 5 and 10 give -10, -5, then
  // 5, 10.
  for (auto it = limits.rbegin(); it != limits.rend(); ++it)
    out.push_back({-it->first, it->second});
  if (settings.carrier_limit_vswr > 1) out.push_back({0, settings.carrier_limit_vswr});
  for (const auto& [offset, limit] : limits) out.push_back({offset, limit});
  return out;
}

Figures compute(std::span<const Part> parts, const LoadModel& load, double carrier_mhz, double z0,
                const Settings& settings) {
  Figures out;
  out.carrier_mhz = carrier_mhz;
  out.z0 = z0;
  out.has_line = settings.line_degrees > 0;
  out.offsets_khz = settings.offsets_khz;
  std::sort(out.offsets_khz.begin(), out.offsets_khz.end());
  out.offsets_khz.erase(std::unique(out.offsets_khz.begin(), out.offsets_khz.end()),
                        out.offsets_khz.end());
  // Largest offset first, so the points ascend in frequency and the carrier lands at index n.
  for (auto it = out.offsets_khz.rbegin(); it != out.offsets_khz.rend(); ++it)
    out.points.push_back(point_at(parts, load, carrier_mhz, -*it, z0, settings));
  out.points.push_back(point_at(parts, load, carrier_mhz, 0, z0, settings));
  for (double offset : out.offsets_khz)
    out.points.push_back(point_at(parts, load, carrier_mhz, offset, z0, settings));

  std::size_t n = out.offsets_khz.size();
  for (std::size_t k = 0; k < n; ++k) {
    // With offsets 5, 10 and 15, n is 3: k = 0 pairs points 2 and 4, k = 2 pairs points 0 and 6.
    const BandPoint& below = out.points[n - 1 - k];
    const BandPoint& above = out.points[n + 1 + k];
    SymmetryRow row;
    row.offset_khz = out.offsets_khz[k];
    row.has_value = below.load.has_value() && above.load.has_value();
    if (row.has_value) {
      row.vswr_below = below.vswr;
      row.vswr_above = above.vswr;
      // Zero when the sidebands mirror each other about the real axis, as 0.1+0.2j below and
      // 0.1-0.2j above do.
      row.symmetry = std::abs(above.gamma - std::conj(below.gamma));
      row.symmetry_tx = std::abs(above.gamma_tx - std::conj(below.gamma_tx));
    }
    if (row.has_value) {
      row.vswr_below_tx = below.vswr_tx;
      row.vswr_above_tx = above.vswr_tx;
    }
    out.symmetry.push_back(row);
  }

  std::vector<LimitedFrequency> limited = limited_frequencies(settings);
  out.has_limits = !limited.empty();
  for (const LimitedFrequency& l : limited) {
    for (BandPoint& p : out.points) {
      // Exact comparison holds because both offsets come from the same settings values, and
      // negation does not round.
      if (p.offset_khz != l.offset_khz) continue;
      p.limit_vswr = l.limit_vswr;
      // Without a load vswr_tx is still 0, which would look like a pass; NaN makes the point fail
      // instead.
      double judged = p.load.has_value() ? p.vswr_tx : std::numeric_limits<double>::quiet_NaN();
      p.ratio = limit_ratio(judged, l.limit_vswr);
      p.pass = passes(p.ratio);
      out.all_pass = out.all_pass && p.pass;
      out.worst_ratio = std::fmax(out.worst_ratio, p.ratio);
    }
  }
  return out;
}

std::vector<BandPoint> curve(std::span<const Part> parts, const LoadModel& load, double carrier_mhz,
                             double z0, const Settings& settings, int samples) {
  double widest = 0;
  for (double offset : settings.offsets_khz) widest = std::fmax(widest, offset);
  double half = 1.5 * widest;
  // At least two samples, or the division by samples - 1 below would be by zero.
  samples = std::max(samples, 2);
  std::vector<BandPoint> out;
  out.reserve(static_cast<std::size_t>(samples));
  for (int k = 0; k < samples; ++k) {
    // A widest offset of 15 and 4 samples give -22.5, -7.5, 7.5 and 22.5; only an odd count
    // samples the carrier itself. Without offsets every sample falls on the carrier.
    double offset = -half + 2 * half * k / (samples - 1);
    out.push_back(point_at(parts, load, carrier_mhz, offset, z0, settings));
  }
  return out;
}

}  // namespace vespad::band
