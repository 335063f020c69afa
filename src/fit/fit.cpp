#include "fit/fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "fit/nlopt_library.h"

namespace vespad::fit {
namespace {

// |Γ| below this is a match (VSWR 1.0000002): nothing better to look for.
constexpr double kMatched = 1e-7;

// The frequencies the fit looks at, with the load at each.
struct Targets {
  std::vector<double> f;
  std::vector<Complex> z;
  Reactances how = Reactances::as_entered;
};

Targets targets_of(const Problem& problem) {
  Targets t;
  if (problem.over == Over::points) {
    t.how = problem.how;
    for (const band::LoadPointValue& p : problem.points) {
      t.f.push_back(p.freq_mhz);
      t.z.push_back(p.z);
    }
    return t;
  }
  t.how = Reactances::as_parts;
  std::vector<double> offsets = problem.band.offsets_khz;
  offsets.push_back(0);
  for (double o : problem.band.offsets_khz) offsets.push_back(-o);
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  for (double o : offsets) {
    double f = problem.carrier_mhz + o / 1000;
    band::LoadAt load = problem.band_load.at(f);
    if (!load.has_value()) continue;
    t.f.push_back(f);
    t.z.push_back(load.z);
  }
  return t;
}

// |Γ| of z_in against z0: 1 for an impedance too large to be finite, and
// for one so large that its sum and difference with z0 overflow (scaled
// first, so that 1e308 + j1e308 is the open circuit it nearly is). Never a
// NaN, which a maximum would drop: the worst must stay the worst.
double gamma_of(Complex z_in, double z0) {
  if (!std::isfinite(z_in.real()) || !std::isfinite(z_in.imag())) return 1;
  double scale = std::fmax(std::fabs(z_in.real()), std::fabs(z_in.imag()));
  if (scale > 1e150) {
    z_in /= scale;
    z0 /= scale;
  }
  double g = std::abs(z_in - z0) / std::abs(z_in + z0);
  return std::isnan(g) ? 1 : g;
}

double vswr_of_gamma(double g) {
  return g < 1 ? (1 + g) / (1 - g) : std::numeric_limits<double>::infinity();
}

// The network with the free parts' reactances set from the search's
// variables: u = ln(X / X0), so the sign stays and the bounds are ±ln 20.
class Evaluator {
 public:
  Evaluator(const Problem& problem, const std::function<bool(double)>& progress)
      : problem_(problem),
        targets_(targets_of(problem)),
        work_(problem.parts),
        progress_(progress) {
    for (std::size_t k = 0; k < problem.parts.size(); ++k)
      if (k >= problem.fixed.size() || !problem.fixed[k]) free_.push_back(k);
  }

  std::size_t free_count() const { return free_.size(); }
  std::size_t target_count() const { return targets_.f.size(); }
  long evaluations() const { return evaluations_; }
  bool stopped() const { return stopped_; }
  const NloptLibrary* lib = nullptr;  // set before a search starts
  nlopt_opt* current = nullptr;

  void set(const double* u) {
    for (std::size_t k = 0; k < free_.size(); ++k)
      work_[free_[k]].react = problem_.parts[free_[k]].react * std::exp(u[k]);
  }
  const std::vector<Part>& parts() const { return work_; }

  // |Γ| at every target into `out`; the worst of them returned.
  double reflections(const double* u, double* out) {
    set(u);
    ++evaluations_;
    double worst = 0;
    for (std::size_t k = 0; k < targets_.f.size(); ++k) {
      double g =
          gamma_of(input_impedance(work_, targets_.z[k], targets_.f[k], targets_.how), problem_.z0);
      if (out) out[k] = g;
      worst = std::fmax(worst, g);
    }
    if (worst < best_) {
      best_ = worst;
      best_u_.assign(u, u + free_.size());
    }
    if (progress_ && !stopped_ && evaluations_ % 512 == 0 && !progress_(vswr_of_gamma(best_))) {
      stopped_ = true;
      if (current) lib->force_stop(*current);
    }
    return worst;
  }

  double best() const { return best_; }
  const std::vector<double>& best_u() const { return best_u_; }

