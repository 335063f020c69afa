// Each part of a tank or a branch on the details page's fourth page,
// against the network worked by hand in SI units: the input current from
// the power, the node voltage, and each part's share of it.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "model/two_part.h"
#include "pages/details_page.h"
#include "pages/stress.h"

namespace {

using namespace vespad;
using cx = std::complex<long double>;
constexpr long double kPi = std::numbers::pi_v<long double>;

cx coil(long double l_uh, long double q, long double f) {
  long double x = 2 * kPi * f * 1e6L * l_uh * 1e-6L;
  return {q > 0 ? x / q : 0.0L, x};
}
cx capacitor(long double c_pf, long double f) {
  return {0, -1 / (2 * kPi * f * 1e6L * c_pf * 1e-12L)};
}

void expect_part(const PartStress& got, cx current, cx z, const char* what) {
  SCOPED_TRACE(what);
  long double i = std::abs(current);
  EXPECT_NEAR(got.i_rms, static_cast<double>(i), 1e-9 * static_cast<double>(i));
  long double v = std::sqrt(2.0L) * i * std::fabs(z.imag());
  EXPECT_NEAR(got.v_peak, static_cast<double>(v), 1e-9 * static_cast<double>(v));
  long double loss = i * i * z.real();
  EXPECT_NEAR(got.loss_w, static_cast<double>(loss), 1e-9 * static_cast<double>(loss) + 1e-12);
}

ElementValue two_part(ElementType type, TwoPart two, double f) {
  ElementValue e{type, 0, f};
  e.two = two;
  e.react = walked_lossless_impedance(two, f).imag();
  return e;
}

TEST(TwoPartStress, TheWorkedTrapAtOneKilowatt) {
  // 50 ohms, the tank of a Q-200 coil in series and the capacitor that
  // cancels it at 1 MHz: the input current through the tank, whose voltage
  // drives each part.
  const long double c_tank = 1 / std::pow(2 * kPi * 1.12e6L, 2) / 20e-6L * 1e12L;
  Model m;
  m.z0 = 50;
  m.loads[0] = {1.0, 50, 0};
  m.elem_count = 2;
  m.elements[0] = two_part(ser, {ElementForm::tank, 20, static_cast<double>(c_tank), 200, 0}, 1);
  const cx zl = coil(20, 200, 1), zc = capacitor(c_tank, 1);
  const cx tank = zl * zc / (zl + zc);
  m.elements[1] = {ser, static_cast<double>(-tank.imag()), 1.0};
  EXPECT_EQ(details_pages(m), 4);
  auto stress = two_part_stress(m);
  ASSERT_EQ(stress[1].size(), 1U);
  EXPECT_TRUE(stress[2].empty() && stress[3].empty());
  const cx z_in = 50.0L + tank + cx(0, -tank.imag());
  const long double i_in = std::sqrt(1000 / z_in.real());
  const cx v_tank = i_in * tank;
  expect_part(stress[1][0].coil, v_tank / zl, zl, "coil");
  expect_part(stress[1][0].capacitor, v_tank / zc, zc, "capacitor");
  EXPECT_NEAR(stress[1][0].coil.loss_w / 1000, static_cast<double>(1 - 50 / (50 + tank.real())),
              1e-9);
}

TEST(TwoPartStress, ALossyTanksPeakVoltageIsTheOneAcrossIt) {
  // The worked trap with a Q-200 coil: the voltage across the tank is
  // |I Z|, not |I| times its reactance alone; the point's figures, the
  // rating and its "to order" figure all give it, and the classic element
  // beside it keeps √2 |I| |X|.
  const long double c_tank = 1 / std::pow(2 * kPi * 1.12e6L, 2) / 20e-6L * 1e12L;
  Model m;
  m.z0 = 50;
  m.power_kw = 1;
  m.modulation_peak_pct = 125;
  m.margin_voltage_pct = 40;
  m.loads[0] = {1.0, 50, 0};
  m.elem_count = 2;
  m.elements[0] = two_part(ser, {ElementForm::tank, 20, static_cast<double>(c_tank), 200, 0}, 1);
  const cx zl = coil(20, 200, 1), zc = capacitor(c_tank, 1);
  const cx tank = zl * zc / (zl + zc);
  const long double x_series = -619.62;
  m.elements[1] = {ser, static_cast<double>(x_series), 1.0};
  const cx z_in = 50.0L + tank + cx(0, x_series);
  const long double i_in = std::sqrt(1000 / z_in.real());
  const long double v_tank = std::sqrt(2.0L) * i_in * std::abs(tank);
  const long double v_cap = std::sqrt(2.0L) * i_in * std::fabs(x_series);
  ASSERT_GT(v_tank - std::sqrt(2.0L) * i_in * std::fabs(tank.imag()), 0.5L);  // the fault shows
  NetworkDetails d = compute_details(m, true);
  ASSERT_EQ(d.points[1].elements.size(), 2U);
  ASSERT_EQ(d.ratings.size(), 2U);
  const long double want[] = {v_tank, v_cap};
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "tank" : "classic capacitor");
    const auto v = static_cast<double>(want[k]);
    EXPECT_NEAR(d.points[1].elements[k].v_peak, v, 1e-9 * v);
    EXPECT_NEAR(d.max_v_peak[k + 1], v, 1e-9 * v);
    EXPECT_NEAR(d.ratings[k].v_peak, v, 1e-9 * v);
    EXPECT_NEAR(d.ratings[k].v_rating, v * 2.25 * 1.4, 1e-9 * v);
  }
  // The parts' own page gives the tank's voltage to each part.
  auto parts = two_part_stress(m);
  ASSERT_EQ(parts[1].size(), 1U);
  EXPECT_NEAR(parts[1][0].capacitor.v_peak, static_cast<double>(v_tank), 1e-9 * 3429);
}

