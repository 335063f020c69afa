#include "pages/stress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/network.h"
#include "pages/fixture.h"

namespace {

using pages_test::Element;
using pages_test::Load;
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
    pages_test::set_network(row.elements, {row.load}, 50);
    vespad::NetworkDetails d = vespad::compute_details();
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

struct Reference {
  std::vector<double> i_rms, v_peak;
};
Reference reference_stress(int p) {
  Quad v{1, 0};
  Quad i = v / Quad{vespad::r[p], vespad::x[p]};
  std::vector<long double> i_rms, v_peak;
  for (int j = 1; j <= vespad::elem_no; ++j) {
    __float128 react = vespad::elem_react[j];
    if (vespad::follow_frequency)
      react = react > 0 ? react * vespad::freq[p] / vespad::elem_freq[j]
                        : react * vespad::elem_freq[j] / vespad::freq[p];
    Quad jx{0, react};
    if (vespad::elem_type[j] == vespad::ser) {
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
  long double scale = std::sqrt(vespad::power_kw * 1000 / taken);
  Reference out;
  for (long double a : i_rms) out.i_rms.push_back(static_cast<double>(a * scale));
  for (long double u : v_peak)
    out.v_peak.push_back(static_cast<double>(u * scale * std::sqrt(2.0L)));
  return out;
}

TEST(Stress, RandomNetworksAgreeWithTheReference) {
  std::mt19937 rng(1000);
  for (int n = 0; n < 400; ++n) {
    pages_test::set_random_network(rng, n % 2 == 1);
    vespad::NetworkDetails d = vespad::compute_details();
    std::array<double, vespad::kMaxElements + 1> max_i{}, max_v{};
    for (int p = 1; p <= vespad::kLoadPoints; ++p) {
      const vespad::PointDetails& pd = d.points[static_cast<std::size_t>(p)];
      ASSERT_EQ(pd.computed, vespad::freq[p] != 0);
      if (!pd.computed) continue;
      SCOPED_TRACE("network " + std::to_string(n) + ", load point " + std::to_string(p));
      Reference ref = reference_stress(p);
      ASSERT_EQ(pd.elements.size(), ref.i_rms.size());
      for (std::size_t k = 0; k < ref.i_rms.size(); ++k) {
        EXPECT_NEAR(pd.elements[k].i_rms, ref.i_rms[k], 1e-8 * ref.i_rms[k]) << "element " << k + 1;
        EXPECT_NEAR(pd.elements[k].v_peak, ref.v_peak[k], 1e-8 * ref.v_peak[k])
            << "element " << k + 1;
        max_i[k + 1] = std::fmax(max_i[k + 1], ref.i_rms[k]);
        max_v[k + 1] = std::fmax(max_v[k + 1], ref.v_peak[k]);
      }
      // The power balance: lossless, so what goes into the input reaches the load.
      double watts = vespad::power_kw * 1000;
      EXPECT_NEAR(pd.p_in_w, watts, 1e-9 * watts);
      EXPECT_NEAR(pd.p_load_w, pd.p_in_w, 1e-9 * watts);
      EXPECT_NEAR(std::norm(pd.i_load) * vespad::r[p], watts, 1e-9 * watts);
    }
    for (int k = 1; k <= vespad::elem_no; ++k) {
      EXPECT_NEAR(d.max_i_rms[static_cast<std::size_t>(k)], max_i[static_cast<std::size_t>(k)],
                  1e-8 * max_i[static_cast<std::size_t>(k)]);
      EXPECT_NEAR(d.max_v_peak[static_cast<std::size_t>(k)], max_v[static_cast<std::size_t>(k)],
                  1e-8 * max_v[static_cast<std::size_t>(k)]);
    }
  }
}

TEST(Stress, ReflectionFiguresAndTheWorstPoint) {
  // 100 ohms on 50: Γ = 1/3, return loss 20 log10 3 = 9.542 dB, mismatch loss
  // -10 log10(8/9) = 0.5115 dB, VSWR 2. 50 - j50: Γ = -j/(2 - j) = (1 - 2j)/5,
  // |Γ| = 0.4472, angle -63.43 degrees, VSWR 2.618.
  pages_test::set_network({}, {{1, 100, 0}, {2, 50, -50}, {3, 50, 0}}, 50);
  vespad::NetworkDetails d = vespad::compute_details();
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
  pages_test::set_network({{true, 25}}, {{1, 50, 0}}, 0);
  d = vespad::compute_details();
  EXPECT_FALSE(d.points[1].has_z0);
  EXPECT_EQ(d.worst_point, 0);
  EXPECT_NEAR(d.points[1].elements[0].i_rms, 4.4721360, 1e-6);
}

TEST(Stress, PowerScalesCurrentAndVoltageByItsSquareRoot) {
  pages_test::set_network({{true, 40}, {false, -60}}, {{1, 20, -30}}, 50, false, 1);
  vespad::NetworkDetails one = vespad::compute_details();
  vespad::power_kw = 1000;
  vespad::NetworkDetails many = vespad::compute_details();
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
