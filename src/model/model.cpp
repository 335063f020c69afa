/*
 * Moves the work between the draft tables and a Model, checks a Model, and turns its elements into
 * parts for the evaluation. draft_model() and set_draft() mirror each other, shifting between
 * tables counted from 1 and arrays counted from 0, so a new element field needs a place in both.
 * check_invariants() and ladder_parts() work from the Model they are given and leave the draft
 * alone.
 */
#include "model/model.h"

#include <cmath>
#include <cstring>
#include <string>

#include "model/limits.h"

namespace vespad {

std::string check_invariants(const Model& m) {
  if (m.elem_count < 0 || m.elem_count > kMaxElements)
    return "element count " + std::to_string(m.elem_count) + " outside 0 to 6";
  for (int k = 1; k <= kMaxElements; ++k) {
    const ElementValue& e = m.elements[static_cast<std::size_t>(k - 1)];
    if (k > m.elem_count) {
      // An unused slot must equal a fresh ElementValue, or a leftover there would make two
      // networks with the same elements compare as different.
      if (!(e == ElementValue{})) return "element " + std::to_string(k) + " beyond the last";
      continue;
    }
    if (e.type != ser && e.type != par) return "element " + std::to_string(k) + " has no type";
    if (e.react == 0 || std::isnan(e.react))
      return "element " + std::to_string(k) + " has reactance 0";
    // The negated range refuses a NaN too, since a NaN fails both comparisons.
    if (!(e.freq >= 0.5 && e.freq <= 500))
      return "element " + std::to_string(k) + " frequency outside 0.5 to 500";
  }
  for (int p = 1; p <= kLoadPoints; ++p) {
    const LoadValue& l = m.loads[static_cast<std::size_t>(p - 1)];
    const bool empty = l.freq == 0 && l.r == 0 && l.x == 0;
    const bool complete = l.freq >= 0.5 && l.freq <= 500 && l.r >= 0.01 && l.r <= 10000 &&
                          l.x >= -10000 && l.x <= 10000;
    // A half-filled point is neither: 1 MHz with R 0 is refused, and so is a NaN in any field.
    if (!empty && !complete)
      return "load point " + std::to_string(p) + " neither empty nor complete";
  }
  if (!(m.z0 == 0 || (m.z0 > 0 && m.z0 <= 1000))) return "Z0 outside 0 to 1000";
  if (m.label.size() > static_cast<std::size_t>(kLabelMax)) return "label beyond 72 characters";
  if (!m.band_limits_vswr.empty() && m.band_limits_vswr.size() != m.band_offsets_khz.size())
    return std::to_string(m.band_limits_vswr.size()) + " band limits for " +
           std::to_string(m.band_offsets_khz.size()) + " band offsets";
  // 0 stands for no limit; 1 itself is refused, as limit_ratio() divides by the limit less 1.
  auto limit_ok = [](double v) { return v == 0 || kVswrLimit.allows(v); };
  if (!limit_ok(m.carrier_limit_vswr)) return "carrier VSWR limit neither 0 nor above 1";
  for (double v : m.band_limits_vswr)
    if (!limit_ok(v)) return "band VSWR limit neither 0 nor above 1";
  return {};
}

Model draft_model() {
  Model s;
  s.elem_count = network.elem_no;
  // elem_no must be at most kMaxElements on entry, or the loop would index past the arrays.
  for (int j = 1; j <= network.elem_no; ++j)
    s.elements[static_cast<std::size_t>(j - 1)] = {network.elem_type[j],  network.elem_react[j],
                                                   network.elem_freq[j],  network.elem_q[j],
                                                   network.elem_fixed[j], network.elem_two[j]};
  for (int p = 1; p <= kLoadPoints; ++p)
    s.loads[static_cast<std::size_t>(p - 1)] = {network.freq[p], network.r[p], network.x[p]};
  s.z0 = network.line_zo;
  s.label = network.label;
  static_cast<ModelSettings&>(s) = network;
  return s;
}

void set_draft(const Model& s) {
  network.elem_no = static_cast<std::int16_t>(s.elem_count);
  for (int j = 1; j <= kMaxElements; ++j) {
    ElementValue e =
        j <= s.elem_count ? s.elements[static_cast<std::size_t>(j - 1)] : ElementValue{};
    network.elem_type[j] = e.type;
    network.elem_react[j] = e.react;
    network.elem_freq[j] = e.freq;
    network.elem_q[j] = e.q;
    network.elem_fixed[j] = e.fixed;
    network.elem_two[j] = e.two;
  }
  for (int p = 1; p <= kLoadPoints; ++p) {
    const LoadValue& l = s.loads[static_cast<std::size_t>(p - 1)];
    network.freq[p] = l.freq;
    network.r[p] = l.r;
    network.x[p] = l.x;
  }
  network.line_zo = s.z0;
  // strncpy writes no terminator after a label of 72 characters; the cleared 73rd byte is what
  // ends it.
  std::memset(network.label, 0, sizeof network.label);
  std::strncpy(network.label, s.label.c_str(), kLabelMax);
  static_cast<ModelSettings&>(network) = s;
}

std::vector<Part> ladder_parts(const Model& m) {
  std::vector<Part> parts;
  for (int k = 0; k < m.elem_count && k < kMaxElements; ++k) {
    const ElementValue& e = m.elements[static_cast<std::size_t>(k)];
    // A slot without a type gives no part, so a part's index can differ from its element's.
    if (e.type != ser && e.type != par) continue;
    if (e.two.form != ElementForm::plain) {
      TwoPart two = e.two;
      if (!(two.q_l > 0)) two.q_l = m.q_inductor;
      if (!(two.q_c > 0)) two.q_c = m.q_capacitor;
      parts.push_back({e.type == ser, e.react, e.freq, 0, two});
      continue;
    }
    // An own Q above 0 wins; otherwise the sign of the reactance picks the kind: -50 ohms takes
    // q_capacitor, +50 takes q_inductor.
    double q = e.q > 0 ? e.q : e.react > 0 ? m.q_inductor : m.q_capacitor;
    parts.push_back({e.type == ser, e.react, e.freq, q});
  }
  return parts;
}

}  // namespace vespad
