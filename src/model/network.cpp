#include "model/network.h"

#include <cmath>
#include <string>

#include "model/limits.h"

namespace vespad {

Network network;

void reset_model() {
  network = Network{};
}

std::string check_invariants() {
  if (network.elem_no < 0 || network.elem_no > kMaxElements)
    return "element count " + std::to_string(network.elem_no) + " outside 0 to 6";
  for (int s = 1; s <= network.elem_no; ++s) {
    if (network.elem_type[s] != ser && network.elem_type[s] != par)
      return "element " + std::to_string(s) + " has no type";
    if (network.elem_react[s] == 0 || std::isnan(network.elem_react[s]))
      return "element " + std::to_string(s) + " has reactance 0";
    if (!(network.elem_freq[s] >= 0.5 && network.elem_freq[s] <= 500))
      return "element " + std::to_string(s) + " frequency outside 0.5 to 500";
  }
  for (int p = 1; p <= kLoadPoints; ++p) {
    bool empty = network.freq[p] == 0 && network.r[p] == 0 && network.x[p] == 0;
    bool complete = network.freq[p] >= 0.5 && network.freq[p] <= 500 && network.r[p] >= 0.01 &&
                    network.r[p] <= 10000 && network.x[p] >= -10000 && network.x[p] <= 10000;
    if (!empty && !complete)
      return "load point " + std::to_string(p) + " neither empty nor complete";
  }
  if (!(network.line_zo == 0 || (network.line_zo > 0 && network.line_zo <= 1000)))
    return "Z0 outside 0 to 1000";
  if (!network.band_limits_vswr.empty() &&
      network.band_limits_vswr.size() != network.band_offsets_khz.size())
    return std::to_string(network.band_limits_vswr.size()) + " band limits for " +
           std::to_string(network.band_offsets_khz.size()) + " band offsets";
  auto limit_ok = [](double v) { return v == 0 || kVswrLimit.allows(v); };
  if (!limit_ok(network.carrier_limit_vswr)) return "carrier VSWR limit neither 0 nor above 1";
  for (double v : network.band_limits_vswr)
    if (!limit_ok(v)) return "band VSWR limit neither 0 nor above 1";
  return {};
}

}  // namespace vespad
