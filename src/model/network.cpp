#include "model/network.h"

#include <cmath>
#include <cstring>
#include <string>

namespace vespad {

integer elem_no;
integer elem_type[7];
double elem_react[7];
double elem_freq[7];

double freq[5];
double r[5];
double x[5];

double line_zo;

double r_in, x_in, del, ri, xi, k1, k2, k3, k4, swr;

integer cmd;
char inputs[130];
integer line;
integer pos;
integer i;

char label[kLabelMax + 1];

bool follow_frequency;
double power_kw = 1;

double elem_q[7];
bool elem_fixed[7];
std::vector<double> band_offsets_khz{5.0, 10.0, 15.0};
double line_degrees;
double tx_line_z0;
double q_inductor, q_capacitor;
double modulation_peak_pct = 125, margin_voltage_pct = 40, margin_current_pct = 20;
std::string measurement;

void reset_model() {
  elem_no = 0;
  for (int s = 0; s < 7; ++s) {
    elem_type[s] = none;
    elem_react[s] = 0;
    elem_freq[s] = 0;
    elem_q[s] = 0;
    elem_fixed[s] = false;
  }
  for (int s = 0; s < 5; ++s) freq[s] = r[s] = x[s] = 0;
  line_zo = 0;
  r_in = x_in = del = ri = xi = k1 = k2 = k3 = k4 = swr = 0;
  cmd = 0;
  std::memset(inputs, 0, sizeof inputs);
  line = pos = i = 0;
  std::memset(label, 0, sizeof label);
  follow_frequency = false;
  power_kw = 1;
  band_offsets_khz = {5.0, 10.0, 15.0};
  line_degrees = tx_line_z0 = 0;
  q_inductor = q_capacitor = 0;
  modulation_peak_pct = 125;
  margin_voltage_pct = 40;
  margin_current_pct = 20;
  measurement.clear();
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
  return {};
}

}  // namespace vespad
