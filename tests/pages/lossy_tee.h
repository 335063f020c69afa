// A 50 to 50 ohm tee with losses, and its figures by the reference walk of
// support/abcd.h: the parts' tests on the pages and in the CSV share it.
#pragma once

#include <cmath>
#include <vector>

#include "model/model.h"
#include "pages/fixture.h"
#include "support/abcd.h"

namespace pages_test {

// A 50 to 50 ohm tee of `degrees`: series arms 50 tan(β/2), the shunt
// -50 / sin β (90°: +50, -50, +50 ohms), all at 1 MHz, into 50 ohms.
struct Tee {
  double arm, shunt;
};

inline Tee tee(double degrees) {
  double b = degrees * 3.14159265358979323846 / 180;
  return {50 * std::tan(b / 2), -50 / std::sin(b)};
}

inline vespad::Model tee_model(const Tee& t, double q_coil, double q_cap, double own_shunt_q = 0) {
  vespad::Model m =
      pages_test::network_model({{true, t.arm}, {false, t.shunt}, {true, t.arm}}, {{1, 50, 0}}, 50);
  m.q_inductor = q_coil;
  m.q_capacitor = q_cap;
  m.elements[1].q = own_shunt_q;
  return m;
}

// The reference: each part's loss resistance |X|/Q, the network walked
// forward from the load.
inline test::RefFlow reference(const Tee& t, double q_coil, double q_cap, double q_shunt) {
  auto r = [](double x, double q) { return q > 0 ? std::fabs(x) / q : 0.0; };
  double q_arm = t.arm > 0 ? q_coil : q_cap;
  std::vector<test::RefPart> parts = {{true, t.arm, r(t.arm, q_arm)},
                                      {false, t.shunt, r(t.shunt, q_shunt)},
                                      {true, t.arm, r(t.arm, q_arm)}};
  return test::abcd_flow(parts, 50.0L, 1000);
}

inline long double vswr_of(test::lcplx z, long double z0) {
  long double g = std::abs((z - z0) / (z + z0));
  return (1 + g) / (1 - g);
}

}  // namespace pages_test
