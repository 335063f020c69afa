#include "pages/stress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <utility>
#include <vector>

#include "design/design.h"
#include "model/calc.h"
#include "model/model.h"
#include "pages/chart_page.h"
#include "pages/details_page.h"
#include "pages/fixture.h"
#include "pages/page_text.h"
#include "pages/stress_reference.h"

namespace {

using pages_test::Element;
using pages_test::Load;
using pages_test::Quad;
using pages_test::quad_mismatch;
using pages_test::QuadMismatch;
using pages_test::Reference;
using pages_test::reference_stress;
using vespad::Complex;

// Hand-checked: 1 kW into 50 + j0 ohms is sqrt(1000 / 50) = 4.472 A RMS and
// 223.6 V RMS, 316.2 V peak. Each network below brings its load to an input
// of exactly 50 + j0.
TEST(Stress, OneKilowattIntoFiftyOhms) {
  struct Row {
    const char* name;
    std::initializer_list<Element> elements;
    Load load;
    double i_rms, v_peak;  // of element 1, where there is one
  } rows[] = {
      // No elements: the load is the input.
      {"bare load", {}, {1, 50, 0}, 0, 0},
      // Y of 40 + j20 is 0.02 - j0.01; a capacitor of -100 ohms adds j0.01.
      // Across it the input's 316.2 V peak; through it 223.6 / 100 A.
      {"parallel at the input", {{false, -100}}, {1, 40, 20}, 2.2360680, 316.22777},
      // The branch current through a series +25 ohms: 4.472 A, and
      // 4.472 * 25 * sqrt(2) = 158.1 V peak across it.
      {"series at the input", {{true, 25}}, {1, 50, -25}, 4.4721360, 158.11388},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vespad::Model m = pages_test::network_model(row.elements, {row.load}, 50);
    vespad::NetworkDetails d = vespad::compute_details(m);
    const vespad::PointDetails& p = d.points[1];
    ASSERT_TRUE(p.computed);
    EXPECT_NEAR(p.nodes.back().real(), 50, 1e-9);
    EXPECT_NEAR(p.nodes.back().imag(), 0, 1e-9);
    EXPECT_NEAR(std::abs(p.i_in), 4.4721360, 1e-6);
    EXPECT_NEAR(std::sqrt(2.0) * std::abs(p.v_in), 316.22777, 1e-4);
    if (row.elements.size() > 0) {
      EXPECT_NEAR(p.elements[0].i_rms, row.i_rms, 1e-6);
      EXPECT_NEAR(p.elements[0].v_peak, row.v_peak, 1e-4);
    }
    EXPECT_NEAR(p.p_load_w, 1000, 1e-9);
    // At the input the mismatch is nil.
    EXPECT_NEAR(std::abs(p.gamma), 0, 1e-12);
    EXPECT_NEAR(p.vswr, 1, 1e-12);
  }
}

TEST(Stress, RandomNetworksAgreeWithTheReference) {
  std::mt19937 rng(1000);
  for (int n = 0; n < 400; ++n) {
    vespad::Model m = pages_test::random_network_model(rng, n % 2 == 1);
    vespad::NetworkDetails d = vespad::compute_details(m);
    std::array<double, vespad::kMaxElements + 1> max_i{}, max_v{};
    for (int p = 1; p <= vespad::kLoadPoints; ++p) {
      const vespad::PointDetails& pd = d.points[static_cast<std::size_t>(p)];
      ASSERT_EQ(pd.computed, pages_test::load_point(m, p).freq != 0);
      if (!pd.computed) continue;
      SCOPED_TRACE("network " + std::to_string(n) + ", load point " + std::to_string(p));
      Reference ref = reference_stress(m, p);
      ASSERT_EQ(pd.elements.size(), ref.i_rms.size());
      for (std::size_t k = 0; k < ref.i_rms.size(); ++k) {
        EXPECT_NEAR(pd.elements[k].i_rms, ref.i_rms[k], 1e-8 * ref.i_rms[k]) << "element " << k + 1;
        EXPECT_NEAR(pd.elements[k].v_peak, ref.v_peak[k], 1e-8 * ref.v_peak[k])
            << "element " << k + 1;
        max_i[k + 1] = std::fmax(max_i[k + 1], ref.i_rms[k]);
        max_v[k + 1] = std::fmax(max_v[k + 1], ref.v_peak[k]);
      }
      // The phases of the load against the input, to 1e-9 degrees (apart
      // from a whole turn).
      EXPECT_NEAR(
          std::remainder(pd.current_phase_deg - static_cast<double>(ref.current_phase), 360), 0,
          1e-9);
      EXPECT_NEAR(
          std::remainder(pd.voltage_phase_deg - static_cast<double>(ref.voltage_phase), 360), 0,
          1e-9);
      QuadMismatch qm = quad_mismatch(ref.z_in, m.z0);
      EXPECT_NEAR(pd.vswr, static_cast<double>(qm.vswr), 1e-9 * static_cast<double>(qm.vswr));
      EXPECT_NEAR(pd.mismatch_loss_db, static_cast<double>(qm.mismatch_db),
                  1e-9 * (1 + static_cast<double>(qm.mismatch_db)));
      // The power balance: lossless, so what goes into the input reaches the load.
      double watts = m.power_kw * 1000;
      EXPECT_NEAR(pd.p_in_w, watts, 1e-9 * watts);
      EXPECT_NEAR(pd.p_load_w, pd.p_in_w, 1e-9 * watts);
      EXPECT_NEAR(std::norm(pd.i_load) * pages_test::load_point(m, p).r, watts, 1e-9 * watts);
    }
    for (int k = 1; k <= m.elem_count; ++k) {
      EXPECT_NEAR(d.max_i_rms[static_cast<std::size_t>(k)], max_i[static_cast<std::size_t>(k)],
                  1e-8 * max_i[static_cast<std::size_t>(k)]);
      EXPECT_NEAR(d.max_v_peak[static_cast<std::size_t>(k)], max_v[static_cast<std::size_t>(k)],
                  1e-8 * max_v[static_cast<std::size_t>(k)]);
    }
  }
}

// The figures against the textbook forms in quadruple precision, from a
// match to |Γ| = 1 - 1e-15 and past it, each in relative terms: the textbook
// forms in doubles lose every digit there (1 - |Γ| is a difference of
// nearly equal numbers), so this is where the two calculations part.
TEST(Mismatch, AgreesWithTheTextbookFormsUpToTheRim) {
  struct Row {
    const char* name;
    double r, x, z0;
  } rows[] = {
      {"matched", 50, 0, 50},
      {"|G| 1e-5, all reactive", 50, -0.001, 50},
      {"VSWR 2", 100, 0, 50},
      {"an ordinary load", 0.924, 8.878, 600},
      {"|G| 1 - 1e-15 (VSWR 2e15)", 25e-15, 0, 50},
      {"|G| 1 - 1e-15, reactive", 1e-15, 50, 50},
      {"VSWR 2.6e17", 600 / 2.59e17, 0, 600},
      {"beyond: |G| 1 - 4e-21", 1e-19, 50, 50},
      {"a high resistance", 5e16, 0, 50},
      {"high Q, far from Z0", 1e-9, 1e6, 50},
      {"almost a short", 1e-12, 1e-9, 75},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vespad::Mismatch m = vespad::mismatch_of(Complex(row.r, row.x), row.z0);
    QuadMismatch q = quad_mismatch(Quad{row.r, row.x}, row.z0);
    auto vswr = static_cast<double>(q.vswr), loss = static_cast<double>(q.mismatch_db);
    EXPECT_NEAR(m.vswr, vswr, 1e-13 * vswr);
    EXPECT_NEAR(m.mismatch_loss_db, loss, 1e-13 * loss + 1e-15);
    EXPECT_NEAR(std::abs(m.gamma), static_cast<double>(q.gamma), 1e-15);
    if (q.gamma > 0) {
      EXPECT_NEAR(m.return_loss_db, static_cast<double>(-20 * std::log10(q.gamma)),
                  1e-12 * (1 + m.return_loss_db));
    }
    // And so every digit the page shows.
    EXPECT_EQ(vespad::fit_number(m.vswr, 8, 2), vespad::fit_number(vswr, 8, 2));
    EXPECT_EQ(vespad::fit_number(m.mismatch_loss_db, 8, 3), vespad::fit_number(loss, 8, 3));
  }
  // No resistance at the input, or an open: everything reflects.
  for (Complex z : {Complex(0, 30), Complex(HUGE_VAL, 0), Complex(-1, 5)}) {
    vespad::Mismatch m = vespad::mismatch_of(z, 50);
    EXPECT_TRUE(std::isinf(m.vswr)) << z;
    EXPECT_TRUE(std::isinf(m.mismatch_loss_db)) << z;
  }
}

// The phases of the load's current and voltage against the input's, by a
// walk from the load (1 A through it; series: V grows by jX I; parallel: I
// grows by V / jX) and by hand. For a tower behind a pi the current phase
// is the classic phase shift minus the load's angle (22 - j35 is at -57.85
// degrees): the tower current lags the input's by 32.15 degrees, not 90,
// while the voltage phase is the classic one. Behind a tee it is the other
// way round.
TEST(Phases, LoadAgainstInputByAWalkFromTheLoad) {
  using LComplex = std::complex<long double>;
  auto walk = [](const vespad::Model& m, int p) {
    LComplex i_load(1, 0), v_load(pages_test::load_point(m, p).r, pages_test::load_point(m, p).x);
    LComplex v = v_load, i = i_load;
    for (int j = 1; j <= m.elem_count; ++j) {
      LComplex jx(0, pages_test::element(m, j).react);
      if (pages_test::element(m, j).type == vespad::ser)
        v += jx * i;
      else
        i += v / jx;
    }
    constexpr long double kDeg = 180 / 3.14159265358979323846264338327950288L;
    return std::pair{std::arg(i_load / i) * kDeg, std::arg(v_load / v) * kDeg};
  };
  auto designed = [](vespad::design::Result r) {
    EXPECT_EQ(r.networks.size(), 1U) << r.why_not;
    std::vector<Element> out;
    for (const vespad::design::Part& part : r.networks.at(0))
      out.push_back({part.type == vespad::ser, part.react});
    return out;
  };
  struct Row {
    const char* name;
    std::vector<Element> elements;
    Load load;
    double current, voltage;  // degrees, by hand
  } rows[] = {
      // 50 + j10, series 40, parallel -100: the input is 100 ohms; the load
      // current is 100 / (50 + j50) = 1 - j of the input's, the load voltage
      // (1 - j)(50 + j10) / 100 of the input's.
      {"series, parallel", {{true, 40}, {false, -100}}, {1, 50, 10}, -45, -33.690068},
      {"pi at -90 degrees",
       designed(vespad::design::design_pi(22, -35, 50, -90)),
       {1, 22, -35},
       -32.152296,
       -90},
      {"tee at -90 degrees",
       designed(vespad::design::design_tee(22, -35, 50, -90)),
       {1, 22, -35},
       -90,
       -147.847704},
      {"pi at +60 degrees",
       designed(vespad::design::design_pi(22, -35, 50, 60)),
       {1, 22, -35},
       117.847704,
       60},
      {"no elements", {}, {1, 22, -35}, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vespad::Model s;
    for (const Element& e : row.elements)
      s.elements[static_cast<std::size_t>(s.elem_count++)] = {e.series ? vespad::ser : vespad::par,
                                                              e.react, 1};
    s.loads[0] = {row.load.freq, row.load.r, row.load.x};
    s.z0 = 50;
    vespad::PointDetails d = vespad::compute_details(s).points[1];
    auto [current, voltage] = walk(s, 1);
    EXPECT_NEAR(d.current_phase_deg, static_cast<double>(current), 1e-9);
    EXPECT_NEAR(d.voltage_phase_deg, static_cast<double>(voltage), 1e-9);
    EXPECT_NEAR(d.current_phase_deg, row.current, 1e-5);
    EXPECT_NEAR(d.voltage_phase_deg, row.voltage, 1e-5);
  }
}

TEST(Stress, ReflectionFiguresAndTheWorstPoint) {
  // 100 ohms on 50: Γ = 1/3, return loss 20 log10 3 = 9.542 dB, mismatch loss
  // -10 log10(8/9) = 0.5115 dB, VSWR 2. 50 - j50: Γ = -j/(2 - j) = (1 - 2j)/5,
  // |Γ| = 0.4472, angle -63.43 degrees, VSWR 2.618.
  vespad::Model m = pages_test::network_model({}, {{1, 100, 0}, {2, 50, -50}, {3, 50, 0}}, 50);
  vespad::NetworkDetails d = vespad::compute_details(m);
  const vespad::PointDetails& a = d.points[1];
  EXPECT_NEAR(std::abs(a.gamma), 1.0 / 3, 1e-12);
  EXPECT_NEAR(a.return_loss_db, 9.5424251, 1e-6);
  EXPECT_NEAR(a.mismatch_loss_db, 0.5115250, 1e-6);
  EXPECT_NEAR(a.vswr, 2, 1e-12);
  const vespad::PointDetails& b = d.points[2];
  EXPECT_NEAR(b.gamma.real(), 0.2, 1e-12);
  EXPECT_NEAR(b.gamma.imag(), -0.4, 1e-12);
  EXPECT_NEAR(b.vswr, 2.6180340, 1e-6);
  EXPECT_TRUE(std::isinf(d.points[3].return_loss_db));
  EXPECT_EQ(d.worst_point, 2);
  EXPECT_NEAR(d.worst_vswr, 2.6180340, 1e-6);

  // Without Z0 the stress is still there, the reflection figures are not.
  m = pages_test::network_model({{true, 25}}, {{1, 50, 0}}, 0);
  d = vespad::compute_details(m);
  EXPECT_FALSE(d.points[1].has_z0);
  EXPECT_EQ(d.worst_point, 0);
  EXPECT_NEAR(d.points[1].elements[0].i_rms, 4.4721360, 1e-6);
}

TEST(Stress, PowerScalesCurrentAndVoltageByItsSquareRoot) {
  vespad::Model m =
      pages_test::network_model({{true, 40}, {false, -60}}, {{1, 20, -30}}, 50, false, 1);
  vespad::NetworkDetails one = vespad::compute_details(m);
  m.power_kw = 1000;
  vespad::NetworkDetails many = vespad::compute_details(m);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(many.points[1].elements[k].i_rms,
                one.points[1].elements[k].i_rms * std::sqrt(1000.0),
                1e-9 * many.points[1].elements[k].i_rms);
    EXPECT_NEAR(many.points[1].elements[k].v_peak,
                one.points[1].elements[k].v_peak * std::sqrt(1000.0),
                1e-9 * many.points[1].elements[k].v_peak);
  }
}

}  // namespace
