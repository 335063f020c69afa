// The networks the file tests write and read back: one with every table
// full, and a case for each setting a file may hold or leave out. The
// hard copy's tests print them too.
#pragma once

#include <vector>

#include "model/model.h"
#include "model/two_part.h"

namespace test {

using vespad::ElementValue;
using vespad::LoadValue;
using vespad::Model;
using vespad::par;
using vespad::ser;

inline Model full_network() {
  Model s;
  s.elem_count = 6;
  s.elements = {ElementValue{ser, 40, 1},     ElementValue{par, -100, 1},
                ElementValue{ser, 0.1, 1.6},  ElementValue{par, 1.0 / 3, 7.1},
                ElementValue{ser, -2e-7, 30}, ElementValue{par, 12345.678, 499.99}};
  s.loads = {LoadValue{1, 50, 10}, LoadValue{1.5, 30, -10}, LoadValue{2.25, 0.1 + 0.2, 0}};
  s.z0 = 50;
  s.label = "Tower 2, day pattern";
  s.follow_frequency = true;
  s.power_kw = 5;
  return s;
}

struct RoundTrip {
  const char* name;
  Model model;
};

inline std::vector<RoundTrip> round_trips() {
  std::vector<RoundTrip> cases;
  cases.push_back({"empty network", Model{}});
  cases.push_back({"full network", full_network()});

  Model low;
  low.elem_count = 2;
  low.elements[0] = {ser, std::numeric_limits<double>::denorm_min(), 0.5};
  low.elements[1] = {par, -DBL_MAX, 0.5};
  low.loads = {LoadValue{0.5, 0.01, -10000}, LoadValue{}, LoadValue{}};
  low.z0 = std::numeric_limits<double>::denorm_min();  // the least Z0 above 0
  low.power_kw = 0.001;
  cases.push_back({"lowest values", low});

  Model high;
  high.elem_count = 2;
  high.elements[0] = {par, DBL_MAX, 500};
  high.elements[1] = {ser, -std::numeric_limits<double>::denorm_min(), 500};
  high.loads = {LoadValue{500, 10000, 10000}, LoadValue{500, 10000, -0.0}, LoadValue{}};
  high.z0 = 1000;
  high.power_kw = 1000;
  cases.push_back({"highest values", high});

  Model middle = full_network();
  middle.loads[1] = {};
  cases.push_back({"empty middle load point", middle});

  Model utf8;
  // µ Ω ° ± as the PC set holds them (230, 234, 248, 241), a quote and a
  // backslash that the file must escape, filled to the 72 characters allowed.
  utf8.label = "L = 2.2\xe6H, R = 50\xea, 45\xf8 \xf1 \"x\" \\ ";
  utf8.label.resize(vespad::kLabelMax, '.');
  cases.push_back({"label of the PC set, 72 characters", utf8});

  Model parts = full_network();
  parts.band_offsets_khz = {4.5, 9};
  parts.line_degrees = 90;
  parts.tx_line_z0 = 75;
  parts.q_inductor = 250;
  parts.q_capacitor = 1e6;
  parts.modulation_peak_pct = 100;
  parts.margin_voltage_pct = 0;
  parts.margin_current_pct = 300;
  parts.elements[1].q = 1;
  parts.elements[2].fixed = true;
  parts.fit_min_efficiency_pct = 87.5;
  cases.push_back({"band, line, Q, ratings, fixed elements and a floor", parts});
  Model no_floor = parts;  // 0 turns the floor off: kept, not read as the default
  no_floor.fit_min_efficiency_pct = 0;
  cases.push_back({"the fit's floor turned off", no_floor});

  Model limits = full_network();
  limits.band_offsets_khz = {15, 5, 10};  // the file's order, kept with each one's limit
  limits.carrier_limit_vswr = 1.05;
  limits.band_limits_vswr = {1.4, 0, 1.2};
  cases.push_back({"VSWR limits, one unlimited offset", limits});
  Model carrier_only = full_network();
  carrier_only.carrier_limit_vswr = 100;
  cases.push_back({"a carrier limit alone", carrier_only});
  Model offsets_only = full_network();
  offsets_only.band_limits_vswr = {0, 0, 1.0000001};
  cases.push_back({"offset limits alone, the carrier unlimited", offsets_only});

  // Elements of two parts between classic ones, and other carriers: the
  // reactance a two-part element is entered with is its parts' at its own
  // frequency, as the reader works it.
  Model traps = full_network();
  auto two_part = [](vespad::ElementType type, vespad::TwoPart two, double freq) {
    ElementValue e{type, 0, freq};
    e.two = two;
    e.react = vespad::walked_lossless_impedance(two, freq).imag();
    return e;
  };
  traps.elements[1] = two_part(ser, {vespad::ElementForm::tank, 20, 1009.66, 200, 0}, 1);
  traps.elements[3] = two_part(par, {vespad::ElementForm::branch, 0.001, 1e7, 1, 1e6}, 0.5);
  traps.elements[3].fixed = true;
  traps.elements[5] = two_part(par, {vespad::ElementForm::tank, 1e5, 0.01, 0, 1 + 1e-15}, 500);
  traps.other_carriers = {
      {1.12, true, 40, -20, 5}, {0.5, false, 0, 0, 0}, {500, true, 0.01, -0.0, 1000}};
  cases.push_back({"two-part elements and three other carriers", traps});
  Model carriers = full_network();
  carriers.other_carriers = {{1.43, false, 0, 0, 0.001}};
  cases.push_back({"an other carrier alone", carriers});
  return cases;
}

}  // namespace test
