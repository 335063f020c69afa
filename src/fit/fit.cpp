#include "fit/fit.h"

#include <nlopt.h>

#include <algorithm>
#include <cmath>
#include <limits>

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

double gamma_of(Complex z_in, double z0) {
  if (!std::isfinite(z_in.real()) || !std::isfinite(z_in.imag())) return 1;
  return std::abs(z_in - z0) / std::abs(z_in + z0);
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
    if (progress_ && evaluations_ % 512 == 0 && !progress_(vswr_of_gamma(best_))) {
      stopped_ = true;
      if (current) nlopt_force_stop(*current);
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

double worst_objective(unsigned n, const double* u, double* grad, void* data) {
  (void)n;
  (void)grad;  // derivative-free methods only
  return static_cast<Evaluator*>(data)->reflections(u, nullptr);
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

// One search of `algorithm` from u (kept in u), within the bounds.
void search_global(Evaluator& eval, std::vector<double>& u, long max_evaluations) {
  auto n = static_cast<unsigned>(u.size());
  nlopt_opt opt = nlopt_create(NLOPT_G_MLSL_LDS, n);
  nlopt_opt local = nlopt_create(NLOPT_LN_SBPLX, n);
  nlopt_set_ftol_rel(local, 1e-10);
  nlopt_set_xtol_abs1(local, 1e-7);
  nlopt_set_maxeval(local, 400 * static_cast<int>(n));
  nlopt_set_local_optimizer(opt, local);
  nlopt_destroy(local);
  std::vector<double> lo(n, -std::log(kRatioBound)), hi(n, std::log(kRatioBound));
  nlopt_set_lower_bounds(opt, lo.data());
  nlopt_set_upper_bounds(opt, hi.data());
  nlopt_set_min_objective(opt, worst_objective, &eval);
  nlopt_set_maxeval(opt, static_cast<int>(max_evaluations));
  // A perfect match cannot be bettered; without this the sampling would go
  // on among equal optima, and its bookkeeping grows with every sample.
  nlopt_set_stopval(opt, kMatched);
  eval.current = &opt;
  double value = 0;
  nlopt_optimize(opt, u.data(), &value);
  eval.current = nullptr;
  nlopt_destroy(opt);
}

void polish(Evaluator& eval, std::vector<double>& u) {
  auto n = static_cast<unsigned>(u.size() + 1);
  auto m = static_cast<unsigned>(eval.target_count());
  nlopt_opt opt = nlopt_create(NLOPT_LN_COBYLA, n);
  std::vector<double> lo(n, -std::log(kRatioBound)), hi(n, std::log(kRatioBound));
  lo[n - 1] = 0;
  hi[n - 1] = 1;
  nlopt_set_lower_bounds(opt, lo.data());
  nlopt_set_upper_bounds(opt, hi.data());
  nlopt_set_min_objective(opt, epigraph_objective, nullptr);
  Epigraph e{&eval, std::vector<double>(m)};
  std::vector<double> tol(m, 1e-12);
  nlopt_add_inequality_mconstraint(opt, m, epigraph_constraints, &e, tol.data());
  nlopt_set_xtol_abs1(opt, 1e-9);
  nlopt_set_maxeval(opt, 3000);
  std::vector<double> v = u;
  v.push_back(std::fmin(1.0, eval.reflections(u.data(), nullptr)));
  std::vector<double> step(n, 0.05);
  nlopt_set_initial_step(opt, step.data());
  eval.current = &opt;
  double value = 0;
  nlopt_optimize(opt, v.data(), &value);
  eval.current = nullptr;
  nlopt_destroy(opt);
  v.pop_back();
  u = v;
}

}  // namespace

std::string why_not(const Problem& problem) {
  if (problem.parts.empty()) return "no elements";
  if (!(problem.z0 > 0)) return "no Z0";
  if (problem.over == Over::points ? problem.points.empty()
                                   : problem.band_load.empty() || !(problem.carrier_mhz > 0))
    return "no load point";
  bool all_fixed = true;
  for (std::size_t k = 0; k < problem.parts.size(); ++k)
    if (k >= problem.fixed.size() || !problem.fixed[k]) all_fixed = false;
  if (all_fixed) return "every element is fixed";
  if (problem.over == Over::band && targets_of(problem).f.empty()) return "no band";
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
  Evaluator eval(problem, progress);
  std::size_t n = eval.free_count();
  if (n == 0 || eval.target_count() == 0) {
    result.worst_after = result.worst_before;
    return result;
  }
  nlopt_srand(20261230);
  std::vector<double> start(n, 0.0);
  eval.reflections(start.data(), nullptr);  // the present values count too
  std::vector<double> u = start;
  search_global(eval, u, 20000 + 4000 * static_cast<long>(n));
  if (!eval.stopped() && eval.best() > kMatched) {
    u = eval.best_u();
    polish(eval, u);
  }
  std::vector<double> best = eval.best_u();
  eval.set(best.data());
  result.parts = eval.parts();
  result.worst_after = worst_vswr(problem, result.parts);
  result.evaluations = eval.evaluations();
  result.stopped = eval.stopped();
  return result;
}

}  // namespace vespad::fit
