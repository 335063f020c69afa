// The stress figures of the open network by a walk of their own, in
// quadruple precision: the details page's tests and the CSV's check the
// program against it.
#pragma once

#include <cmath>
#include <vector>

#include "model/model.h"

namespace pages_test {

// The reference works the other way: from 1 V across the load towards the
// input (series: V grows by jX I; parallel: I grows by V / jX), then scales
// every figure by the one factor that makes the input take the power. Those
// sums lose digits where reactances nearly cancel (a random network can
// resonate hard), so it works in quadruple precision.
struct Quad {
  __float128 re = 0, im = 0;
  Quad operator+(Quad o) const { return {re + o.re, im + o.im}; }
  Quad operator*(Quad o) const { return {re * o.re - im * o.im, re * o.im + im * o.re}; }
  Quad operator/(Quad o) const {
    __float128 n = o.re * o.re + o.im * o.im;
    return {(re * o.re + im * o.im) / n, (im * o.re - re * o.im) / n};
  }
  long double abs() const { return std::sqrt(static_cast<long double>(re * re + im * im)); }
};

// Quadruple-precision square root: Newton's steps from the double's.
inline __float128 quad_sqrt(__float128 a) {
  if (a <= 0) return 0;
  __float128 y = std::sqrt(static_cast<double>(a));
  for (int k = 0; k < 3; ++k) y = (y + a / y) / 2;
  return y;
}

// The reflection figures by their textbook forms, |Γ| = |Z - Z0| / |Z + Z0|,
// VSWR = (1 + |Γ|) / (1 - |Γ|), mismatch loss -10 log10(1 - |Γ|²), in
// quadruple precision: 1 - |Γ| of 1e-15 keeps 19 digits there.
struct QuadMismatch {
  long double gamma, vswr, mismatch_db;
};
inline QuadMismatch quad_mismatch(Quad z, __float128 z0) {
  __float128 num = (z.re - z0) * (z.re - z0) + z.im * z.im;
  __float128 den = (z.re + z0) * (z.re + z0) + z.im * z.im;
  __float128 m = quad_sqrt(num / den);
  QuadMismatch out;
  out.gamma = static_cast<long double>(m);
  out.vswr = static_cast<long double>((1 + m) / (1 - m));
  out.mismatch_db = -10 * std::log10(static_cast<long double>(1 - num / den));
  return out;
}

struct Reference {
  std::vector<double> i_rms, v_peak;
  Quad z_in;                                 // ohms
  long double current_phase, voltage_phase;  // degrees
};

inline long double degrees_of(Quad ratio) {
  return std::atan2(static_cast<long double>(ratio.im), static_cast<long double>(ratio.re)) * 180 /
         3.14159265358979323846264338327950288L;
}
inline Reference reference_stress(const vespad::Model& m, int p) {
  const vespad::LoadValue& load = m.loads[static_cast<std::size_t>(p - 1)];
  Quad v{1, 0};
  Quad i = v / Quad{load.r, load.x};
  std::vector<long double> i_rms, v_peak;
  for (std::size_t k = 0; k < static_cast<std::size_t>(m.elem_count); ++k) {
    const vespad::ElementValue& e = m.elements[k];
    __float128 react = e.react;
    if (m.follow_frequency)
      react = react > 0 ? react * load.freq / e.freq : react * e.freq / load.freq;
    Quad jx{0, react};
    if (e.type == vespad::ser) {
      i_rms.push_back(i.abs());
      v_peak.push_back((i * jx).abs());
      v = v + i * jx;
    } else {
      i_rms.push_back((v / jx).abs());
      v_peak.push_back(v.abs());
      i = i + v / jx;
    }
  }
  // The real power Re(V conj I) at the input.
  long double taken = static_cast<long double>(v.re * i.re + v.im * i.im);
  long double scale = std::sqrt(m.power_kw * 1000 / taken);
  Reference out;
  out.z_in = v / i;
  // The load carries 1 V and 1 / Z_load A.
  Quad i_load = Quad{1, 0} / Quad{load.r, load.x};
  out.current_phase = degrees_of(i_load / i);
  out.voltage_phase = degrees_of(Quad{1, 0} / v);
  for (long double a : i_rms) out.i_rms.push_back(static_cast<double>(a * scale));
  for (long double u : v_peak)
    out.v_peak.push_back(static_cast<double>(u * scale * std::sqrt(2.0L)));
  return out;
}

}  // namespace pages_test
