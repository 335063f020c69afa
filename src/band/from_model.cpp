/*
 * Reads the global network and hands the band code its inputs as values: parts, settings and a
 * load model. The load model comes from the sweep, the load points or both, depending on whether
 * the sweep covers the points.
 */
#include "band/from_model.h"

#include <algorithm>

#include "band/measured.h"
#include "model/network.h"

namespace vespad::band {

std::vector<Part> parts_of_network() {
  std::vector<Part> parts;
  for (int j = 1; j <= network.elem_no; ++j) {
    // Other element types are skipped, so an index into the result need not match the element
    // number.
    if (network.elem_type[j] != ser && network.elem_type[j] != par) continue;
    // An element's own Q wins; otherwise the sign of its reactance chooses, and zero counts as a
    // capacitor.
    double q = network.elem_q[j] > 0       ? network.elem_q[j]
               : network.elem_react[j] > 0 ? network.q_inductor
                                           : network.q_capacitor;
    parts.push_back({network.elem_type[j] == ser, network.elem_react[j], network.elem_freq[j], q});
  }
  return parts;
}

Settings settings_of_network() {
  Settings s;
  s.offsets_khz = network.band_offsets_khz;
  s.line_degrees = network.line_degrees;
  s.line_z0 = network.tx_line_z0;
  s.carrier_limit_vswr = network.carrier_limit_vswr;
  s.band_limits_vswr = network.band_limits_vswr;
  return s;
}

std::vector<LoadPointValue> load_points_of_network() {
  std::vector<LoadPointValue> points;
  // The tables count from 1, and a frequency of 0 marks an empty point.
  for (int p = 1; p <= kLoadPoints; ++p)
    if (network.freq[p] != 0) points.push_back({network.freq[p], {network.r[p], network.x[p]}});
  return points;
}

bool beyond_the_load_points(double f_mhz) {
  std::vector<LoadPointValue> points = load_points_of_network();
  if (points.empty()) return false;
  auto [low, high] = std::minmax_element(
      points.begin(), points.end(),
      [](const LoadPointValue& a, const LoadPointValue& b) { return a.freq_mhz < b.freq_mhz; });
  double lo = low->freq_mhz, hi = high->freq_mhz, slack = 1e-9 * hi;
  // Points closer than the slack count as one, which has no span to lie beyond.
  return hi - lo > slack && (f_mhz < lo - slack || f_mhz > hi + slack);
}

bool kept_and_extrapolated(const BandPoint& p) {
  // The kept mark hides an extrapolation, so it is worked out again from the frequency.
  return p.load.from == LoadFrom::kept && beyond_the_load_points(p.f_mhz);
}

LoadModel load_model_of_network() {
  // A sweep missing, or one that does not reach a load point: the points
  // as the file kept them stand in where the sweep has no value.
  MeasuredLoad measured = measured_load_of(network.sweep);
  // Tested first, since a sweep may be present and still miss a load point; `measured` may also be
  // empty here.
  if (first_kept_point() != 0)
    return LoadModel::kept_beyond(std::move(measured), load_points_of_network());
  if (measured) return LoadModel::from_measurement(std::move(measured));
  return LoadModel::from_points(load_points_of_network());
}

bool measurement_attached() {
  return network.sweep.attached();
}

const std::string& measurement_name() {
  return network.sweep.name;
}

bool network_has_losses() {
  // Goes through the parts, so a network-wide Q counts only if some part uses it.
  for (const Part& p : parts_of_network())
    if (p.q > 0) return true;
  return false;
}

}  // namespace vespad::band
