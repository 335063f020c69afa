// The fit against an independent optimiser (a multistart simplex search
// written here, on a long double ABCD walk), and the guarantees of every
// result: bounds, fixed elements and kinds kept, the same result each time.
#include "fit/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "fit/linked_nlopt.h"
#include "fit/model_fit.h"
#include "support/abcd.h"

namespace {

using namespace vespad;

Complex tower(double f) {
  double dk = (f - 1.0) * 1000;
  return {36 + 0.10 * dk, 0.72 * dk};
}

// The tower at 1 MHz, 0.990 and 1.010 MHz, Z0 50, a 90° tee and then a series
// coil and capacitor of ±450 ohms, reactances following frequency.
fit::Problem tower_problem(fit::Over over) {
  fit::Problem p;
  p.parts = {{true, 42.43, 1.0},
             {false, -42.43, 1.0},
             {true, 42.43, 1.0},
             {true, 450.0, 1.0},
             {true, -450.0, 1.0}};
  p.fixed.assign(p.parts.size(), false);
  p.z0 = 50;
  p.over = over;
  p.points = {{1.0, tower(1.0)}, {0.990, tower(0.990)}, {1.010, tower(1.010)}};
  p.how = Reactances::as_parts;
  p.band_load = band::LoadModel::from_points(p.points);
  p.carrier_mhz = 1.0;
  return p;
}

// The reflections of the parts with reactances x at every target, by the
// reference walk.
std::vector<long double> reference_gammas(const fit::Problem& p,
                                          const std::vector<long double>& x) {
  std::vector<double> fs;
  if (p.over == fit::Over::points) {
    for (const auto& pt : p.points) fs.push_back(pt.freq_mhz);
  } else {
    for (double o : {-15.0, -10.0, -5.0, 0.0, 5.0, 10.0, 15.0}) fs.push_back(1.0 + o / 1000);
  }
  std::vector<long double> out;
  for (double f : fs) {
    std::vector<test::RefPart> ref;
    for (std::size_t k = 0; k < p.parts.size(); ++k) {
      long double scaled =
          x[k] > 0 ? x[k] * (f / p.parts[k].freq_mhz) : x[k] * (p.parts[k].freq_mhz / f);
      ref.push_back({p.parts[k].series, scaled});
    }
    Complex zl = tower(f);
    test::lcplx z = test::abcd_flow(ref, {zl.real(), zl.imag()}, 1).z_in;
    out.push_back(std::abs((z - 50.0L) / (z + 50.0L)));
  }
  return out;
}

long double vswr(long double g) {
  return (1 + g) / (1 - g);
}

long double reference_worst(const fit::Problem& p, const std::vector<long double>& x) {
  std::vector<long double> g = reference_gammas(p, x);
  return vswr(*std::max_element(g.begin(), g.end()));
}

// An optimiser of its own: Nelder and Mead's simplex on ln(X/X0), clamped
// to the bounds, over a smooth stand-in for the worst reflection (its
// p-norm, p raised step by step towards the maximum), from spread random
// starts (fixed seed); then a search along random directions on the worst
// reflection itself, halving its step, from the best.
long double independent_optimum(const fit::Problem& p) {
  std::size_t n = p.parts.size();
  long double bound = std::log(20.0L);
  auto values = [&](const std::vector<long double>& u) {
    std::vector<long double> x(n);
    for (std::size_t k = 0; k < n; ++k)
      x[k] = p.parts[k].react * std::exp(std::clamp(u[k], -bound, bound));
    return reference_gammas(p, x);
  };
  auto p_norm = [&](const std::vector<long double>& u, long double power) {
    long double sum = 0;
    for (long double g : values(u)) sum += std::pow(g, power);
    return std::pow(sum, 1 / power);
  };
  auto worst = [&](const std::vector<long double>& u) {
    std::vector<long double> g = values(u);
    return *std::max_element(g.begin(), g.end());
  };
  auto simplex = [&](const std::vector<long double>& u, long double power) {
    std::vector<std::vector<long double>> s(n + 1, u);
    for (std::size_t v = 1; v <= n; ++v) s[v][v - 1] += 0.2;
    std::vector<long double> c(n + 1);
    for (std::size_t v = 0; v <= n; ++v) c[v] = p_norm(s[v], power);
    for (int it = 0; it < 400; ++it) {
      std::vector<std::size_t> order(n + 1);
      for (std::size_t v = 0; v <= n; ++v) order[v] = v;
      std::sort(order.begin(), order.end(), [&](auto a, auto b) { return c[a] < c[b]; });
      std::size_t w = order[n];
      std::vector<long double> mid(n, 0);
      for (std::size_t v = 0; v < n; ++v)
        for (std::size_t k = 0; k < n; ++k) mid[k] += s[order[v]][k] / n;
      auto along = [&](long double t) {
        std::vector<long double> q(n);
        for (std::size_t k = 0; k < n; ++k) q[k] = mid[k] + t * (s[w][k] - mid[k]);
        return q;
      };
      auto r = along(-1);
      long double cr = p_norm(r, power);
      if (cr < c[order[0]]) {
        auto e = along(-2);
        long double ce = p_norm(e, power);
        s[w] = ce < cr ? e : r;
        c[w] = std::min(ce, cr);
      } else if (cr < c[order[n - 1]]) {
        s[w] = r;
        c[w] = cr;
      } else {
        auto k = along(0.5);
        long double ck = p_norm(k, power);
        if (ck < c[w]) {
          s[w] = k;
          c[w] = ck;
        } else {
          for (std::size_t v = 1; v <= n; ++v) {
            std::size_t idx = order[v];
            for (std::size_t j = 0; j < n; ++j)
              s[idx][j] = s[order[0]][j] + 0.5 * (s[idx][j] - s[order[0]][j]);
            c[idx] = p_norm(s[idx], power);
          }
        }
      }
    }
    return s[static_cast<std::size_t>(std::min_element(c.begin(), c.end()) - c.begin())];
  };
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> spread(-1.0, 1.0);
  std::normal_distribution<double> normal;
  std::vector<long double> best(n, 0);
  long double best_worst = worst(best);
  for (int start = 0; start < 16; ++start) {
    std::vector<long double> u(n, 0);
    if (start > 0)
      for (long double& v : u) v = spread(gen) * bound;
    for (long double power : {8.0L, 32.0L, 128.0L, 512.0L}) u = simplex(u, power);
    long double w = worst(u);
    if (w < best_worst) {
      best_worst = w;
      best = u;
    }
  }
  for (long double step = 0.05L; step > 1e-7L; step /= 2) {
    for (int tries = 0; tries < 40 * static_cast<int>(n); ++tries) {
      std::vector<long double> d(n);
      long double len = 0;
      for (long double& v : d) {
        v = normal(gen);
        len += v * v;
      }
      std::vector<long double> u = best;
      for (std::size_t k = 0; k < n; ++k)
        u[k] = std::clamp(u[k] + step * d[k] / std::sqrt(len), -bound, bound);
      long double w = worst(u);
      if (w < best_worst) {
        best_worst = w;
        best = u;
      }
    }
  }
  return vswr(best_worst);
}

TEST(Fit, FindsTheOptimumAnIndependentSearchFinds) {
  struct Case {
    fit::Over over;
    double before;  // worked out by the reference walk below as well
  };
  for (Case c : {Case{fit::Over::points, 1.098}, Case{fit::Over::band, 1.186}}) {
    fit::Problem p = tower_problem(c.over);
    SCOPED_TRACE(fit::over_text(p));
    fit::Result r = fit::fit(p, test::linked_nlopt());
    std::vector<long double> start, got;
    for (const Part& part : p.parts) start.push_back(part.react);
    for (const Part& part : r.parts) got.push_back(part.react);
    EXPECT_NEAR(r.worst_before, static_cast<double>(reference_worst(p, start)), 1e-9);
    EXPECT_NEAR(r.worst_before, c.before, 0.0005);
    // The fit's own figure is the reference's for the values it returns, and
    // no worse than the independent optimiser's best by more than 0.002.
    EXPECT_NEAR(r.worst_after, static_cast<double>(reference_worst(p, got)), 1e-9);
    double other = static_cast<double>(independent_optimum(p));
    EXPECT_NEAR(r.worst_after, other, 0.002);
    EXPECT_LT(r.worst_after, r.worst_before);
  }
}

// A ladder of six elements far from a match, series 100, shunt -60, series
// 30, shunt -200, series 40, shunt 500 ohms at 1 MHz (load side first) on
// 12-j80 at 1 MHz, 11-j90 at 0.99 and 13-j70 at 1.01 MHz: most of the box
// reflects nearly everything and the optimum lies in one narrow valley
// against the bounds, which differential evolution finds from 3 of 7 seeds
// and Nelder-Mead from 1 of 60 random starts; a fit that misses it ends at
// 2.440 or 3.013 over the band, 2.235 over the points. The optimum of each,
// within the bounds, by tests/fit/independent_optimum.py on
// tests/fit/six_ladder.toml (the best of five seeds and twenty starts).
TEST(Fit, FindsTheOptimumOfASixElementLadderFarFromAMatch) {
  struct Case {
    fit::Over over;
    double before, optimum;
  };
  const std::vector<band::LoadPointValue> points = {
      {1.0, {12, -80}}, {0.990, {11, -90}}, {1.010, {13, -70}}};
  // The load the band has between and beyond the points: the quadratic
  // through them, by Lagrange's formula.
  auto load_at = [&](double f) {
    Complex z;
    for (std::size_t a = 0; a < points.size(); ++a) {
      double w = 1;
      for (std::size_t b = 0; b < points.size(); ++b)
        if (a != b) w *= (f - points[b].freq_mhz) / (points[a].freq_mhz - points[b].freq_mhz);
      z += w * points[a].z;
    }
    return z;
  };
  auto worst = [&](fit::Over over, const std::vector<Part>& parts) {
    std::vector<double> fs;
    if (over == fit::Over::points) {
      for (const auto& pt : points) fs.push_back(pt.freq_mhz);
    } else {
      for (double o : {-15.0, -10.0, -5.0, 0.0, 5.0, 10.0, 15.0}) fs.push_back(1.0 + o / 1000);
    }
    long double g = 0;
    for (double f : fs) {
      std::vector<test::RefPart> ref;
      for (const Part& part : parts)
        ref.push_back({part.series, part.react > 0 ? part.react * f : part.react / f});
      Complex zl = load_at(f);
      test::lcplx z = test::abcd_flow(ref, {zl.real(), zl.imag()}, 1).z_in;
      g = std::fmax(g, std::abs((z - 50.0L) / (z + 50.0L)));
    }
    return static_cast<double>(vswr(g));
  };
  for (Case c : {Case{fit::Over::band, 11.526, 1.7021}, Case{fit::Over::points, 9.901, 1.3540}}) {
    fit::Problem p;
    p.parts = {{true, 100, 1.0},   {false, -60, 1.0}, {true, 30, 1.0},
               {false, -200, 1.0}, {true, 40, 1.0},   {false, 500, 1.0}};
    p.fixed.assign(p.parts.size(), false);
    p.z0 = 50;
    p.over = c.over;
    p.points = points;
    p.how = Reactances::as_parts;
    p.band_load = band::LoadModel::from_points(p.points);
    p.carrier_mhz = 1.0;
    SCOPED_TRACE(fit::over_text(p));
    ASSERT_NEAR(worst(c.over, p.parts), c.before, 0.0005);
    fit::Result r = fit::fit(p, test::linked_nlopt());
    EXPECT_NEAR(r.worst_after, worst(c.over, r.parts), 1e-9);
    EXPECT_LT(r.worst_after, c.optimum + 0.002);
    EXPECT_GT(r.worst_after, c.optimum - 0.002);  // else the reference is stale
  }
}

TEST(Fit, ASinglePointLMatchesAnyLoad) {
  struct Case {
    double r, x;
    std::vector<Part> l;
  };
  // Each L's values are off by a factor of up to 3 from the match.
  const std::vector<Case> cases = {
      {10, 0, {{true, 40, 1.0}, {false, -30, 1.0}}},
      {200, 50, {{false, -150, 1.0}, {true, 90, 1.0}}},
      {22, -35, {{true, 90, 1.0}, {false, -20, 1.0}}},
      {1000, 800, {{false, 900, 1.0}, {true, -200, 1.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.x));
    fit::Problem p;
    p.parts = c.l;
    p.fixed = {false, false};
    p.z0 = 50;
    p.points = {{1.0, {c.r, c.x}}};
    fit::Result r = fit::fit(p, test::linked_nlopt());
    EXPECT_LT(r.worst_after, 1.0005);
  }
}

TEST(Fit, KeepsKindsSignsBoundsAndFixedElementsAndGivesTheSameResultEachTime) {
  fit::Problem p = tower_problem(fit::Over::band);
  p.fixed[1] = true;
  fit::Result a = fit::fit(p, test::linked_nlopt()), b = fit::fit(p, test::linked_nlopt());
  ASSERT_EQ(a.parts.size(), p.parts.size());
  for (std::size_t k = 0; k < p.parts.size(); ++k) {
    SCOPED_TRACE("part " + std::to_string(k));
    EXPECT_EQ(a.parts[k].series, p.parts[k].series);
    EXPECT_EQ(a.parts[k].freq_mhz, p.parts[k].freq_mhz);
    double ratio = a.parts[k].react / p.parts[k].react;
    EXPECT_GT(ratio, 0);  // the sign, so L stays L and C stays C
    EXPECT_GE(ratio, 1 / fit::kRatioBound * (1 - 1e-12));
    EXPECT_LE(ratio, fit::kRatioBound * (1 + 1e-12));
    EXPECT_EQ(a.parts[k].react, b.parts[k].react);
  }
  EXPECT_EQ(a.parts[1].react, p.parts[1].react);
  EXPECT_EQ(a.worst_after, b.worst_after);
  EXPECT_EQ(a.evaluations, b.evaluations);
}

TEST(Fit, StopsWhenAskedWithTheBestFoundSoFar) {
  fit::Problem p = tower_problem(fit::Over::points);
  int calls = 0;
  double last = 0;
  fit::Result r = fit::fit(p, test::linked_nlopt(), [&](double best) {
    last = best;
    return ++calls < 3;
  });
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(calls, 3);
  EXPECT_LE(r.worst_after, r.worst_before);
  EXPECT_NEAR(r.worst_after, last, 1e-12);
}

TEST(Fit, SaysWhyANetworkCannotBeFitted) {
  fit::Problem base = tower_problem(fit::Over::points);
  struct Case {
    fit::Refusal why;
    fit::Problem p;
  };
  std::vector<Case> cases;
  cases.push_back({fit::Refusal::none, base});
  fit::Problem p = base;
  p.parts.clear();
  p.fixed.clear();
  cases.push_back({fit::Refusal::no_elements, p});
  p = base;
  p.z0 = 0;
  cases.push_back({fit::Refusal::no_z0, p});
  p = base;
  p.points.clear();
  cases.push_back({fit::Refusal::no_load_point, p});
  p = base;
  p.fixed.assign(p.parts.size(), true);
  cases.push_back({fit::Refusal::all_fixed, p});
  // Over the band the carrier is load point 1, whatever the other points.
  p = tower_problem(fit::Over::band);
  p.carrier_mhz = 0;
  cases.push_back({fit::Refusal::no_carrier, p});
  p.band_load = band::LoadModel{};
  cases.push_back({fit::Refusal::no_carrier, p});
  p = tower_problem(fit::Over::band);
  p.band_load = band::LoadModel::from_measurement([](double) { return std::nullopt; });
  cases.push_back({fit::Refusal::no_band, p});
  for (const Case& c : cases) EXPECT_EQ(fit::why_not(c.p), c.why);
}

// An impedance so large that its reflection overflows is an open circuit,
// the worst there is, wherever it lies among the targets: never a NaN that a
// maximum drops in favour of the other points.
TEST(Fit, AnImpedanceTooLargeForItsReflectionIsTheWorst) {
  const Complex huge(1.3e308, 1.3e308), normal(36, 12);
  for (bool huge_first : {true, false}) {
    SCOPED_TRACE(huge_first ? "huge first" : "huge second");
    fit::Problem p;
    // Series parts only: the input stays as huge as the load, whatever
    // their values.
    p.parts = {{true, 20, 1.0}, {true, -30, 1.0}};
    p.fixed = {false, false};
    p.z0 = 50;
    p.how = Reactances::as_parts;
    p.points = {{1.0, huge_first ? huge : normal}, {1.01, huge_first ? normal : huge}};
    EXPECT_GT(fit::worst_vswr(p, p.parts), 1e300);
    fit::Result r = fit::fit(p, test::linked_nlopt());
    EXPECT_GT(r.worst_before, 1e300);
    EXPECT_GT(r.worst_after, 1e300);
  }
}

// The largest limit ratio of reactances x at the limited frequencies of the
// tower problem's band (the carrier 1.05, 10 and 15 kHz either side 1.2 and
// 1.4), at the transmitter: the reference walk's input carried through a
// lossless line of `degrees` at the carrier (in proportion to frequency)
// and impedance zc, by the line's own formula; ratio (VSWR - 1) / (limit -
// 1).
long double reference_ratio(const fit::Problem& p, const std::vector<long double>& x,
                            long double degrees, long double zc) {
  const std::pair<double, long double> limited[] = {
      {-15, 1.4}, {-10, 1.2}, {0, 1.05}, {10, 1.2}, {15, 1.4}};
  long double worst = 0;
  for (const auto& [offset, limit] : limited) {
    double f = 1.0 + offset / 1000;
    std::vector<test::RefPart> ref;
    for (std::size_t k = 0; k < p.parts.size(); ++k)
      ref.push_back({p.parts[k].series, x[k] > 0 ? x[k] * f : x[k] / f});
    Complex zl = tower(f);
    test::lcplx z = test::abcd_flow(ref, {zl.real(), zl.imag()}, 1).z_in;
    if (degrees > 0) {
      long double th = degrees * f * std::acos(-1.0L) / 180;
      test::lcplx j(0, 1);
      z = zc * (z * std::cos(th) + j * zc * std::sin(th)) /
          (zc * std::cos(th) + j * z * std::sin(th));
    }
    long double g = std::abs((z - 50.0L) / (z + 50.0L));
    worst = std::fmax(worst, ((1 + g) / (1 - g) - 1) / (limit - 1));
  }
  return worst;
}

// With limits the band fit lowers the largest limit ratio at the
// transmitter; its figures, before and after, are those of the reference
// walk through the line (the optimum itself is checked against an
// independent optimiser by reference_optimum.py).
TEST(FitLimits, LowersTheLargestRatioAtTheTransmitter) {
  struct Case {
    std::string name;
    double degrees, zc;
  };
  for (const Case& c : {Case{"no line", 0, 0}, Case{"120 degrees of 75 ohms", 120, 75},
                        Case{"90 degrees of Z0", 90, 0}}) {
    SCOPED_TRACE(c.name);
    fit::Problem p = tower_problem(fit::Over::band);
    p.band.carrier_limit_vswr = 1.05;
    p.band.band_limits_vswr = {0, 1.2, 1.4};
    p.band.line_degrees = c.degrees;
    p.band.line_z0 = c.zc;
    ASSERT_TRUE(fit::has_limits(p));
    fit::Result r = fit::fit(p, test::linked_nlopt());
    std::vector<long double> start, got;
    for (const Part& part : p.parts) start.push_back(part.react);
    for (const Part& part : r.parts) got.push_back(part.react);
    const long double zc = c.zc > 0 ? c.zc : 50;
    EXPECT_TRUE(r.limited);
    EXPECT_NEAR(r.ratio_before, static_cast<double>(reference_ratio(p, start, c.degrees, zc)),
                1e-9);
    EXPECT_NEAR(r.ratio_after, static_cast<double>(reference_ratio(p, got, c.degrees, zc)), 1e-9);
    EXPECT_LT(r.ratio_after, r.ratio_before);
    EXPECT_LT(r.ratio_after, 0.3);
    EXPECT_NE(fit::result_text(p, r).find("largest limit ratio"), std::string::npos);
  }
  // No limited frequency with a load: nothing to fit against.
  fit::Problem outside = tower_problem(fit::Over::band);
  outside.band.band_limits_vswr = {1.2, 0, 0};  // 5 kHz only, outside the measurement
  outside.band_load = band::LoadModel::from_measurement([](double f) -> std::optional<Complex> {
    if (std::fabs(f - 1.0) > 0.004) return std::nullopt;
    return tower(f);
  });
  EXPECT_EQ(fit::why_not(outside), fit::Refusal::no_limited_load);
}

}  // namespace

namespace {

using namespace vespad;

// The efficiency of a series part and of a shunt part on a resistive load,
// by hand: a series loss r takes r / (R + r) of the power; a shunt part of
// admittance Y passes G / (G + Re Y) on. The default floor is 95 % or the
// start's lowest, whichever is lower, and none without a Q.
TEST(FitFloor, EfficiencyAndTheDefaultFloorByHand) {
  struct Case {
    std::string name;
    std::vector<Part> parts;
    double load_r;
    double expected_pct;
  };
  const double shunt_r = 200.0 / 50, shunt_x = -200;  // Q 50
  const double g = 1 / 50.0, y_part = shunt_r / (shunt_r * shunt_r + shunt_x * shunt_x);
  const Case cases[] = {
      {"series coil, Q 200", {{true, 100, 1.0, 200}}, 50, 100 * 50 / 50.5},
      {"series coil, Q 10", {{true, 100, 1.0, 10}}, 50, 100 * 50 / 60.0},
      {"shunt capacitor, Q 50", {{false, shunt_x, 1.0, 50}}, 50, 100 * g / (g + y_part)},
      {"lossless", {{true, 100, 1.0, 0}}, 50, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fit::Problem p;
    p.parts = c.parts;
    p.fixed.assign(c.parts.size(), false);
    p.z0 = 50;
    p.points = {{1.0, {c.load_r, 0}}};
    EXPECT_NEAR(fit::lowest_efficiency_pct(p, p.parts), c.expected_pct, 1e-9);
    double lossy = c.parts[0].q > 0;
    EXPECT_NEAR(fit::default_floor_pct(p), lossy ? std::fmin(95, c.expected_pct) : 0, 1e-9);
  }
}

// Out of reach: a coil of Q 200 and a capacitor of Q 2000 on 2 ohms cannot
// put 99.9 % into the load. The network stays as it was, and the best
// efficiency said is the one at the least loss the bounds allow (the coil
// at 1/20, the capacitor at 20 times), by hand.
TEST(FitFloor, AFloorOutOfReachKeepsTheNetworkAndSaysTheBest) {
  fit::Problem p;
  p.parts = {{true, 60, 1.0, 200}, {false, -30, 1.0, 2000}};
  p.fixed = {false, false};
  p.z0 = 50;
  p.points = {{1.0, {2, 0}}};
  p.min_efficiency_pct = 99.9;
  fit::Result r = fit::fit(p, test::linked_nlopt());
  EXPECT_TRUE(r.floor_out_of_reach);
  for (std::size_t k = 0; k < p.parts.size(); ++k) EXPECT_EQ(r.parts[k].react, p.parts[k].react);
  const Complex z1(2 + 3.0 / 200, 3);  // the coil at 1/20: 3 ohms
  const Complex yp = 1.0 / Complex(600.0 / 2000, -600);
  const double best = 100 * (2 / z1.real()) * ((1.0 / z1).real() / ((1.0 / z1).real() + yp.real()));
  EXPECT_NEAR(r.best_efficiency_pct, best, 0.01);
  EXPECT_NE(fit::out_of_reach_text(p, r).find("efficiency floor of 99.9%"), std::string::npos);
}

// The floor holds at every frequency, and the result is no worse than the
// start: here the lowest VSWR (4.89) would leave 60 % in the load; the
// default floor (95 %, below the start's 96.8 %) binds. The figure itself
// is checked against an independent optimiser by reference_optimum.py.
TEST(FitFloor, TheFloorHoldsAtEveryFrequencyAndBinds) {
  fit::Problem p;
  p.parts = {{true, 30, 1.0, 200}, {true, -30, 1.0, 2000}, {false, -1500, 1.0, 2000}};
  p.fixed = {false, false, false};
  p.z0 = 50;
  p.how = Reactances::as_parts;
  p.points = {{1.0, {5, 0}}, {1.02, {6, 10}}};
  p.min_efficiency_pct = fit::default_floor_pct(p);
  EXPECT_EQ(p.min_efficiency_pct, 95);
  fit::Result r = fit::fit(p, test::linked_nlopt());
  EXPECT_FALSE(r.floor_out_of_reach);
  EXPECT_GE(fit::lowest_efficiency_pct(p, r.parts), 95);
  EXPECT_LT(fit::lowest_efficiency_pct(p, r.parts), 95.01) << "the floor binds";
  EXPECT_LT(r.worst_after, r.worst_before);
  fit::Problem off = p;
  off.min_efficiency_pct = 0;
  fit::Result without = fit::fit(off, test::linked_nlopt());
  EXPECT_LT(fit::lowest_efficiency_pct(p, without.parts), 70) << "the loss it would buy";
  EXPECT_LT(without.worst_after, r.worst_after - 1);
}

}  // namespace

namespace {

using namespace vespad;

// An element is named held only where its bound keeps the result from
// improving: an L whose match lies 40 times beyond both of its starts is
// held at both bounds; two series coils side by side make a ridge of equal
// matches along their sum, so a coil that ends at its bound there holds
// nothing back.
TEST(FitHeld, NamesTheBoundsThatBindAndNotARidge) {
  fit::Problem beyond;
  beyond.parts = {{true, 0.7 / 40, 1.0}, {false, -0.7 * 40, 1.0}};  // the match: 0.7, -0.7
  beyond.fixed = {false, false};
  beyond.z0 = 50;
  beyond.points = {{1.0, {0.01, 0}}};
  fit::Result r = fit::fit(beyond, test::linked_nlopt());
  ASSERT_EQ(r.held.size(), 2u);
  EXPECT_EQ(r.held[0].part, 0u);
  EXPECT_TRUE(r.held[0].above);
  EXPECT_EQ(r.held[1].part, 1u);
  EXPECT_FALSE(r.held[1].above);
  EXPECT_NE(fit::result_text(beyond, r).find(
                "; element 1 held at 20x its start, element 2 held at 1/20 its start"),
            std::string::npos)
      << fit::result_text(beyond, r);

  // 10 ohms to 50: series 20 ohms in all, shunt -25 (by hand: sqrt(R Z0 -
  // R^2) and -R Z0 / 20). The first coil alone can go from 0.05 to 20.
  fit::Problem ridge;
  ridge.parts = {{true, 1, 1.0}, {true, 15, 1.0}, {false, -25, 1.0}};
  ridge.fixed = {false, false, false};
  ridge.z0 = 50;
  ridge.points = {{1.0, {10, 0}}};
  fit::Result m = fit::fit(ridge, test::linked_nlopt());
  EXPECT_LT(m.worst_after, 1.0005);
  EXPECT_TRUE(m.held.empty()) << fit::result_text(ridge, m);
}

}  // namespace

namespace {

// A tank at `f` in SI units, with its coil's loss |X|/Q (Q 0: lossless).
std::complex<long double> si_tank(long double l_uh, long double c_pf, long double f_mhz) {
  long double w = 2 * 3.14159265358979323846264338327950288L * f_mhz * 1e6L;
  std::complex<long double> zl(0, w * l_uh * 1e-6L), zc(0, -1 / (w * c_pf * 1e-12L));
  return zl * zc / (zl + zc);
}

}  // namespace

// A tank keeps its resonance through the fit: its coil and capacitor scale
// against each other (L·C as it was, the coil within 1/20 to 20 times), and
// the match it reaches is the one a walk by hand of the fitted parts gives.
TEST(Fit, ATankKeepsItsResonanceAndMatchesWithItsCoilAndCapacitor) {
  const long double l0 = 5, f_reject = 1.12L;
  const long double c0 = 1 /
                         std::pow(2 * 3.14159265358979323846264338327950288L * f_reject * 1e6L, 2) /
                         (l0 * 1e-6L) * 1e12L;
  fit::Problem p;
  Part tank{true, static_cast<double>(si_tank(l0, c0, 1.0).imag()), 1.0, 0};
  tank.two = {ElementForm::tank, static_cast<double>(l0), static_cast<double>(c0), 0, 0};
  p.parts = {tank, {false, -60, 1.0}};
  p.fixed = {false, false};
  p.z0 = 50;
  p.points = {{1.0, {20, 0}}};
  p.how = Reactances::as_parts;
  fit::Result r = fit::fit(p, test::linked_nlopt());
  ASSERT_EQ(r.parts.size(), 2U);
  const TwoPart& t = r.parts[0].two;
  EXPECT_EQ(t.form, ElementForm::tank);
  EXPECT_NEAR(t.l_uh * t.c_pf, static_cast<double>(l0 * c0), 1e-12 * static_cast<double>(l0 * c0));
  EXPECT_GE(t.l_uh, static_cast<double>(l0) / 20 * (1 - 1e-12));
  EXPECT_LE(t.l_uh, static_cast<double>(l0) * 20 * (1 + 1e-12));
  // 20 ohms, the tank in series, the capacitor across: Γ against 50 ohms.
  std::complex<long double> z = std::complex<long double>(20, 0) + si_tank(t.l_uh, t.c_pf, 1.0);
  std::complex<long double> zc(0, r.parts[1].react);
  z = z * zc / (z + zc);
  long double g = std::abs((z - 50.0L) / (z + 50.0L));
  double vswr = static_cast<double>((1 + g) / (1 - g));
  EXPECT_NEAR(r.worst_after, vswr, 1e-9 * vswr);
  EXPECT_LT(r.worst_after, 1.001);
  // The fitted reactance is the fitted parts' at the element's frequency.
  EXPECT_NEAR(r.parts[0].react, static_cast<double>(si_tank(t.l_uh, t.c_pf, 1.0).imag()),
              1e-9 * std::fabs(r.parts[0].react));
}

// Taken into a model, the fitted tank keeps its own Q and the network's
// stand in for the rest only in the walk, never in the element.
TEST(Fit, TakenIntoTheModelATankKeepsItsOwnQAndItsResonance) {
  Model m;
  m.z0 = 50;
  m.q_capacitor = 3000;  // the network's, for the capacitor the tank has no Q of its own for
  m.loads[0] = {1.0, 20, 0};
  m.elem_count = 2;
  ElementValue tank{ser, 0, 1.0};
  tank.two = {ElementForm::tank, 5, 4045.0, 150, 0};
  tank.react = static_cast<double>(si_tank(5, 4045.0, 1.0).imag());
  m.elements[0] = tank;
  m.elements[1] = {par, -60, 1.0};
  fit::Problem p = fit::problem_of_network(m, fit::Over::points);
  ASSERT_EQ(p.parts[0].two.q_c, 3000);
  Model fitted = fit::take_fit(m, fit::fit(p, test::linked_nlopt()));
  const ElementValue& e = fitted.elements[0];
  EXPECT_EQ(e.two.q_l, 150);
  EXPECT_EQ(e.two.q_c, 0) << "the network's Q is not written into the element";
  EXPECT_NEAR(e.two.l_uh * e.two.c_pf, 5 * 4045.0, 1e-9);
  EXPECT_NE(e.two.l_uh, 5);
  EXPECT_NEAR(e.react, static_cast<double>(si_tank(e.two.l_uh, e.two.c_pf, 1.0).imag()),
              1e-9 * std::fabs(e.react));
}

namespace {

// A resonant branch (L and C in series) at `f` in SI units, lossless.
std::complex<long double> si_branch(long double l_uh, long double c_pf, long double f_mhz) {
  long double w = 2 * 3.14159265358979323846264338327950288L * f_mhz * 1e6L;
  return {0, w * l_uh * 1e-6L - 1 / (w * c_pf * 1e-12L)};
}

// A branch in series with a load of 50 - j100 ohms at 1 MHz: resonant at
// 1.2 MHz it is capacitive at 1 MHz, and kept so it can only shrink toward
// nothing (held at 1/20, the load's -j100 left); freed, its coil and
// capacitor move apart until it is +j100 and the load is matched.
fit::Problem branch_problem(bool resonance_free) {
  const long double l0 = 10;
  const long double c0 =
      1 / std::pow(2 * 3.14159265358979323846264338327950288L * 1.2e6L, 2) / (l0 * 1e-6L) * 1e12L;
  fit::Problem p;
  Part branch{true, static_cast<double>(si_branch(l0, c0, 1.0).imag()), 1.0, 0};
  branch.two = {ElementForm::branch, static_cast<double>(l0), static_cast<double>(c0), 0, 0};
  branch.two.resonance_free = resonance_free;
  p.parts = {branch};
  p.fixed = {false};
  p.z0 = 50;
  p.points = {{1.0, {50, -100}}};
  p.how = Reactances::as_parts;
  return p;
}

double vswr_of_series(Complex load, const TwoPart& t) {
  std::complex<long double> z =
      std::complex<long double>(load.real(), load.imag()) + si_branch(t.l_uh, t.c_pf, 1.0);
  long double g = std::abs((z - 50.0L) / (z + 50.0L));
  return static_cast<double>((1 + g) / (1 - g));
}

}  // namespace

// Kept, the branch's L·C stays to 1e-12 and the fit ends at its bound; freed,
// its coil and capacitor move each within 1/20 to 20 times to the match a
// walk by hand of the fitted parts confirms, the resonance moved below 1 MHz.
TEST(Fit, AFreedResonanceMovesItsCoilAndCapacitorApartAndAKeptOneDoesNot) {
  const fit::Problem kept_problem = branch_problem(false);
  const TwoPart& start = kept_problem.parts[0].two;
  const fit::Result kept = fit::fit(kept_problem, test::linked_nlopt());
  const TwoPart& k = kept.parts[0].two;
  EXPECT_NEAR(k.l_uh * k.c_pf, start.l_uh * start.c_pf, 1e-12 * start.l_uh * start.c_pf);
  EXPECT_NEAR(k.l_uh, start.l_uh / 20, 1e-6 * start.l_uh);
  // Its optimum by hand: the branch at 1/20 of its reactance, nothing
  // better within the bounds since |Γ| grows with the reactance left.
  TwoPart at_bound = start;
  at_bound.l_uh /= 20;
  at_bound.c_pf *= 20;
  EXPECT_NEAR(kept.worst_after, vswr_of_series({50, -100}, at_bound), 1e-6);
  ASSERT_EQ(kept.held.size(), 1U);
  EXPECT_EQ(kept.held[0].moves, fit::Moves::whole);
  EXPECT_FALSE(kept.held[0].above);

  const fit::Problem free_problem = branch_problem(true);
  const fit::Result freed = fit::fit(free_problem, test::linked_nlopt());
  const TwoPart& f = freed.parts[0].two;
  EXPECT_TRUE(f.resonance_free);
  for (auto [got, was] : {std::pair{f.l_uh, start.l_uh}, std::pair{f.c_pf, start.c_pf}}) {
    EXPECT_GE(got, was / 20 * (1 - 1e-12));
    EXPECT_LE(got, was * 20 * (1 + 1e-12));
  }
  EXPECT_LT(1 / (2 * 3.14159265358979323846 * std::sqrt(f.l_uh * 1e-6 * f.c_pf * 1e-12)), 1e6)
      << "the resonance moved below the carrier";
  const double by_hand = vswr_of_series({50, -100}, f);
  EXPECT_NEAR(freed.worst_after, by_hand, 1e-9 * by_hand);
  EXPECT_LT(freed.worst_after, 1.001);
  EXPECT_LT(freed.worst_after, kept.worst_after);
  EXPECT_NEAR(freed.parts[0].react, static_cast<double>(si_branch(f.l_uh, f.c_pf, 1.0).imag()),
              1e-9 * std::fabs(freed.parts[0].react));
}

// A freed part held at its bound is named as the coil or the capacitor.
TEST(FitHeld, AFreedResonanceNamesItsCoilOrItsCapacitor) {
  fit::Problem p = branch_problem(true);
  // 50 - j3000: the coil at 20 times (+j1257) and the capacitor at 20
  // times (-j4.5) leave the branch far short of +j3000.
  p.points = {{1.0, {50, -3000}}};
  const fit::Result r = fit::fit(p, test::linked_nlopt());
  ASSERT_FALSE(r.held.empty()) << fit::result_text(p, r);
  EXPECT_EQ(r.held[0].part, 0U);
  EXPECT_NE(r.held[0].moves, fit::Moves::whole);
  EXPECT_TRUE(r.held[0].above);
  const std::string text = fit::result_text(p, r);
  EXPECT_NE(text.find("element 1's coil held at 20x its start"), std::string::npos) << text;
}

// Taken into a model, a freed resonance's coil and capacitor are the fitted
// ones and its reactance at its own frequency follows them.
TEST(Fit, TakenIntoTheModelAFreedResonanceKeepsItsMarkAndItsFittedParts) {
  Model m;
  m.z0 = 50;
  m.loads[0] = {1.0, 50, -100};
  m.elem_count = 1;
  const fit::Problem p = branch_problem(true);
  ElementValue e{ser, p.parts[0].react, 1.0};
  e.two = p.parts[0].two;
  m.elements[0] = e;
  const fit::Problem from_model = fit::problem_of_network(m, fit::Over::points);
  ASSERT_TRUE(from_model.parts[0].two.resonance_free);
  const fit::Result r = fit::fit(from_model, test::linked_nlopt());
  const Model fitted = fit::take_fit(m, r);
  const ElementValue& got = fitted.elements[0];
  EXPECT_TRUE(got.two.resonance_free);
  EXPECT_EQ(got.two.l_uh, r.parts[0].two.l_uh);
  EXPECT_EQ(got.two.c_pf, r.parts[0].two.c_pf);
  EXPECT_NEAR(got.react, static_cast<double>(si_branch(got.two.l_uh, got.two.c_pf, 1.0).imag()),
              1e-9 * std::fabs(got.react));
}
