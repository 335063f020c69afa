#include "pages/smith.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "model/calc.h"
#include "model/model.h"
#include "pages/fixture.h"

namespace {

using vespad::Complex;
using Matrix = std::array<Complex, 4>;  // a b / c d

// The reference: each element as its chain (ABCD) matrix, cascaded from the
// load, the impedance seen at a node (A Zl + B) / (C Zl + D); reactances
// scaled to the load point's frequency here, from the tables, by the
// physics of a fixed coil or capacitor.
std::vector<Complex> reference_nodes(const vespad::Model& model, int p) {
  const vespad::LoadValue& load = pages_test::load_point(model, p);
  const Complex zl(load.r, load.x);
  std::vector<Complex> out{zl};
  Matrix m{1, 0, 0, 1};
  for (int j = 1; j <= model.elem_count; ++j) {
    const vespad::ElementValue& element = pages_test::element(model, j);
    double react = element.react;
    if (model.follow_frequency)
      react *= react > 0 ? load.freq / element.freq : element.freq / load.freq;
    Complex jx(0, react);
    Matrix e = element.type == vespad::ser ? Matrix{1, jx, 0, 1} : Matrix{1, 0, 1.0 / jx, 1};
    m = {e[0] * m[0] + e[1] * m[2], e[0] * m[1] + e[1] * m[3], e[2] * m[0] + e[3] * m[2],
         e[2] * m[1] + e[3] * m[3]};
    out.push_back((m[0] * zl + m[1]) / (m[2] * zl + m[3]));
  }
  return out;
}

Complex reference_gamma(Complex z, double z0) {
  return (z - z0) / (z + z0);
}

using pages_test::Element;
using pages_test::Load;

struct Case {
  const char* name;
  std::initializer_list<Element> elements;
  std::initializer_list<Load> loads;
  double z0;
  bool follow;
};

// Networks from the calculation's worked examples and beyond: single and
// alternating elements, runs of one type, reactances that nearly cancel,
// extreme loads, and the frequency-following mode at three frequencies.
const Case kCases[] = {
    {"no elements", {}, {{1, 50, 0}}, 50, false},
    {"series +25", {{true, 25}}, {{1, 50, 0}}, 50, false},
    {"series run", {{true, 10}, {true, 15}}, {{1, 50, 0}}, 50, false},
    {"series +100, parallel -100", {{true, 100}, {false, -100}}, {{1, 50, 0}}, 50, false},
    {"parallel +100, series -40", {{false, 100}, {true, -40}}, {{1, 50, 0}}, 50, false},
    {"parallel run", {{false, 100}, {false, 100}}, {{1, 50, 0}}, 50, false},
    {"L match of 10 ohms", {{true, 30}, {false, -16.667}}, {{1, 10, 0}, {1.1, 10, 0}}, 50, false},
    {"six alternating",
     {{true, 40}, {false, -60}, {true, 25}, {false, 300}, {true, -80}, {false, -45}},
     {{1, 20, -30}, {1.1, 200, 100}, {0.9, 10, 5}},
     50,
     false},
    {"nearly cancelling series", {{true, 1000}, {true, -999.99}}, {{1, 50, 0}}, 75, false},
    {"extreme loads",
     {{false, -10000}, {true, 0.5}, {false, 2}},
     {{1, 0.01, 10000}, {1, 10000, -10000}, {500, 0.01, 0}},
     1000,
     false},
    {"following frequency",
     {{true, 40, 1}, {false, -60, 1}, {true, -25, 2}},
     {{1, 20, -30}, {3.5, 200, 100}, {0.5, 10, 5}},
     50,
     true},
};

constexpr double kTol = 1e-9;

void expect_near(Complex a, Complex b, const std::string& what) {
  EXPECT_NEAR(a.real(), b.real(), kTol) << what;
  EXPECT_NEAR(a.imag(), b.imag(), kTol) << what;
}

// The path's nodes, computed by the page's code, are the reference's
// normalised reflection coefficients, and the input agrees with the
// program's calculation where it applies.
void check_nodes(const vespad::Model& m, const std::string& name) {
  for (int p = 1; p <= vespad::kLoadPoints; ++p) {
    if (pages_test::load_point(m, p).freq == 0) continue;
    SCOPED_TRACE(name + ", load point " + std::to_string(p));
    std::vector<Complex> nodes = vespad::node_impedances(m, p);
    std::vector<Complex> ref = reference_nodes(m, p);
    ASSERT_EQ(nodes.size(), ref.size());
    for (std::size_t k = 0; k < nodes.size(); ++k)
      expect_near(vespad::reflection(nodes[k] / m.z0), reference_gamma(ref[k], m.z0),
                  "node " + std::to_string(k));
    if (!m.follow_frequency) {
      vespad::PointResult res = vespad::calc_results(m)[static_cast<std::size_t>(p)];
      EXPECT_NEAR(nodes.back().real(), res.r_in, 1e-9 * std::abs(nodes.back()) + 1e-12);
      EXPECT_NEAR(nodes.back().imag(), res.x_in, 1e-9 * std::abs(nodes.back()) + 1e-12);
    }
  }
}

TEST(SmithPath, NodesAreTheReferenceReflections) {
  for (const Case& c : kCases) {
    check_nodes(pages_test::network_model(c.elements, c.loads, c.z0, c.follow), c.name);
  }
}

TEST(SmithPath, NodesOfRandomNetworksInBothModes) {
  std::mt19937 rng(14);
  for (int n = 0; n < 300; ++n) {
    check_nodes(pages_test::random_network_model(rng, n % 2 == 1),
                "random network " + std::to_string(n));
  }
}

// Every sample of a series element's arc keeps the resistance where it
// started (the constant-r circle: centre r/(r+1), radius 1/(r+1)); of a
// parallel element's, the conductance (centre -g/(g+1), radius 1/(g+1)).
// The arc runs from one node to the next in steps no longer than asked.
void check_arcs(const vespad::Model& m, const std::string& name) {
  constexpr double kStep = 0.01;
  for (int p = 1; p <= vespad::kLoadPoints; ++p) {
    if (pages_test::load_point(m, p).freq == 0) continue;
    std::vector<Complex> nodes = vespad::node_impedances(m, p);
    std::vector<vespad::SeenElement> elems = vespad::seen_elements(m, p);
    for (std::size_t k = 0; k < elems.size(); ++k) {
      SCOPED_TRACE(name + ", load point " + std::to_string(p) + ", element " +
                   std::to_string(k + 1));
      double z0 = m.z0;
      Complex from = nodes[k] / z0;
      std::vector<Complex> arc =
          vespad::element_arc(from, elems[k].react / z0, elems[k].series, kStep);
      ASSERT_GE(arc.size(), 2u);
      expect_near(arc.front(), vespad::reflection(from), "first sample");
      expect_near(arc.back(), vespad::reflection(nodes[k + 1] / z0), "last sample");
      double kept = elems[k].series ? from.real() : (1.0 / from).real();
      double centre = elems[k].series ? kept / (kept + 1) : -kept / (kept + 1);
      double radius = 1 / (kept + 1);
      for (std::size_t n = 0; n < arc.size(); ++n) {
        ASSERT_NEAR(std::abs(arc[n] - centre), radius, kTol) << "sample " << n;
        if (n > 0) {
          ASSERT_LE(std::abs(arc[n] - arc[n - 1]), kStep * (1 + 1e-6)) << "sample " << n;
        }
      }
    }
  }
}

TEST(SmithPath, ArcsKeepToTheirCircles) {
  for (const Case& c : kCases) {
    check_arcs(pages_test::network_model(c.elements, c.loads, c.z0, c.follow), c.name);
  }
  std::mt19937 rng(41);
  for (int n = 0; n < 200; ++n) {
    check_arcs(pages_test::random_network_model(rng, n % 2 == 1),
               "random network " + std::to_string(n));
  }
}

TEST(SmithPath, WholePathPassesEveryNodeInOrder) {
  vespad::Model m =
      pages_test::network_model({{true, 40}, {false, -60}, {true, 25}}, {{1, 20, -30}}, 50);
  std::vector<Complex> path = vespad::path_reflections(m, 1, 50, 0.01);
  std::vector<Complex> nodes = vespad::node_impedances(m, 1);
  std::size_t at = 0;
  for (const Complex& z : nodes) {
    Complex g = vespad::reflection(z / 50.0);
    while (at < path.size() && std::abs(path[at] - g) > kTol) ++at;
    ASSERT_LT(at, path.size()) << "node Γ " << g << " not on the path after the one before";
  }
  expect_near(path.back(), vespad::reflection(nodes.back() / 50.0), "path's end");
}

TEST(SmithPath, AnOpenCircuitReflectsWhole) {
  EXPECT_EQ(vespad::reflection(Complex(INFINITY, 0)), Complex(1, 0));
  EXPECT_EQ(vespad::reflection(Complex(1e300, NAN)), Complex(1, 0));
}

}  // namespace