TEST(TwoPartStress, ABranchAcrossTheLoadWithTheNetworksQ) {
  // A branch across 30 ohms at two load points, then a series coil; the
  // network's Q 300 for coils and 2000 for capacitors, at 5 kW.
  Model m;
  m.z0 = 50;
  m.power_kw = 5;
  m.q_inductor = 300;
  m.q_capacitor = 2000;
  m.follow_frequency = true;
  m.loads[0] = {1.0, 30, 0};
  m.loads[2] = {1.2, 30, 10};
  m.elem_count = 2;
  m.elements[0] = two_part(par, {ElementForm::branch, 8, 2000, 0, 0}, 1);
  m.elements[1] = {ser, 40, 1.0};
  auto stress = two_part_stress(m);
  for (int p : {1, 3}) {
    SCOPED_TRACE("point " + std::to_string(p));
    const LoadValue& l = m.loads[static_cast<std::size_t>(p - 1)];
    const long double f = l.freq;
    ASSERT_EQ(stress[static_cast<std::size_t>(p)].size(), 1U);
    const cx zl = coil(8, 300, f);
    const cx zc = capacitor(2000, f) + cx(std::fabs(capacitor(2000, f).imag()) / 2000, 0);
    const cx zb = zl + zc, load(l.r, l.x);
    const cx node = load * zb / (load + zb);
    const cx x_series = coil(40 / (2 * kPi * 1e6L) * 1e6L, 300, f);  // 40 ohms at 1 MHz
    const cx z_in = node + x_series;
    const long double i_in = std::sqrt(5000 / z_in.real());
    const cx i_branch = i_in * node / zb;
    expect_part(stress[static_cast<std::size_t>(p)][0].coil, i_branch, zl, "coil");
    expect_part(stress[static_cast<std::size_t>(p)][0].capacitor, i_branch, zc, "capacitor");
  }
  Model plain = m;
  plain.elements[0] = {par, -50, 1.0};
  EXPECT_EQ(details_pages(plain), kDetailsPages);
  EXPECT_TRUE(two_part_stress(plain)[1].empty());
}

}  // namespace