 private:
  const Problem& problem_;
  Targets targets_;
  std::vector<Part> work_;
  std::vector<std::size_t> free_;
  const std::function<bool(double)>& progress_;
  long evaluations_ = 0;
  bool stopped_ = false;
  double best_ = std::numeric_limits<double>::infinity();
  std::vector<double> best_u_;
};

// The worst reflection eased into a smooth bound of it, its p-norm over the
// targets: a descent on it follows the long valleys where several
// reflections are equal, which the worst reflection's kinks hide.
struct Smoothed {
  Evaluator* eval;
  int squarings;  // p = 2^squarings
  std::vector<double> gammas;
};

double smoothed_objective(unsigned n, const double* u, double* grad, void* data) {
  (void)n;
  (void)grad;  // derivative-free methods only
  auto* s = static_cast<Smoothed*>(data);
  double worst = s->eval->reflections(u, s->gammas.data());
  if (!(worst > 0)) return 0;
  double sum = 0;
  for (double g : s->gammas) {
    double t = g / worst;  // at most 1: nothing overflows
    for (int k = 0; k < s->squarings; ++k) t *= t;
    sum += t;
  }
  return worst * std::pow(sum, 1.0 / (1 << s->squarings));
}

// A descent on the smoothed worst reflection (its p-norm, p = 2^squarings)
// by the subplex method, from u (left holding where it ended).
void descend(Evaluator& eval, std::vector<double>& u, int squarings, int max_evaluations) {
  const NloptLibrary& nl = *eval.lib;
  auto n = static_cast<unsigned>(u.size());
  nlopt_opt opt = nl.create(NLOPT_LN_SBPLX, n);
  std::vector<double> lo(n, -std::log(kRatioBound)), hi(n, std::log(kRatioBound));
  nl.set_lower_bounds(opt, lo.data());
  nl.set_upper_bounds(opt, hi.data());
  Smoothed smoothed{&eval, squarings, std::vector<double>(eval.target_count())};
  nl.set_min_objective(opt, smoothed_objective, &smoothed);
  nl.set_ftol_rel(opt, 1e-12);
  nl.set_xtol_abs1(opt, 1e-9);
  nl.set_stopval(opt, kMatched);
  nl.set_maxeval(opt, max_evaluations);
  std::vector<double> step(n, 0.3);
  nl.set_initial_step(opt, step.data());
  eval.current = &opt;
  double value = 0;
  nl.optimize(opt, u.data(), &value);
  eval.current = nullptr;
  nl.destroy(opt);
}

// The polish works on the epigraph: minimise t with |Γ_k(u)| <= t for every
// target, the variables being u and then t.
double epigraph_objective(unsigned n, const double* v, double* grad, void* data) {
  (void)data;
  (void)grad;
  return v[n - 1];
}

struct Epigraph {
  Evaluator* eval;
  std::vector<double> gammas;
};

void epigraph_constraints(unsigned m, double* result, unsigned n, const double* v, double* grad,
                          void* data) {
  (void)n;
  (void)grad;
  auto* e = static_cast<Epigraph*>(data);
  e->eval->reflections(v, e->gammas.data());
  for (unsigned k = 0; k < m; ++k) result[k] = e->gammas[k] - v[n - 1];
}

// The global phase: the present values and a low-discrepancy spread of
// starts over the whole box (Halton's sequence, the first primes as bases:
// fixed, so the fit is deterministic), each worth one evaluation; the best
// of them, far enough apart to lie in different valleys, come back in
// order, the present values first.
constexpr int kPrimes[] = {2, 3, 5, 7, 11, 13, 17, 19};
double halton(int index, int base) {
  double f = 1, v = 0;
  for (int i = index; i > 0; i /= base) {
    f /= base;
    v += f * (i % base);
  }
  return v;
}

std::vector<std::vector<double>> spread_starts(Evaluator& eval, std::size_t n, int samples,
                                               std::size_t keep) {
  const double bound = std::log(kRatioBound);
  std::vector<std::pair<double, std::vector<double>>> tried;
  std::vector<double> u(n);
  for (int k = 1; k <= samples && !eval.stopped(); ++k) {
    for (std::size_t d = 0; d < n; ++d) u[d] = -bound + 2 * bound * halton(k, kPrimes[d % 8]);
    tried.emplace_back(eval.reflections(u.data(), nullptr), u);
  }
  std::stable_sort(tried.begin(), tried.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::vector<double>> starts{std::vector<double>(n, 0.0)};
  for (const auto& [value, point] : tried) {
    if (starts.size() > keep) break;
    bool apart = true;
    for (const std::vector<double>& s : starts) {
      double d2 = 0;
      for (std::size_t d = 0; d < n; ++d) d2 += (s[d] - point[d]) * (s[d] - point[d]);
      apart = apart && d2 > 0.25;
    }
    if (apart) starts.push_back(point);
  }
  return starts;
}

// The local phase: COBYLA on the epigraph of the worst reflection, from u
// (left holding where it ended), with `step` in ln X as its first step.
void polish(Evaluator& eval, std::vector<double>& u, double step_size, int max_evaluations) {
  const NloptLibrary& nl = *eval.lib;
  auto n = static_cast<unsigned>(u.size() + 1);
  auto m = static_cast<unsigned>(eval.target_count());
  nlopt_opt opt = nl.create(NLOPT_LN_COBYLA, n);
  std::vector<double> lo(n, -std::log(kRatioBound)), hi(n, std::log(kRatioBound));
  lo[n - 1] = 0;
  hi[n - 1] = 1;
  nl.set_lower_bounds(opt, lo.data());
  nl.set_upper_bounds(opt, hi.data());
  nl.set_min_objective(opt, epigraph_objective, nullptr);
  Epigraph e{&eval, std::vector<double>(m)};
  std::vector<double> tol(m, 1e-12);
  nl.add_inequality_mconstraint(opt, m, epigraph_constraints, &e, tol.data());
  nl.set_xtol_abs1(opt, 1e-9);
  nl.set_maxeval(opt, max_evaluations);
  std::vector<double> v = u;
  v.push_back(std::fmin(1.0, eval.reflections(u.data(), nullptr)));
  std::vector<double> step(n, step_size);
  step[n - 1] = 0.05;
  nl.set_initial_step(opt, step.data());
  eval.current = &opt;
  double value = 0;
  nl.optimize(opt, v.data(), &value);
  eval.current = nullptr;
  nl.destroy(opt);
  v.pop_back();
  u = v;
}

}  // namespace

std::string figure_text(double v) {
  char buf[32];
  if (!(v < std::numeric_limits<double>::infinity())) return "inf";
  if (v >= 99999.5) return ">1e5";
  const int decimals = v < 9.9995 ? 3 : v < 99.995 ? 2 : v < 999.95 ? 1 : 0;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

namespace {

std::string percent(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", std::clamp(v, 0.0, 100.0));
  return buf;
}

std::string held_text(const Held& h, bool whole) {
  std::string k = std::to_string(h.part + 1);
  if (whole) return "element " + k + " held at " + (h.above ? "20x" : "1/20") + " its start";
  return "el " + k + " at " + (h.above ? "20x" : "1/20");
}

// The efficiency at the carrier: load point 1 over the points.
double carrier_efficiency(const Problem& problem, const std::vector<Part>& parts) {
  Complex z;
  double f = 0;
  Reactances how = Reactances::as_parts;
  if (problem.over == Over::points) {
    if (problem.points.empty()) return 100;
    f = problem.points.front().freq_mhz;
    z = problem.points.front().z;
    how = problem.how;
  } else {
    band::LoadAt load = problem.band_load.at(problem.carrier_mhz);
    if (!load.has_value()) return 100;
    f = problem.carrier_mhz;
    z = load.z;
  }
  double e = flow(parts, z, f, how, 1.0).efficiency_pct();
  return std::isfinite(e) ? e : 0;
}

}  // namespace

std::string result_text(const Problem& problem, const Result& r) {
  std::string t = "worst VSWR " + figure_text(r.worst_before) + " -> " +
                  figure_text(r.worst_after) + " " + over_text(problem);
  if (r.lossy)
    t += ", losses included: efficiency at the carrier " + percent(r.efficiency_before) + "% -> " +
         percent(r.efficiency_after) + "%";
  for (std::size_t k = 0; k < r.held.size(); ++k)
    t += (k ? ", " : "; ") + held_text(r.held[k], true);
  return t;
}

std::string result_text(const Problem& problem, const Result& r, const std::string& lead,
                        std::size_t width) {
  std::string whole = lead + result_text(problem, r);
  if (whole.size() <= width) return whole;
  std::string t = lead + "VSWR " + figure_text(r.worst_before) + "->" + figure_text(r.worst_after);
  if (r.lossy)
    t += ", eff " + percent(r.efficiency_before) + "->" + percent(r.efficiency_after) + "%";
  if (r.held.size() == 1)
    t += ", " + held_text(r.held.front(), false);
  else if (!r.held.empty())
    t += ", " + std::to_string(r.held.size()) + " els at bounds";
  return t;
}

std::string why_not(const Problem& problem) {
  if (problem.parts.empty()) return "no elements";
  if (!(problem.z0 > 0)) return "no Z0";
  if (problem.over == Over::points ? problem.points.empty()
                                   : problem.band_load.empty() || !(problem.carrier_mhz > 0))
    return problem.over == Over::band ? "the carrier, load point 1, is missing" : "no load point";
  bool all_fixed = true;
  for (std::size_t k = 0; k < problem.parts.size(); ++k)
    if (k >= problem.fixed.size() || !problem.fixed[k]) all_fixed = false;
  if (all_fixed) return "every element is fixed";
  if (problem.over == Over::band && targets_of(problem).f.empty()) return "no band";
  if (std::string why; nlopt(&why) == nullptr) return "NLopt cannot be loaded: " + why;
  return {};
}

std::string over_text(const Problem& problem) {
  std::size_t n = targets_of(problem).f.size();
  if (problem.over == Over::points)
    return "over " + std::to_string(n) + (n == 1 ? " load point" : " load points");
  return "over the band (" + std::to_string(n) + (n == 1 ? " frequency)" : " frequencies)");
}

double worst_vswr(const Problem& problem, const std::vector<Part>& parts) {
  Targets t = targets_of(problem);
  double worst = 0;
  for (std::size_t k = 0; k < t.f.size(); ++k)
    worst = std::fmax(worst, gamma_of(input_impedance(parts, t.z[k], t.f[k], t.how), problem.z0));
  return vswr_of_gamma(worst);
}

Result fit(const Problem& problem, const std::function<bool(double)>& progress) {
  Result result;
  result.parts = problem.parts;
  result.worst_before = worst_vswr(problem, problem.parts);
  result.lossy = std::any_of(problem.parts.begin(), problem.parts.end(),
                             [](const Part& p) { return p.q > 0; });
  result.efficiency_before = result.efficiency_after = carrier_efficiency(problem, problem.parts);
  Evaluator eval(problem, progress);
  eval.lib = nlopt();
  std::size_t n = eval.free_count();
  if (n == 0 || eval.target_count() == 0 || eval.lib == nullptr) {
    result.worst_after = result.worst_before;
    return result;
  }
  eval.reflections(std::vector<double>(n, 0.0).data(), nullptr);  // the present values
  const int samples = 256 + 128 * static_cast<int>(n);
  for (std::vector<double> u : spread_starts(eval, n, samples, 4 + 2 * n)) {
    if (eval.stopped() || eval.best() <= kMatched) break;
    // A smooth bound of the worst, ever closer to it.
    for (int squarings : {3, 6})  // p 8, then 64
      if (!eval.stopped()) descend(eval, u, squarings, 150 * static_cast<int>(n));
  }
  // The best found polished on the worst itself, coarsely then finely.
  for (double step : {0.1, 0.005}) {
    if (eval.stopped() || eval.best() <= kMatched) break;
    std::vector<double> u = eval.best_u();
    polish(eval, u, step, 3000);
  }
  std::vector<double> best = eval.best_u();
  eval.set(best.data());
  result.parts = eval.parts();
  result.worst_after = worst_vswr(problem, result.parts);
  result.efficiency_after = carrier_efficiency(problem, result.parts);
  result.evaluations = eval.evaluations();
  result.stopped = eval.stopped();
  return result;
}

}  // namespace vespad::fit
