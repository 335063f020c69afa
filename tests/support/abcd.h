// An independent reference for the ladder's figures: the network as a chain
// of ABCD (transmission) matrices in long double, walked forward from a load
// current of 1 A and scaled to the power at the end. It shares no code with
// the program's walk, which goes backward by ratios of node impedances.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace test {

using lcplx = std::complex<long double>;

struct RefPart {
  bool series;
  long double x;      // ohms at the frequency of the walk
  long double r = 0;  // series loss resistance
};

struct RefFlow {
  lcplx z_in, v_in, i_in, v_load, i_load;
  std::vector<lcplx> part_current;  // load side first
  std::vector<long double> part_loss_w;
  long double p_in = 0, p_load = 0;
};

inline RefFlow abcd_flow(const std::vector<RefPart>& parts, lcplx z_load, long double power_w) {
  // State (V, I) at a node, I flowing toward the load.
  lcplx v = z_load, i = 1;
  RefFlow out;
  std::vector<lcplx> currents;
  for (const RefPart& p : parts) {
    lcplx z(p.r, p.x);
    if (p.series) {  // [1 Z; 0 1]
      currents.push_back(i);
      v = v + z * i;
    } else {  // [1 0; 1/Z 1]
      currents.push_back(v / z);
      i = i + v / z;
    }
  }
  // Scale so that Re(V I*) at the input is the power.
  long double p_unit = (v * std::conj(i)).real();
  long double s = std::sqrt(power_w / p_unit);
  // The input current as the phase reference: turn everything by -arg(i).
  lcplx turn = std::polar(1.0L, -std::arg(i)) * s;
  out.z_in = v / i;
  out.v_in = v * turn;
  out.i_in = i * turn;
  out.v_load = z_load * turn;
  out.i_load = turn;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    lcplx c = currents[k] * turn;
    out.part_current.push_back(c);
    out.part_loss_w.push_back(std::norm(c) * parts[k].r);
  }
  out.p_in = (out.v_in * std::conj(out.i_in)).real();
  out.p_load = (out.v_load * std::conj(out.i_load)).real();
  return out;
}

}  // namespace test
