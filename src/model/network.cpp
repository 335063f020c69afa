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
  if (elem_no < 0 || elem_no > kMaxElements)
    return "element count " + std::to_string(elem_no) + " outside 0 to 6";
  for (int s = 1; s <= elem_no; ++s) {
    if (elem_type[s] != ser && elem_type[s] != par)
      return "element " + std::to_string(s) + " has no type";
    if (elem_react[s] == 0 || std::isnan(elem_react[s]))
      return "element " + std::to_string(s) + " has reactance 0";
    if (!(elem_freq[s] >= 0.5 && elem_freq[s] <= 500))
      return "element " + std::to_string(s) + " frequency outside 0.5 to 500";
  }
  for (int p = 1; p <= kLoadPoints; ++p) {
    bool empty = freq[p] == 0 && r[p] == 0 && x[p] == 0;
    bool complete = freq[p] >= 0.5 && freq[p] <= 500 && r[p] >= 0.01 && r[p] <= 10000 &&
                    x[p] >= -10000 && x[p] <= 10000;
    if (!empty && !complete)
      return "load point " + std::to_string(p) + " neither empty nor complete";
  }
  if (!(line_zo == 0 || (line_zo > 0 && line_zo <= 1000))) return "Z0 outside 0 to 1000";
  if (!band_limits_vswr.empty() && band_limits_vswr.size() != band_offsets_khz.size())
    return std::to_string(band_limits_vswr.size()) + " band limits for " +
           std::to_string(band_offsets_khz.size()) + " band offsets";
  auto limit_ok = [](double v) { return v == 0 || kVswrLimit.allows(v); };
  if (!limit_ok(carrier_limit_vswr)) return "carrier VSWR limit neither 0 nor above 1";
  for (double v : band_limits_vswr)
    if (!limit_ok(v)) return "band VSWR limit neither 0 nor above 1";
  return {};
}

}  // namespace vespad
