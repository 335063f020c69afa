// The classic calculation over the one walker keeps every cell of the data
// screen as it was: the calculation as it stood before the walker (its own
// loop over the slots, kept here as the reference) and the calculation of
// today, over many random networks, give the same text in every result cell.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

#include "model/calc.h"
#include "model/cell_format.h"
#include "model/model.h"

namespace {

using namespace vespad;

// ---- The reference: the classic calculation as it stood, line for line.

struct Walked {
  double r_in = 0, x_in = 0, del = 0;
};

double old_reactance_at(const ElementValue& e, double freq_mhz, bool follow_frequency) {
  double react = e.react;
  if (!follow_frequency) return react;
  return react > 0 ? react * (freq_mhz / e.freq) : react * (e.freq / freq_mhz);
}

Walked old_walk_network(const Model& m, double load_r, double load_x, double load_freq) {
  const double to_degrees = 180 / (4 * std::atan(1.0));
  double r_in = load_r;
  double x_in = load_x;
  double del = 0;
  const auto count = static_cast<std::size_t>(m.elem_count);
  for (std::size_t k = 0; k < count; ++k) {
    const ElementValue& e = m.elements[k];
    ElementType type = e.type;
    if (type == none) continue;
    double reactance = old_reactance_at(e, load_freq, m.follow_frequency);
    double conductance = std::fabs(1 / reactance);
    ElementType next = k + 1 < count ? m.elements[k + 1].type : none;
    if (type == ser) {
      x_in = x_in + reactance;
      if (next != ser) del = del - std::atan2(x_in, r_in) * to_degrees;
    } else if (type == par) {
      double z_par = r_in * r_in + x_in * x_in;
      r_in = r_in / z_par;
      if (reactance > 0)
        x_in = (-x_in) / z_par - conductance;
      else if (reactance < 0)
        x_in = conductance - x_in / z_par;
      double w_par = r_in * r_in + x_in * x_in;
      r_in = r_in / w_par;
      x_in = (-x_in) / w_par;
      if (next != par) del = del + std::atan2(x_in, r_in) * to_degrees;
    }
  }
  return {r_in, x_in, del};
}

double old_classic_swr(double r_in, double x_in, double z0) {
  const double tiny = 0.00001;
  const double ri = (r_in + tiny) / z0;
  const double k1 = ri - 1;
  const double xi = (x_in + tiny) / z0;
  const double k2 = ri + 1;
  const double k3 = k1 * k2 + xi * xi;
  double k4 = k2 * xi - k1 * xi;
  k4 = std::sqrt(k3 * k3 + k4 * k4) / (k2 * k2 + xi * xi);
  return std::fabs((1 + k4) / (1 - k4));
}

std::array<PointResult, 4> old_calc_results(const Model& m) {
  std::array<PointResult, 4> out{};
  for (std::size_t p = 1; p <= kLoadPoints; ++p) {
    const LoadValue& load = m.loads[p - 1];
    if (load.freq == 0) continue;
    const Walked walked = old_walk_network(m, load.r, load.x, load.freq);
    PointResult& res = out[p];
    res.computed = true;
    res.r_in = walked.r_in;
    res.x_in = walked.x_in;
    res.del = walked.del;
    if (m.z0 != 0) {
      res.has_swr = true;
      res.swr = old_classic_swr(walked.r_in, walked.x_in, m.z0);
    }
  }
  return out;
}

// ---- The cells: what the data screen shows of a result.

std::string cells(const PointResult& r) {
  if (!r.computed) return "empty";
  std::string t = cell_text(CellKind::input_r, r.r_in) + "|" +
                  cell_text(CellKind::input_x, r.x_in) + "|" + cell_text(CellKind::phase, r.del);
  if (r.has_swr) t += "|" + cell_text(CellKind::vswr, r.swr);
  return t;
}

// Random networks of every shape the tables hold: up to six slots of
// series, parallel or empty elements; reactances from 0.01 ohm to the
// largest double (either sign), or the partner of the one before that
// nearly cancels it; loads within their limits, some matched to Z0 and some
// the smallest R; Z0 unset or set; the reactances as entered or following
// the frequency.
Model random_model(std::mt19937& gen) {
  std::uniform_int_distribution<int> slots(0, kMaxElements), type(0, 5), coin(0, 1), pick(0, 9);
  std::uniform_real_distribution<double> decade(-2, 4), wide(-2, 308), unit(0, 1), near(0.99, 1.01);
  Model m;
  m.follow_frequency = coin(gen) == 1;
  m.elem_count = slots(gen);
  for (int k = 0; k < m.elem_count; ++k) {
    ElementValue& e = m.elements[static_cast<std::size_t>(k)];
    int t = type(gen);
    e.type = t < 3 ? ser : t < 5 ? par : none;
    int shape = pick(gen);
    double x = std::pow(10.0, shape == 0 ? wide(gen) : decade(gen));
    if (shape == 1 && k > 0)
      x = std::fabs(m.elements[static_cast<std::size_t>(k - 1)].react) * near(gen);
    e.react = coin(gen) ? x : -x;
    e.freq = 0.5 + 499.5 * unit(gen) * unit(gen);
  }
  m.z0 = coin(gen) ? 0.0 : 1 + 999 * unit(gen);
  for (LoadValue& load : m.loads) {
    if (pick(gen) == 0) continue;  // an empty load point
    load.freq = 0.5 + 499.5 * unit(gen) * unit(gen);
    int shape = pick(gen);
    load.r = shape == 0 ? 0.01 : shape == 1 && m.z0 > 0 ? m.z0 : std::pow(10.0, decade(gen));
    load.r = std::fmin(load.r, 10000.0);
    load.x =
        shape <= 1 ? 0.0 : (coin(gen) ? 1 : -1) * std::fmin(10000.0, std::pow(10.0, decade(gen)));
  }
  return m;
}

TEST(ClassicCells, EveryCellAsBeforeOverRandomNetworks) {
  std::mt19937 gen(20270105);
  int differing = 0;
  for (int round = 0; round < 20000; ++round) {
    const Model m = random_model(gen);
    const std::array<PointResult, 4> want = old_calc_results(m), got = calc_results(m);
    for (std::size_t p = 1; p <= kLoadPoints; ++p) {
      if (cells(got[p]) == cells(want[p])) continue;
      ++differing;
      ADD_FAILURE() << "network " << round << ", load point " << p << ": " << cells(got[p])
                    << " instead of " << cells(want[p]);
    }
    if (differing > 10) break;
  }
}

// Where the classic arithmetic has no figure, the cells still show none: a
// running impedance of exactly 0 or beyond a double before a parallel
// element (|z|² is 0 or infinite), and reactances that overflow in a run.
TEST(ClassicCells, TheClassicOverflowsStayOverflows) {
  struct Row {
    const char* name;
    std::array<ElementValue, 3> elements;
    int count;
    LoadValue load;
  } rows[] = {
      {"a short before a parallel element", {{{par, 50, 1}}}, 1, {1, 0, 0}},
      {"two series reactances past the largest double, then parallel",
       {{{ser, 1e308, 1}, {ser, 1e308, 1}, {par, 50, 1}}},
       3,
       {1, 50, 0}},
      {"|z|² beyond a double before a parallel element",
       {{{ser, 1e200, 1}, {par, -50, 1}}},
       2,
       {1, 50, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Model m;
    m.elem_count = row.count;
    for (int k = 0; k < row.count; ++k)
      m.elements[static_cast<std::size_t>(k)] = row.elements[static_cast<std::size_t>(k)];
    m.loads[0] = row.load;
    m.z0 = 50;
    EXPECT_EQ(cells(calc_results(m)[1]), cells(old_calc_results(m)[1]));
  }
}

}  // namespace

namespace {

// A tank (coil and capacitor in parallel) while the reactances follow the
// frequency is its two parts at every load point, lossless as the classic
// calculation is, whatever Q its parts have: the same figures as a plain
// element of the tank's reactance there, 1 / (1/(2πfL) - 2πfC), worked by
// hand.
TEST(ClassicCells, ATankFollowsTheFrequencyAsItsTwoParts) {
  const double l_uh = 10, c_pf = 1000, pi = 3.14159265358979323846;
  for (double q : {0.0, 150.0}) {
    SCOPED_TRACE("Q " + std::to_string(q));
    Model m;
    m.follow_frequency = true;
    m.elem_count = 2;
    m.elements[0] = {ser, -300, 1.0};
    m.elements[1] = {par, 0, 1.0};
    m.elements[1].two = {ElementForm::tank, l_uh, c_pf, q, q};
    m.z0 = 50;
    m.loads = {{{1.2, 30, 20}, {1.5, 30, 20}, {0.9, 30, 20}}};
    // Its reactance at 1 MHz as entered (what the table keeps).
    double w1 = 2 * pi * 1e6;
    m.elements[1].react = 1 / (1 / (w1 * l_uh * 1e-6) - w1 * c_pf * 1e-12);
    const std::array<PointResult, 4> got = calc_results(m);
    for (std::size_t p = 1; p <= kLoadPoints; ++p) {
      const double f = m.loads[p - 1].freq, w = 2 * pi * f * 1e6;
      Model plain = m;
      plain.follow_frequency = false;
      plain.elements[0].react = -300 / f;  // the capacitor at f
      plain.elements[1] = {par, 1 / (1 / (w * l_uh * 1e-6) - w * c_pf * 1e-12), f};
      EXPECT_EQ(cells(got[p]), cells(old_calc_results(plain)[p])) << "load point " << p;
    }
  }
}

}  // namespace
