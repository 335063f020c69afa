// The fit on networks beyond the tower of its own tests, against an
// optimiser written here that cannot miss a global optimum of a few
// variables: a full grid over the bounds in ln(X/X0), then a pattern search
// from the best grid points. Every network is evaluated by nodal analysis
// (support/nodal.h), never by the program's walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "fit/linked_nlopt.h"
#include "support/nodal.h"

namespace {

using namespace vespad;
using test::lc;

struct Target {
  double f;
  Complex z;
};

struct Reference {
  std::vector<Part> parts;
  std::vector<bool> fixed;
  std::vector<Target> targets;
  bool as_parts = true;
  double z0 = 50;

  // The worst |Γ| with the free parts at X0 e^u: each network walked from
  // the load with its voltage and current (a series part adds Z I to the
  // voltage, a shunt part V / Z to the current), in long double.
  long double worst(const std::vector<long double>& u) const { return norm(u, 0); }
  // The p-norm of the reflections (power 0: their largest).
  long double norm(const std::vector<long double>& u, long double power) const {
    // In double: this only steers the search; the figures it finds are
    // checked by nodal analysis in long double.
    std::vector<double> gs;
    for (const Target& t : targets) {
      Complex v = t.z, i = 1;
      std::size_t k = 0;
      for (std::size_t j = 0; j < parts.size(); ++j) {
        const Part& p = parts[j];
        lc zl = test::part_z(p, t.f, as_parts);
        Complex z(static_cast<double>(zl.real()), static_cast<double>(zl.imag()));
        if (!fixed[j]) z *= static_cast<double>(std::exp(u[k++]));  // R and X together
        if (p.series)
          v += z * i;
        else
          i += v / z;
      }
      Complex zin = v / i;
      gs.push_back(std::abs((zin - z0) / (zin + z0)));
    }
    double w = *std::max_element(gs.begin(), gs.end());
    if (power == 0 || w == 0) return w;
    double sum = 0;  // scaled by the largest, so that nothing underflows
    for (double g : gs) sum += std::pow(g / w, static_cast<double>(power));
    return w * std::pow(sum, 1 / static_cast<double>(power));
  }
  // The worst |Γ| of `p` by nodal analysis, for the figures the fit gives.
  long double nodal_worst(const std::vector<Part>& p) const {
    long double w = 0;
    for (const Target& t : targets) {
      lc z = test::nodal(p, t.z, t.f, as_parts, 1).z_in;
      w = std::fmax(
          w, std::abs((z - static_cast<long double>(z0)) / (z + static_cast<long double>(z0))));
    }
    return w;
  }

