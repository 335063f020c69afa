// The band page's networks (a tower behind a tee and a trap, a load
// falling across the band) and the page's rows read back: the page's,
// its keys' and the CSV's tests share them.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "console/screen.h"
#include "model/model.h"
#include "model/network.h"
#include "pages/fixture.h"

namespace pages_test {

// The tower of 36 + 0.10·dk + j0.72·dk ohms behind a 90° tee and a series
// coil and capacitor, reactances following frequency.
inline vespad::Model tower_model() {
  auto tower = [](double f) {
    double dk = (f - 1) * 1000;
    return pages_test::Load{f, 36 + 0.10 * dk, 0.72 * dk};
  };
  return pages_test::network_model(
      {{true, 42.43}, {false, -42.43}, {true, 42.43}, {true, 450}, {true, -450}},
      {tower(1.0), tower(0.990), tower(1.010)}, 50, true);
}

// The draft reset and holding the tower.
inline void set_tower() {
  vespad::reset_model();
  vespad::set_draft(tower_model());
}

inline std::string row(const con::Screen& s, int r) {
  std::string t = s.row_text(r);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// The words of a row, apart by blanks.
inline std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// No parts, and a resistive load falling linearly from 60 ohms at -10 kHz
// through 50 at the carrier to 40 at +10 kHz: each VSWR is max(R/50, 50/R)
// by hand, and 65 and 35 ohms at ±15 kHz lie beyond the load points.
inline vespad::Model falling_load_model() {
  vespad::Model m =
      pages_test::network_model({}, {{1.0, 50, 0}, {0.990, 60, 0}, {1.010, 40, 0}}, 50);
  m.carrier_limit_vswr = 1.05;
  m.band_limits_vswr = {0, 1.22, 1.4};
  return m;
}

// The draft reset and holding that load.
inline void set_falling_load() {
  vespad::reset_model();
  vespad::set_draft(falling_load_model());
}

}  // namespace pages_test
