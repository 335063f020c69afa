#include "model/two_part.h"

#include <algorithm>
#include <cmath>

#include "model/mismatch.h"

namespace vespad {
namespace {

constexpr double kTwoPi = 2 * kPi;

Complex with_loss(double x, double q) {
  return {q > 0 ? std::fabs(x) / q : 0.0, x};
}

bool finite(Complex z) {
  return std::isfinite(z.real()) && std::isfinite(z.imag());
}

// Two impedances in parallel, as an arm: open when they resonate exactly
// (their sum 0), either one when the other is open.
ArmImpedance in_parallel(ArmImpedance a, ArmImpedance b) {
  if (a.open) return b;
  if (b.open) return a;
  if (a.is_short() || b.is_short()) return {};
  Complex sum = a.z + b.z;
  if (sum == Complex(0, 0)) return {{}, true};
  Complex z = a.z * b.z / sum;
  if (!finite(z)) return {{}, true};
  return {z};
}

ArmImpedance in_series(ArmImpedance a, ArmImpedance b) {
  if (a.open || b.open) return {{}, true};
  Complex z = a.z + b.z;
  if (!finite(z)) return {{}, true};
  return {z};
}

}  // namespace

double coil_reactance(double l_uh, double f_mhz) {
  return kTwoPi * f_mhz * l_uh;
}

double capacitor_reactance(double c_pf, double f_mhz) {
  return -1e6 / (kTwoPi * f_mhz * c_pf);
}

double resonance_mhz(double l_uh, double c_pf) {
  return 1e3 / (kTwoPi * std::sqrt(l_uh * c_pf));
}

double resonant_capacitance_pf(double l_uh, double f_mhz) {
  double w = kTwoPi * f_mhz;
  return 1e6 / (w * w * l_uh);
}

double resonant_inductance_uh(double c_pf, double f_mhz) {
  double w = kTwoPi * f_mhz;
  return 1e6 / (w * w * c_pf);
}

double inductance_of(double x, double f_mhz) {
  return x / (kTwoPi * f_mhz);
}

double capacitance_of(double x, double f_mhz) {
  return -1e6 / (kTwoPi * f_mhz * x);
}

bool at_resonance(const TwoPart& e, double f_mhz) {
  double xl = coil_reactance(e.l_uh, f_mhz);
  double xc = capacitor_reactance(e.c_pf, f_mhz);
  return std::fabs(xl + xc) <= 1e-12 * xl;
}

Complex coil_impedance(const TwoPart& e, double f_mhz) {
  return with_loss(coil_reactance(e.l_uh, f_mhz), e.q_l);
}

Complex capacitor_impedance(const TwoPart& e, double f_mhz) {
  return with_loss(capacitor_reactance(e.c_pf, f_mhz), e.q_c);
}

ArmImpedance impedance_of(const TwoPart& e, double f_mhz) {
  bool lossless = !(e.q_l > 0) && !(e.q_c > 0);
  if (lossless && at_resonance(e, f_mhz)) {
    if (e.form == ElementForm::tank) return {{}, true};
    return {};
  }
  ArmImpedance l{coil_impedance(e, f_mhz)}, c{capacitor_impedance(e, f_mhz)};
  return e.form == ElementForm::tank ? in_parallel(l, c) : in_series(l, c);
}

Complex walked_impedance(const TwoPart& e, double f_mhz) {
  constexpr double kOpen = 1e18, kShort = 1e-18;
  ArmImpedance z = impedance_of(e, f_mhz);
  if (z.open) return {0, kOpen};
  if (z.is_short()) return {0, kShort};
  return z.z;
}

Complex walked_lossless_impedance(const TwoPart& e, double f_mhz) {
  TwoPart ideal = e;
  ideal.q_l = ideal.q_c = 0;
  return walked_impedance(ideal, f_mhz);
}

ArmImpedance lossless_impedance_of(const TwoPart& e, double f_mhz) {
  TwoPart ideal = e;
  ideal.q_l = ideal.q_c = 0;
  return impedance_of(ideal, f_mhz);
}

PartsFlow parts_flow(const TwoPart& e, double f_mhz, Complex i_arm, Complex v_arm) {
  PartsFlow out;
  Complex zl = coil_impedance(e, f_mhz), zc = capacitor_impedance(e, f_mhz);
  if (e.form == ElementForm::tank) {
    out.v_l = out.v_c = v_arm;
    out.i_l = v_arm / zl;
    out.i_c = v_arm / zc;
  } else {
    out.i_l = out.i_c = i_arm;
    out.v_l = i_arm * zl;
    out.v_c = i_arm * zc;
  }
  out.loss_l_w = std::norm(out.i_l) * zl.real();
  out.loss_c_w = std::norm(out.i_c) * zc.real();
  return out;
}

namespace {

// The one walker's order over arms already worked at their frequency: from
// the input (the last arm first) or from the tower (arm 0 first), each arm
// handed to the visitor as the ladder's walks hand a part, its open or
// short as such.
template <class Visitor>
void walk_arms_from_input(std::span<const Arm> arms, Visitor& visitor) {
  for (std::size_t k = arms.size(); k-- > 0;) visit_arm(arms[k].series, arms[k].z, visitor);
}

template <class Visitor>
void walk_arms_from_tower(std::span<const Arm> arms, Visitor& visitor) {
  for (const Arm& arm : arms) visit_arm(arm.series, arm.z, visitor);
}

// The impedance toward the input as each arm is added on the tower's side:
// open where a series open stands with nothing shunting it beyond.
struct TowardTower {
  ArmImpedance z;
  void series(Complex z_arm) { z = in_series({z_arm}, z); }
  void series_open() { z = in_series({{}, true}, z); }
  void shunt(Complex z_arm) { z = in_parallel({z_arm}, z); }
  void shunt_open() { z = in_parallel({{}, true}, z); }
  void shunt_short() { z = in_parallel({}, z); }
};

// The same keeping every node it reaches.
struct NodesTowardTower {
  std::vector<ArmImpedance>& nodes;
  TowardTower walk{nodes.back()};
  void series(Complex z_arm) {
    walk.series(z_arm);
    nodes.push_back(walk.z);
  }
  void series_open() {
    walk.series_open();
    nodes.push_back(walk.z);
  }
  void shunt(Complex z_arm) {
    walk.shunt(z_arm);
    nodes.push_back(walk.z);
  }
  void shunt_open() {
    walk.shunt_open();
    nodes.push_back(walk.z);
  }
  void shunt_short() {
    walk.shunt_short();
    nodes.push_back(walk.z);
  }
};

// The drive carried from the tower to the input, the voltage and the
// current at the node reached. `back[k]` is the impedance at node k
// (before arm k) toward the input.
struct TowardInput {
  const std::vector<ArmImpedance>& back;
  std::vector<ArmFlow>& flows;
  Complex v, i;
  std::size_t k = 0;
  // A series arm passes the current on; the voltage beyond falls in the
  // ratio of the node impedances (no difference of large numbers).
  void series(Complex z_arm) {
    ArmFlow& af = flows[k];
    const ArmImpedance& here = back[k];
    const ArmImpedance& next = back[k + 1];
    af.current = i;
    Complex v_next;
    if (next.open)
      v_next = v;
    else if (!here.open && here.z != Complex(0, 0))
      v_next = v * (next.z / here.z);
    else
      v_next = i * next.z;
    af.voltage = i * z_arm;
    v = v_next;
    ++k;
  }
  // Nothing passes an open: the whole voltage stands across it.
  void series_open() {
    ArmFlow& af = flows[k];
    af.current = i;
    const Complex v_next = 0;
    af.voltage = v - v_next;
    v = v_next;
    ++k;
  }
  // A shunt arm keeps the voltage; the current divides.
  void shunt(Complex z_arm) { divide(v / z_arm); }
  void shunt_open() { divide(0); }
  void shunt_short() { divide(i); }
  void divide(Complex through) {
    ArmFlow& af = flows[k];
    const ArmImpedance& next = back[k + 1];
    af.voltage = v;
    af.current = through;
    if (next.open)
      i = 0;
    else if (next.z == Complex(0, 0))
      i -= af.current;
    else
      i = v / next.z;
    ++k;
  }
};

}  // namespace

ArmImpedance tower_end_impedance(std::span<const Arm> arms, Complex z_input) {
  TowardTower walk{{z_input}};
  walk_arms_from_input(arms, walk);
  return walk.z;
}

TowerDrive drive_from_tower(std::span<const Arm> arms, Complex z_input, Complex e,
                            Complex z_source) {
  // back[k]: the impedance at node k (before arm k) toward the input.
  // Built from the input end, then turned round.
  std::vector<ArmImpedance> back{ArmImpedance{z_input}};
  back.reserve(arms.size() + 1);
  NodesTowardTower nodes{back};
  walk_arms_from_input(arms, nodes);
  std::reverse(back.begin(), back.end());
  TowerDrive out;
  out.z_tower = back[0];
  out.arms.resize(arms.size());
  Complex v = e, i = 0;
  if (!back[0].open) {
    Complex loop = back[0].z + z_source;
    if (loop == Complex(0, 0)) {
      out.unbounded = true;
      return out;
    }
    i = e / loop;
    v = e * (back[0].z / loop);
  }
  out.v_tower = v;
  out.i_tower = i;
  TowardInput walk{back, out.arms, v, i};
  walk_arms_from_tower(arms, walk);
  out.v_input = walk.v;
  out.i_input = walk.i;
  out.p_input_w = (walk.v * std::conj(walk.i)).real();
  return out;
}

Arm arm_at(const Part& e, double f_mhz, Reactances how) {
  if (e.two.form != ElementForm::plain) return {e.series, impedance_of(e.two, f_mhz)};
  return {e.series, {with_loss(reactance_at(e, f_mhz, how), e.q)}};
}

std::vector<Arm> arms_at(std::span<const Part> elements, double f_mhz, Reactances how) {
  std::vector<Arm> out;
  out.reserve(elements.size());
  for (const Part& e : elements) out.push_back(arm_at(e, f_mhz, how));
  return out;
}

TowerDrive drive_from_input(std::span<const Arm> arms, Complex z_load, double power_w) {
  // A ladder walked from its input is the same ladder with its arms in the
  // other order walked from the tower.
  std::vector<Arm> reversed(arms.rbegin(), arms.rend());
  TowerDrive unit = drive_from_tower(reversed, z_load, 1, 0);
  TowerDrive out;
  double p_unit = unit.z_tower.open ? 0.0 : (unit.v_tower * std::conj(unit.i_tower)).real();
  if (unit.unbounded || !(p_unit > 0) || !std::isfinite(p_unit)) {
    out.unbounded = true;
    out.z_tower = unit.z_tower;
    return out;
  }
  double scale = std::sqrt(power_w / p_unit);
  out.z_tower = unit.z_tower;
  out.v_tower = unit.v_tower * scale;
  out.i_tower = unit.i_tower * scale;
  out.v_input = unit.v_input * scale;
  out.i_input = unit.i_input * scale;
  out.p_input_w = unit.p_input_w * scale * scale;
  out.arms.resize(arms.size());
  for (std::size_t k = 0; k < arms.size(); ++k) {
    const ArmFlow& f = unit.arms[arms.size() - 1 - k];
    out.arms[k] = {f.current * scale, f.voltage * scale};
  }
  return out;
}

}  // namespace vespad
