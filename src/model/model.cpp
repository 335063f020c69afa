#include "model/model.h"

#include <cstring>

namespace vespad {

Model draft_model() {
  Model s;
  s.elem_count = elem_no;
  for (int j = 1; j <= elem_no; ++j)
    s.elements[static_cast<std::size_t>(j - 1)] = {elem_type[j], elem_react[j], elem_freq[j],
                                                   elem_q[j], elem_fixed[j]};
  for (int p = 1; p <= kLoadPoints; ++p)
    s.loads[static_cast<std::size_t>(p - 1)] = {freq[p], r[p], x[p]};
  s.z0 = line_zo;
  s.label = label;
  s.follow_frequency = follow_frequency;
  s.power_kw = power_kw;
  s.band_offsets_khz = band_offsets_khz;
  s.line_degrees = line_degrees;
  s.line_z0 = tx_line_z0;
  s.carrier_limit_vswr = carrier_limit_vswr;
  s.band_limits_vswr = band_limits_vswr;
  s.q_inductor = q_inductor;
  s.q_capacitor = q_capacitor;
  s.modulation_peak_pct = modulation_peak_pct;
  s.margin_voltage_pct = margin_voltage_pct;
  s.margin_current_pct = margin_current_pct;
  s.measurement = measurement;
  s.sweep = network.sweep;
  s.fit_min_efficiency_pct = fit_min_efficiency_pct;
  return s;
}

void set_draft(const Model& s) {
  elem_no = static_cast<integer>(s.elem_count);
  for (int j = 1; j <= kMaxElements; ++j) {
    ElementValue e =
        j <= s.elem_count ? s.elements[static_cast<std::size_t>(j - 1)] : ElementValue{};
    elem_type[j] = e.type;
    elem_react[j] = e.react;
    elem_freq[j] = e.freq;
    elem_q[j] = e.q;
    elem_fixed[j] = e.fixed;
  }
  for (int p = 1; p <= kLoadPoints; ++p) {
    const LoadValue& l = s.loads[static_cast<std::size_t>(p - 1)];
    freq[p] = l.freq;
    r[p] = l.r;
    x[p] = l.x;
  }
  line_zo = s.z0;
  std::memset(label, 0, sizeof label);
  std::strncpy(label, s.label.c_str(), kLabelMax);
  follow_frequency = s.follow_frequency;
  power_kw = s.power_kw;
  band_offsets_khz = s.band_offsets_khz;
  line_degrees = s.line_degrees;
  tx_line_z0 = s.line_z0;
  carrier_limit_vswr = s.carrier_limit_vswr;
  band_limits_vswr = s.band_limits_vswr;
  q_inductor = s.q_inductor;
  q_capacitor = s.q_capacitor;
  modulation_peak_pct = s.modulation_peak_pct;
  margin_voltage_pct = s.margin_voltage_pct;
  margin_current_pct = s.margin_current_pct;
  measurement = s.measurement;
  network.sweep = s.sweep;
  fit_min_efficiency_pct = s.fit_min_efficiency_pct;
}

}  // namespace vespad
