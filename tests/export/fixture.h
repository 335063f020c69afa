// Networks for the export tests, put into the model as a file would put
// them, and the subject the writers take from it.
#pragma once

#include <string>
#include <vector>

#include "band/measured_load.h"
#include "band/model_band.h"
#include "export/subject.h"
#include "model/model.h"
#include "reference.h"

namespace test {

struct NetworkCase {
  std::vector<RefElement> elements;      // load side first
  std::vector<vespad::LoadValue> loads;  // load points 1 to 3
  double z0 = 50;
  double line_degrees = 0, line_z0 = 0;  // the line to the transmitter
  std::vector<double> offsets_khz{5.0, 10.0, 15.0};
};

inline vespad::Model model_of(const NetworkCase& c) {
  vespad::Model s;
  s.elem_count = static_cast<int>(c.elements.size());
  for (std::size_t k = 0; k < c.elements.size(); ++k) {
    const RefElement& e = c.elements[k];
    s.elements[k] = {e.series ? vespad::ser : vespad::par, static_cast<double>(e.x),
                     static_cast<double>(e.f_mhz), static_cast<double>(e.q), false};
  }
  for (std::size_t k = 0; k < c.loads.size(); ++k) s.loads[k] = c.loads[k];
  s.z0 = c.z0;
  s.line_degrees = c.line_degrees;
  s.tx_line_z0 = c.line_z0;
  s.band_offsets_khz = c.offsets_khz;
  return s;
}

// The subject of the case's model, no sweep attached.
inline vespad::exports::Subject subject_of(const NetworkCase& c,
                                           const std::string& name = "net.toml") {
  return vespad::exports::subject_of_network(model_of(c), name);
}

// The four L networks that match 20 + j43 ohms to 100 ohms at 13.56 MHz,
// worked out from the conditions for a match: with the series arm at the
// load, R + jX' has the conductance 1/100 (X' = ±√(R·100 - R²)) and the shunt
// arm cancels its susceptance; with the shunt arm at the load, the
// admittance G + jB' has the resistance 100 (B' = ±√(G/100 - G²)) and the
// series arm cancels its reactance.
inline std::vector<NetworkCase> four_l_networks() {
  const long double rl = 20, xl = 43, r0 = 100, f = 13.56L;
  std::vector<NetworkCase> out;
  for (int sign : {1, -1}) {
    long double xt = sign * std::sqrt(rl * r0 - rl * rl);
    long double b1 = -xt / (rl * rl + xt * xt);
    out.push_back({{{true, xt - xl, f}, {false, 1 / b1, f}}, {{13.56, 20, 43}}, 100});
  }
  const long double g = rl / (rl * rl + xl * xl), bl = -xl / (rl * rl + xl * xl);
  for (int sign : {1, -1}) {
    long double bt = sign * std::sqrt(g / r0 - g * g);
    long double xs = bt * r0 / g;  // cancels Im 1/(G + jB') = -B' r0 / G
    out.push_back({{{false, -1 / (bt - bl), f}, {true, xs, f}}, {{13.56, 20, 43}}, 100});
  }
  return out;
}

// A six-element ladder with losses, of both kinds of part and of Q, its
// parts given at frequencies other than the carrier.
inline NetworkCase lossy_ladder() {
  return {{{true, 85, 1.0, 150},
           {false, -260, 1.2, 2500},
           {true, -40, 0.9, 0},
           {false, 410, 1.0, 90},
           {true, 130, 1.1, 300},
           {false, -95, 1.0, 1800}},
          {{1.0, 12.5, -31}, {0.98, 11.2, -36}, {1.02, 14.1, -26}},
          50};
}

}  // namespace test
