/*
 * Translates a model into what the band calculation takes: parts, settings and a source of load
 * values. That source is picked from the model's sweep and its load points together, and a point
 * of frequency 0 counts as empty wherever points are gathered here.
 */
#include "band/model_band.h"

#include <algorithm>

#include "band/measured_load.h"

namespace vespad::band {

std::vector<Part> parts_of_network(const Model& m) {
  return ladder_parts(m);
}

Settings settings_of_network(const Model& m) {
  Settings s;
  s.offsets_khz = m.band_offsets_khz;
  s.line_degrees = m.line_degrees;
  s.line_z0 = m.tx_line_z0;
  s.carrier_limit_vswr = m.carrier_limit_vswr;
  s.band_limits_vswr = m.band_limits_vswr;
  return s;
}

std::vector<LoadPointValue> load_points_of_network(const Model& m) {
  std::vector<LoadPointValue> points;
  for (const LoadValue& l : m.loads)
    if (l.freq != 0) points.push_back({l.freq, {l.r, l.x}});
  return points;
}

bool beyond_the_load_points(const Model& m, double f_mhz) {
  std::vector<LoadPointValue> points = load_points_of_network(m);
  if (points.empty()) return false;
  auto [low, high] = std::minmax_element(
      points.begin(), points.end(),
      [](const LoadPointValue& a, const LoadPointValue& b) { return a.freq_mhz < b.freq_mhz; });
  // The slack is relative, so rounding neither puts an end point outside nor makes two equal
  // frequencies a span: points at 1.0 and 1.1 MHz give about 1.1e-9 MHz. A lone point has no span,
  // so nothing lies beyond it.
  double lo = low->freq_mhz, hi = high->freq_mhz, slack = 1e-9 * hi;
  return hi - lo > slack && (f_mhz < lo - slack || f_mhz > hi + slack);
}

bool kept_and_extrapolated(const Model& m, const BandPoint& p) {
  return p.load.from == LoadFrom::kept && beyond_the_load_points(m, p.f_mhz);
}

LoadModel load_model_of_network(const Model& m) {
  // A sweep missing, or one that does not reach a load point: the points
  // as the file kept them stand in where the sweep has no value.
  MeasuredLoad measured = measured_load_of(m.sweep);
  // This test comes first because a sweep that reaches only some of the points is not empty
  // either, and would otherwise be used alone.
  if (first_kept_point(m) != 0)
    return LoadModel::kept_beyond(std::move(measured), load_points_of_network(m));
  if (measured) return LoadModel::from_measurement(std::move(measured));
  return LoadModel::from_points(load_points_of_network(m));
}

bool network_has_losses(const Model& m) {
  for (const Part& p : parts_of_network(m))
    if (has_loss(p)) return true;
  return false;
}

}  // namespace vespad::band