  // The lowest worst VSWR within the bounds, and the parts that give it: a
  // grid of `per_axis` points on each free axis, then a pattern search from
  // each of the four best (along the axes, the diagonals and 32 random
  // directions, fixed seed; the step halved down to 1e-8), first on smooth
  // stand-ins for the worst reflection (its p-norms, p 256 and 4096), which
  // follow a narrow valley where the reflections are equal, then on the
  // worst itself.
  std::vector<Part> optimum(int per_axis) const {
    std::size_t n = static_cast<std::size_t>(std::count(fixed.begin(), fixed.end(), false));
    const long double bound = std::log(20.0L), spacing = 2 * bound / (per_axis - 1);
    std::vector<std::pair<long double, std::vector<long double>>> grid;
    std::vector<int> idx(n, 0);
    for (;;) {
      std::vector<long double> u(n);
      for (std::size_t k = 0; k < n; ++k) u[k] = -bound + spacing * idx[k];
      grid.emplace_back(worst(u), u);
      std::size_t k = 0;
      while (k < n && ++idx[k] == per_axis) idx[k++] = 0;
      if (k == n) break;
    }
    std::sort(grid.begin(), grid.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::vector<long double>> dirs;
    for (std::size_t i = 0; i < n; ++i) {
      for (long double s : {1.0L, -1.0L}) {
        std::vector<long double> d(n, 0);
        d[i] = s;
        dirs.push_back(d);
        for (std::size_t j = i + 1; j < n; ++j)
          for (long double t : {1.0L, -1.0L}) {
            std::vector<long double> e = d;
            e[j] = t;
            dirs.push_back(e);
          }
      }
    }
    std::mt19937 gen(11);
    std::normal_distribution<long double> normal;
    for (int r = 0; r < 32; ++r) {
      std::vector<long double> d(n);
      long double len = 0;
      for (long double& e : d) {
        e = normal(gen);
        len += e * e;
      }
      for (long double& e : d) e /= std::sqrt(len);
      dirs.push_back(d);
    }
    long double best = 2;
    std::vector<long double> best_u;
    for (std::size_t g = 0; g < std::min<std::size_t>(4, grid.size()); ++g) {
      std::vector<long double> u = grid[g].second;
      for (long double power : {256.0L, 4096.0L, 0.0L}) {
        long double w = norm(u, power);
        int passes = 0;
        for (long double step = spacing; step > 1e-8L && ++passes < 4000;) {
          bool moved = false;
          for (const auto& d : dirs) {
            std::vector<long double> v = u;
            for (std::size_t k = 0; k < n; ++k)
              v[k] = std::clamp(v[k] + step * d[k], -bound, bound);
            long double wv = norm(v, power);
            if (wv < w) {
              w = wv;
              u = v;
              moved = true;
            }
          }
          if (!moved) step /= 2;
        }
      }
      if (worst(u) < best) {
        best = worst(u);
        best_u = u;
      }
    }
    std::vector<Part> out = parts;
    std::size_t k = 0;
    for (std::size_t j = 0; j < out.size(); ++j)
      if (!fixed[j]) out[j].react = static_cast<double>(parts[j].react * std::exp(best_u[k++]));
    return out;
  }
};

long double vswr(long double g) {
  return (1 + g) / (1 - g);
}

fit::Problem points_problem(const Reference& ref) {
  fit::Problem p;
  p.parts = ref.parts;
  p.fixed = ref.fixed;
  p.z0 = ref.z0;
  p.how = ref.as_parts ? Reactances::as_parts : Reactances::as_entered;
  for (const Target& t : ref.targets) p.points.push_back({t.f, t.z});
  return p;
}

void expect_in_bounds_and_kinds(const fit::Problem& p, const fit::Result& r) {
  ASSERT_EQ(r.parts.size(), p.parts.size());
  for (std::size_t k = 0; k < p.parts.size(); ++k) {
    SCOPED_TRACE("part " + std::to_string(k + 1));
    EXPECT_EQ(r.parts[k].series, p.parts[k].series);
    EXPECT_EQ(r.parts[k].q, p.parts[k].q);
    EXPECT_EQ(r.parts[k].freq_mhz, p.parts[k].freq_mhz);
    double ratio = r.parts[k].react / p.parts[k].react;
    EXPECT_GE(ratio, 1 / fit::kRatioBound * (1 - 1e-12));
    EXPECT_LE(ratio, fit::kRatioBound * (1 + 1e-12));
    if (p.fixed[k]) {
      EXPECT_EQ(r.parts[k].react, p.parts[k].react);
    }
  }
}

// The L that matches R + jX to z0 at one frequency, load side first, with
// the series part first when R < z0 and the shunt part first otherwise;
// from the conditions Re = z0 (resp. Re Y = 1 / z0) and Im = 0 by hand.
std::vector<Part> matching_l(double r, double x, double z0) {
  if (r < z0) {
    double xt = std::sqrt(r * z0 - r * r);  // series total reactance
    return {{true, xt - x, 1.0}, {false, -r * z0 / xt, 1.0}};
  }
  double g = r / (r * r + x * x), b = -x / (r * r + x * x);
  double bt = std::sqrt(g / z0 - g * g);  // shunt total susceptance
  return {{false, -1 / (bt - b), 1.0}, {true, bt * z0 / g, 1.0}};
}

TEST(FitOptimum, AnLOnALoadFarFromZ0MatchesFromAFarStart) {
  struct Case {
    double r, x, z0, factor;  // the start: the match times the factor, alternately inverted
  };
  const Case cases[] = {
      {0.01, 0, 50, 8},    {10000, 0, 50, 8},    {5, -500, 50, 15},   {10000, 5000, 1000, 6},
      {0.01, 0, 1000, 12}, {10000, 0, 0.05, 10}, {300, 9000, 75, 18}, {0.5, 0, 0.6, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.x) + " to " + std::to_string(c.z0));
    std::vector<Part> match = matching_l(c.r, c.x, c.z0);
    ASSERT_LT(vswr(Reference{match, {false, false}, {{1.0, {c.r, c.x}}}, true, c.z0}.worst({0, 0})),
              1 + 1e-9);
    for (bool copies : {false, true}) {
      SCOPED_TRACE(copies ? "three copies of the one point" : "one point");
      Reference ref{match, {false, false}, {{1.0, {c.r, c.x}}}, true, c.z0};
      if (copies) ref.targets.assign(3, ref.targets[0]);
      ref.parts[0].react *= c.factor;
      ref.parts[1].react /= c.factor;
      fit::Problem p = points_problem(ref);
      fit::Result r = fit::fit(p, test::linked_nlopt());
      expect_in_bounds_and_kinds(p, r);
      EXPECT_LT(r.worst_after, 1.0005);
      EXPECT_NEAR(r.worst_after, static_cast<double>(vswr(ref.nodal_worst(r.parts))), 1e-9);
    }
  }
}

struct OptimumCase {
  std::string name;
  Reference ref;
  int per_axis;  // the reference's grid
};

// Three load points 10 kHz apart about f0.
std::vector<Target> spread(double f0, const std::vector<Complex>& z) {
  std::vector<Target> t;
  const double fs[] = {f0, f0 - 0.01, f0 + 0.01};
  for (std::size_t k = 0; k < z.size(); ++k) t.push_back({fs[k], z[k]});
  return t;
}

void expect_the_optimum(const OptimumCase& c) {
  SCOPED_TRACE(c.name);
  fit::Problem p = points_problem(c.ref);
  fit::Result r = fit::fit(p, test::linked_nlopt());
  expect_in_bounds_and_kinds(p, r);
  EXPECT_NEAR(r.worst_before, static_cast<double>(vswr(c.ref.nodal_worst(p.parts))), 1e-9);
  EXPECT_NEAR(r.worst_after, static_cast<double>(vswr(c.ref.nodal_worst(r.parts))), 1e-9);
  double other = static_cast<double>(vswr(c.ref.nodal_worst(c.ref.optimum(c.per_axis))));
  EXPECT_NEAR(r.worst_after, other, 0.002);
  EXPECT_LE(r.worst_after, r.worst_before);
}

TEST(FitOptimum, FindsTheGlobalOptimumOfNetworksOfUpToThreeFreeParts) {
  const OptimumCase cases[] = {
      {"lossless pi over three points, coils and capacitors",
       {{{false, -300, 1.0}, {true, 200, 1.0}, {false, -90, 1.0}},
        {false, false, false},
        spread(1.0, {{600, 200}, {550, 100}, {650, 320}}),
        true},
       41},
      {"tee with its middle arm fixed, far from the match",
       {{{true, 400, 1.0, 300}, {false, -10, 1.0}, {true, 5, 1.0, 300}},
        {false, true, false},
        spread(1.5, {{30, 40}, {28, 20}, {33, 60}}),
        true},
       161},
      {"L whose match lies beyond the bounds",
       {{{true, 0.7 / 40, 1.0}, {false, -0.7 * 40, 1.0}}, {false, false}, {{1.0, {0.01, 0}}}, true},
       201},
      {"L with its shunt part fixed",
       {{{true, 3, 1.0}, {false, -9, 1.0}}, {false, true}, {{1.0, {7, 12}}}, true},
       2001},
  };
  for (const OptimumCase& c : cases) expect_the_optimum(c);
}

// The optimum (1.9735 by the reference, checked by nodal analysis) lies at
// the end of a valley of equal reflections a few thousandths of ln X wide
// that runs into the bounds (X/20): found by the many short descents and
// the SLSQP polish, where a few long descents stopped near 2.10.
TEST(FitOptimum, FindsTheGlobalOptimumOfALossyPiAsEntered) {
  expect_the_optimum({"lossy pi over three points, as entered",
                      {{{false, -80, 1.0, 3000}, {true, 120, 1.0, 250}, {false, -60, 1.0, 3000}},
                       {false, false, false},
                       spread(1.0, {{20, -35}, {16, -50}, {26, -15}}),
                       false},
                      41});
}

TEST(FitOptimum, OverTheBandOfAMeasuredLoadWithAGapFindsTheOptimum) {
  // A tower measured every 2.5 kHz from 0.988 to 1.020 MHz (so 15 kHz below
  // the carrier has no value and does not count), its reactance curving
  // through the band, behind a lossy 90° tee: six frequencies.
  auto tower = [](double f) {
    double dk = (f - 1.0) * 1000;
    return Complex(40 + 0.3 * dk + 0.01 * dk * dk, -15 + 1.1 * dk - 0.02 * dk * dk);
  };
  std::vector<std::pair<double, Complex>> samples;
  for (int k = 0; k <= 12; ++k) {
    double f = 0.988 + 0.0025 * k;
    samples.push_back({f, tower(f)});
  }
  band::MeasuredLoad measured = [samples](double f) -> std::optional<Complex> {
    if (f < samples.front().first || f > samples.back().first) return std::nullopt;
    std::size_t k = 1;
    while (k + 1 < samples.size() && samples[k].first < f) ++k;
    double t = (f - samples[k - 1].first) / (samples[k].first - samples[k - 1].first);
    return (1 - t) * samples[k - 1].second + t * samples[k].second;
  };
  Reference ref;
  ref.parts = {{true, 50, 1.0, 200}, {false, -50, 1.0, 2000}, {true, 50, 1.0, 200}};
  ref.fixed = {false, false, false};
  for (double o : {-15.0, -10.0, -5.0, 0.0, 5.0, 10.0, 15.0}) {
    double f = 1.0 + o / 1000;
    if (std::optional<Complex> z = measured(f)) ref.targets.push_back({f, *z});
  }
  ASSERT_EQ(ref.targets.size(), 6u);
  fit::Problem p;
  p.parts = ref.parts;
  p.fixed = ref.fixed;
  p.z0 = 50;
  p.over = fit::Over::band;
  p.band_load = band::LoadModel::from_measurement(measured);
  p.carrier_mhz = 1.0;
  EXPECT_EQ(fit::over_text(p), "over the band (6 frequencies)");
  fit::Result r = fit::fit(p, test::linked_nlopt());
  expect_in_bounds_and_kinds(p, r);
  EXPECT_NEAR(r.worst_before, static_cast<double>(vswr(ref.nodal_worst(p.parts))), 1e-9);
  EXPECT_NEAR(r.worst_after, static_cast<double>(vswr(ref.nodal_worst(r.parts))), 1e-9);
  EXPECT_NEAR(r.worst_after, static_cast<double>(vswr(ref.nodal_worst(ref.optimum(41)))), 0.002);
}

TEST(FitOptimum, AFlatObjectiveLeavesTheNetworkAsItIs) {
  // A lossless L on a load without resistance reflects everything, whatever
  // its values: nothing is better, so nothing changes.
  fit::Problem p;
  p.parts = {{true, 30, 1.0}, {false, -40, 1.0}};
  p.fixed = {false, false};
  p.z0 = 50;
  p.points = {{1.0, {0, 25}}, {1.01, {0, -25}}};
  p.how = Reactances::as_parts;
  fit::Result r = fit::fit(p, test::linked_nlopt());
  ASSERT_EQ(r.parts.size(), 2u);
  EXPECT_EQ(r.parts[0].react, 30);
  EXPECT_EQ(r.parts[1].react, -40);
  EXPECT_FALSE(std::isnan(r.worst_after));
  EXPECT_GE(r.worst_after, r.worst_before);
}

TEST(FitOptimum, TheSameProblemGivesTheSameResultWhateverRanBefore) {
  Reference l{{{true, 3, 1.0}, {false, -9, 1.0}}, {false, false}, {{1.0, {7, 12}}}, true};
  Reference pi{{{false, -80, 1.0, 3000}, {true, 120, 1.0, 250}, {false, -60, 1.0, 3000}},
               {false, false, false},
               {{1.0, {20, -35}}, {0.99, {16, -50}}, {1.01, {26, -15}}},
               true};
  fit::Problem a = points_problem(pi), b = points_problem(l);
  fit::Result first = fit::fit(a, test::linked_nlopt());
  fit::fit(b, test::linked_nlopt());
  fit::Result again = fit::fit(a, test::linked_nlopt());
  for (std::size_t k = 0; k < first.parts.size(); ++k)
    EXPECT_EQ(first.parts[k].react, again.parts[k].react);
  EXPECT_EQ(first.worst_after, again.worst_after);
  EXPECT_EQ(first.evaluations, again.evaluations);
}

}  // namespace
