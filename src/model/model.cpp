#include "model/model.h"

#include <cstring>

namespace vespad {

Model draft_model() {
  Model s;
  s.elem_count = network.elem_no;
  for (int j = 1; j <= network.elem_no; ++j)
    s.elements[static_cast<std::size_t>(j - 1)] = {network.elem_type[j], network.elem_react[j],
                                                   network.elem_freq[j], network.elem_q[j],
                                                   network.elem_fixed[j]};
  for (int p = 1; p <= kLoadPoints; ++p)
    s.loads[static_cast<std::size_t>(p - 1)] = {network.freq[p], network.r[p], network.x[p]};
  s.z0 = network.line_zo;
  s.label = network.label;
  s.follow_frequency = network.follow_frequency;
  s.power_kw = network.power_kw;
  s.band_offsets_khz = network.band_offsets_khz;
  s.line_degrees = network.line_degrees;
  s.line_z0 = network.tx_line_z0;
  s.carrier_limit_vswr = network.carrier_limit_vswr;
  s.band_limits_vswr = network.band_limits_vswr;
  s.q_inductor = network.q_inductor;
  s.q_capacitor = network.q_capacitor;
  s.modulation_peak_pct = network.modulation_peak_pct;
  s.margin_voltage_pct = network.margin_voltage_pct;
  s.margin_current_pct = network.margin_current_pct;
  s.measurement = network.measurement;
  s.sweep = network.sweep;
  s.fit_min_efficiency_pct = network.fit_min_efficiency_pct;
  return s;
}

void set_draft(const Model& s) {
  network.elem_no = static_cast<integer>(s.elem_count);
  for (int j = 1; j <= kMaxElements; ++j) {
    ElementValue e =
        j <= s.elem_count ? s.elements[static_cast<std::size_t>(j - 1)] : ElementValue{};
    network.elem_type[j] = e.type;
    network.elem_react[j] = e.react;
    network.elem_freq[j] = e.freq;
    network.elem_q[j] = e.q;
    network.elem_fixed[j] = e.fixed;
  }
  for (int p = 1; p <= kLoadPoints; ++p) {
    const LoadValue& l = s.loads[static_cast<std::size_t>(p - 1)];
    network.freq[p] = l.freq;
    network.r[p] = l.r;
    network.x[p] = l.x;
  }
  network.line_zo = s.z0;
  std::memset(network.label, 0, sizeof network.label);
  std::strncpy(network.label, s.label.c_str(), kLabelMax);
  network.follow_frequency = s.follow_frequency;
  network.power_kw = s.power_kw;
  network.band_offsets_khz = s.band_offsets_khz;
  network.line_degrees = s.line_degrees;
  network.tx_line_z0 = s.line_z0;
  network.carrier_limit_vswr = s.carrier_limit_vswr;
  network.band_limits_vswr = s.band_limits_vswr;
  network.q_inductor = s.q_inductor;
  network.q_capacitor = s.q_capacitor;
  network.modulation_peak_pct = s.modulation_peak_pct;
  network.margin_voltage_pct = s.margin_voltage_pct;
  network.margin_current_pct = s.margin_current_pct;
  network.measurement = s.measurement;
  network.sweep = s.sweep;
  network.fit_min_efficiency_pct = s.fit_min_efficiency_pct;
}

}  // namespace vespad
