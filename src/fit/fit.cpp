#include "fit/fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>

#include "fit/nlopt_library.h"

namespace vespad::fit {
namespace {

// |Γ| below this is a match (VSWR 1.0000002): nothing better to look for.
constexpr double kMatched = 1e-7;
// Figures (VSWR) within this of the best are as good: among them the
// higher efficiency wins.
constexpr double kTie = 1e-4;

const double kBound = std::log(kRatioBound);

// The frequencies the fit looks at, with the load at each; with limits,
// the limited frequencies of the band, each with its limit and the line's
// length there (0: none).
struct Targets {
  std::vector<double> f;
  std::vector<Complex> z;
  Reactances how = Reactances::as_entered;
  bool limited = false;
  std::vector<double> limit, line_degrees;
  double line_zc = 0;
};

}  // namespace

bool has_limits(const Problem& problem) {
  return problem.over == Over::band && !band::limited_frequencies(problem.band).empty();
}

namespace {

// The targets of the objective (`all_band`: every frequency of the band,
// as the worst VSWR is told).
Targets targets_of(const Problem& problem, bool all_band = false) {
  Targets t;
  if (problem.over == Over::band && !all_band && has_limits(problem)) {
    t.how = Reactances::as_parts;
    t.limited = true;
    t.line_zc = problem.band.line_z0 > 0 ? problem.band.line_z0 : problem.z0;
    for (const band::LimitedFrequency& l : band::limited_frequencies(problem.band)) {
      double f = problem.carrier_mhz + l.offset_khz / 1000;
      band::LoadAt load = problem.band_load.at(f);
      if (!load.has_value()) continue;
      t.f.push_back(f);
      t.z.push_back(load.z);
      t.limit.push_back(l.limit_vswr);
      t.line_degrees.push_back(problem.band.line_degrees * (f / problem.carrier_mhz));
    }
    return t;
  }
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

bool lossy(const Problem& problem) {
  return std::any_of(problem.parts.begin(), problem.parts.end(),
                     [](const Part& p) { return has_loss(p); });
}

// A limit ratio (VSWR - 1) / (limit - 1) from |Γ|: 2|Γ| / ((1 - |Γ|)
// (limit - 1)); kHugeRatio for a total reflection, finite so that the
// search's sums and squares stay finite.
constexpr double kHugeRatio = 1e150;
double ratio_of(double g, double limit) {
  if (!(g < 1)) return kHugeRatio;
  return std::fmin(kHugeRatio, 2 * g / ((1 - g) * (limit - 1)));
}

// How much a shortfall below the floor weighs against the reflection in the
// descents, which take no constraints: a point 1 % short of the floor counts
// as 0.05 of |Γ| worse.
constexpr double kPenalty = 5;

// The network with the free parts' reactances set from the search's
// variables: u = ln(X / X0), so the sign stays and the bounds are ±ln 20.
// Every evaluation gives the value of each target (its reflection |Γ|, or
// with limits its limit ratio at the transmitter) and the lowest
// efficiency; among those that meet the floor it keeps the best (the
// lowest worst value, and within kTie of its figure the highest
// efficiency).
class Evaluator {
 public:
  Evaluator(const Problem& problem, const std::function<bool(double)>& progress)
      : problem_(problem),
        targets_(targets_of(problem)),
        work_(problem.parts),
        lossy_(lossy(problem)),
        floor_(problem.min_efficiency_pct / 100),
        progress_(progress) {
    for (std::size_t k = 0; k < problem.parts.size(); ++k) {
      if (k < problem.fixed.size() && problem.fixed[k]) continue;
      const TwoPart& two = problem.parts[k].two;
      if (two.form != ElementForm::plain && two.resonance_free) {
        free_.push_back(k);
        moves_.push_back(Moves::coil);
        free_.push_back(k);
        moves_.push_back(Moves::capacitor);
      } else {
        free_.push_back(k);
        moves_.push_back(Moves::whole);
      }
    }
  }

  std::size_t free_count() const { return free_.size(); }
  // The part of search variable d and what of it the variable moves, and
  // whether d and d + 1 scale whole parts next to each other (no fixed part
  // between; a freed resonance's coil and capacitor are in no such run).
  const Part& free_part(std::size_t d) const { return problem_.parts[free_[d]]; }
  std::size_t part_of(std::size_t d) const { return free_[d]; }
  Moves moves(std::size_t d) const { return moves_[d]; }
  bool next_to(std::size_t d) const {
    return d + 1 < free_.size() && free_[d + 1] == free_[d] + 1 && moves_[d] == Moves::whole &&
           moves_[d + 1] == Moves::whole;
  }
  std::size_t target_count() const { return targets_.f.size(); }
  long evaluations() const { return evaluations_; }
  bool stopped() const { return stopped_; }
  bool has_floor() const { return lossy_ && floor_ > 0; }
  bool limited() const { return targets_.limited; }
  // The figure of a worst value: the VSWR, or with limits the ratio itself.
  double figure(double value) const { return limited() ? value : vswr_of_gamma(value); }
  // The worst value of a figure.
  double value_of_figure(double figure) const {
    return limited() ? figure : (figure - 1) / (figure + 1);
  }
  // The largest value the epigraph's t may take (a ratio is unbounded).
  double value_high() const { return limited() ? kHugeRatio : 1.0; }
  double floor() const { return floor_; }
  const NloptLibrary* lib = nullptr;  // set before a search starts
  nlopt_opt* current = nullptr;

  void set(const double* u) {
    for (std::size_t k = 0; k < free_.size(); ++k) {
      const Part& from = problem_.parts[free_[k]];
      Part& part = work_[free_[k]];
      const double s = std::exp(u[k]);
      switch (moves_[k]) {
        case Moves::whole:
          part.react = from.react * s;
          // A tank or a branch keeps its resonance: L times s and C over s
          // scale its whole impedance by s at every frequency, as the
          // reactance of a classic element is scaled.
          if (from.two.form != ElementForm::plain) {
            part.two.l_uh = from.two.l_uh * s;
            part.two.c_pf = from.two.c_pf / s;
          }
          break;
        // A freed resonance: the coil's variable comes first, then the
        // capacitor's; the reactance at its own frequency follows both.
        case Moves::coil:
          part.two.l_uh = from.two.l_uh * s;
          break;
        case Moves::capacitor:
          part.two.c_pf = from.two.c_pf * s;
          part.react = walked_lossless_impedance(part.two, part.freq_mhz).imag();
          break;
      }
    }
  }
  const std::vector<Part>& parts() const { return work_; }

  struct Value {
    double worst = 0;       // the worst |Γ| (or limit ratio)
    double lowest_eff = 1;  // the lowest efficiency, 0 to 1
  };

  // The value at every target into `values`, each efficiency into `effs`
  // (either may be null).
  Value evaluate(const double* u, double* values, double* effs) {
    set(u);
    ++evaluations_;
    Value v;
    for (std::size_t k = 0; k < targets_.f.size(); ++k) {
      // One walk gives the input and, with losses, the efficiency.
      double e = 1.0;
      Complex z = lossy_
                      ? input_and_efficiency(work_, targets_.z[k], targets_.f[k], targets_.how, e)
                      : input_impedance(work_, targets_.z[k], targets_.f[k], targets_.how);
      double g;
      if (targets_.limited) {
        if (targets_.line_degrees[k] > 0)
          z = through_line(z, targets_.line_zc, targets_.line_degrees[k]);
        g = ratio_of(reflection_magnitude(z, problem_.z0), targets_.limit[k]);
      } else {
        g = reflection_magnitude(z, problem_.z0);
      }
      if (values) values[k] = g;
      v.worst = std::fmax(v.worst, g);
      if (effs) effs[k] = e;
      v.lowest_eff = std::fmin(v.lowest_eff, e);
    }
    consider(v, u);
    const double here = v.worst + kPenalty * shortfall(v);
    if (!suspended_ && here < watched_merit_) {
      watched_merit_ = here;
      watched_u_.assign(u, u + free_.size());
    }
    if (progress_ && !stopped_ && evaluations_ % 512 == 0 &&
        !progress_(figure(best_u_.empty() ? value_high() : best_.worst))) {
      stopped_ = true;
      if (current) lib->force_stop(*current);
    }
    return v;
  }

  double shortfall(const Value& v) const {
    return has_floor() ? std::fmax(0.0, floor_ - v.lowest_eff) : 0.0;
  }
  bool feasible(const Value& v) const { return shortfall(v) == 0; }

  // The best that meets the floor (none yet: found() false).
  bool found() const { return !best_u_.empty(); }
  const Value& best() const { return best_; }
  const std::vector<double>& best_u() const { return best_u_; }
  // The lowest reflection found among values that meet the floor.
  double lowest_worst() const { return lowest_worst_; }
  // While suspended, what is evaluated is no result (it lies past a bound).
  void suspend(bool on) { suspended_ = on; }
  // The highest lowest efficiency found.
  double highest_eff() const { return highest_eff_; }
  // Where a local search got to, whatever point it hands back: the lowest
  // merit (the worst value plus the penalty of a shortfall) evaluated since
  // watch().
  void watch() {
    watched_merit_ = std::numeric_limits<double>::infinity();
    watched_u_.clear();
  }
  double watched_merit() const { return watched_merit_; }
  const std::vector<double>& watched_u() const { return watched_u_; }

 private:
  void consider(const Value& v, const double* u) {
    if (suspended_) return;
    highest_eff_ = std::fmax(highest_eff_, v.lowest_eff);
    if (!feasible(v)) return;
    lowest_worst_ = std::fmin(lowest_worst_, v.worst);
    const double window = figure(lowest_worst_) + kTie;
    auto within = [&](const Value& w) { return figure(w.worst) <= window; };
    bool take = !found() || v.worst < best_.worst;
    if (lossy_ && found()) {
      // Within the window the higher efficiency wins; the best found
      // always lies within it.
      if (!within(best_))
        take = within(v);
      else
        take = within(v) && (v.lowest_eff > best_.lowest_eff ||
                             (v.lowest_eff == best_.lowest_eff && v.worst < best_.worst));
    }
    if (take) {
      best_ = v;
      best_u_.assign(u, u + free_.size());
    }
  }

  const Problem& problem_;
  Targets targets_;
  std::vector<Part> work_;
  std::vector<std::size_t> free_;  // the part of each variable
  std::vector<Moves> moves_;       // and what of it the variable moves
  bool lossy_;
  double floor_;  // 0 to 1
  const std::function<bool(double)>& progress_;
  long evaluations_ = 0;
  bool stopped_ = false;
  bool suspended_ = false;
  Value best_;
  std::vector<double> best_u_;
  double lowest_worst_ = std::numeric_limits<double>::infinity();
  double highest_eff_ = 0;
  double watched_merit_ = std::numeric_limits<double>::infinity();
  std::vector<double> watched_u_;
};

// The worst reflection eased into a smooth bound of it, its p-norm over the
// targets: a descent on it follows the long valleys where several
// reflections are equal, which the worst reflection's kinks hide. Plus the
// penalty of a shortfall below the floor.
struct Smoothed {
  Evaluator* eval;
  int squarings;  // p = 2^squarings
  std::vector<double> gammas;
};

double smoothed_objective(unsigned n, const double* u, double* grad, void* data) {
  (void)n;
  (void)grad;  // derivative-free methods only
  auto* s = static_cast<Smoothed*>(data);
  Evaluator::Value v = s->eval->evaluate(u, s->gammas.data(), nullptr);
  double penalty = kPenalty * s->eval->shortfall(v);
  if (!(v.worst > 0)) return penalty;
  double sum = 0;
  for (double g : s->gammas) {
    double t = g / v.worst;  // at most 1: nothing overflows
    for (int k = 0; k < s->squarings; ++k) t *= t;
    sum += t;
  }
  return v.worst * std::pow(sum, 1.0 / (1 << s->squarings)) + penalty;
}

// The box of the search's variables, and for the epigraph's one more, t.
void set_box(const NloptLibrary& nl, nlopt_opt opt, std::size_t n, bool epigraph, double t_high) {
  std::vector<double> lo(n, -kBound), hi(n, kBound);
  if (epigraph) {
    lo.push_back(0);
    hi.push_back(t_high);
  }
  nl.set_lower_bounds(opt, lo.data());
  nl.set_upper_bounds(opt, hi.data());
}

double run(Evaluator& eval, nlopt_opt opt, std::vector<double>& v) {
  const NloptLibrary& nl = *eval.lib;
  eval.current = &opt;
  double value = 0;
  nl.optimize(opt, v.data(), &value);
  eval.current = nullptr;
  nl.destroy(opt);
  return value;
}

// A descent on the smoothed worst reflection (its p-norm, p =
// 2^squarings) by the subplex method, from u (left holding where it ended);
// returns the smoothed value there.
double descend(Evaluator& eval, std::vector<double>& u, int squarings, int max_evaluations) {
  const NloptLibrary& nl = *eval.lib;
  auto n = static_cast<unsigned>(u.size());
  nlopt_opt opt = nl.create(NLOPT_LN_SBPLX, n);
  set_box(nl, opt, n, false, 0);
  Smoothed smoothed{&eval, squarings, std::vector<double>(eval.target_count())};
  nl.set_min_objective(opt, smoothed_objective, &smoothed);
  nl.set_ftol_rel(opt, 1e-12);
  nl.set_xtol_abs1(opt, 1e-9);
  nl.set_stopval(opt, kMatched);
  nl.set_maxeval(opt, max_evaluations);
  std::vector<double> step(n, 0.3);
  nl.set_initial_step(opt, step.data());
  return run(eval, opt, u);
}

// The polish works on the epigraph: minimise t with |Γ_k(u)| <= t for every
// target, and the floor as constraints of its own (floor - e_k <= 0), the
// variables being u and then t. The efficiency search swaps their parts:
// maximise t (minimise -t) with e_k >= t, and |Γ_k| <= cap when a cap is
// set.
double last_variable(unsigned n, const double* v, double* grad, void* data) {
  (void)grad;
  return data ? -v[n - 1] : v[n - 1];
}

struct Epigraph {
  Evaluator* eval;
  bool efficiency;  // maximise the lowest efficiency
  double cap;       // |Γ| at most this, in the efficiency search (> 1: none)
  std::vector<double> gammas, effs;
};

void epigraph_constraints(unsigned m, double* result, unsigned n, const double* v, double* grad,
                          void* data) {
  (void)grad;
  auto* e = static_cast<Epigraph*>(data);
  e->eval->evaluate(v, e->gammas.data(), e->effs.data());
  const std::size_t targets = e->gammas.size();
  const double t = v[n - 1];
  for (std::size_t k = 0; k < targets; ++k) {
    if (e->efficiency) {
      result[k] = t - e->effs[k];
      if (m > targets) result[targets + k] = e->gammas[k] - e->cap;
    } else {
      result[k] = e->gammas[k] - t;
      if (m > targets) result[targets + k] = e->eval->floor() - e->effs[k];
    }
  }
}

// The polish by sequential quadratic programming (NLopt's SLSQP) on the
// epigraph of the squared reflections, smooth even where a reflection is
// 0: minimise t with |Γ_k|² <= t (and the floor), or with `efficiency`
// maximise t with e_k >= t (and |Γ_k|² within cap²). The derivatives by
// forward differences, one evaluation per free part, stepping back where
// the bound is near. Where a valley of equal reflections curves, this goes
// down it in a few dozen steps that COBYLA's linear models take thousands
// for.
struct Sqp {
  Evaluator* eval;
  bool efficiency;
  double cap2;  // > 1: none
  std::vector<double> g, e, g1, e1, u1;
};

double sqp_objective(unsigned n, const double* v, double* grad, void* data) {
  const double sign = data ? -1 : 1;
  if (grad) {
    std::fill(grad, grad + n, 0.0);
    grad[n - 1] = sign;
  }
  return sign * v[n - 1];
}

void sqp_constraints(unsigned m, double* result, unsigned n, const double* v, double* grad,
                     void* data) {
  auto* s = static_cast<Sqp*>(data);
  const std::size_t targets = s->g.size(), nu = n - 1;
  const bool second = m > targets;
  const double t = v[nu];
  s->eval->evaluate(v, s->g.data(), s->e.data());
  for (std::size_t k = 0; k < targets; ++k) {
    const double g2 = s->g[k] * s->g[k];
    if (s->efficiency) {
      result[k] = t - s->e[k];
      if (second) result[targets + k] = g2 - s->cap2;
    } else {
      result[k] = g2 - t;
      if (second) result[targets + k] = s->eval->floor() - s->e[k];
    }
  }
  if (!grad) return;
  std::fill(grad, grad + static_cast<std::size_t>(m) * n, 0.0);
  for (std::size_t k = 0; k < targets; ++k) {
    grad[k * n + nu] = s->efficiency ? 1 : -1;
  }
  s->u1.assign(v, v + nu);
  for (std::size_t d = 0; d < nu; ++d) {
    const double h = v[d] + 1e-7 <= kBound ? 1e-7 : -1e-7;
    s->u1[d] = v[d] + h;
    s->eval->evaluate(s->u1.data(), s->g1.data(), s->e1.data());
    s->u1[d] = v[d];
    for (std::size_t k = 0; k < targets; ++k) {
      const double dg2 = (s->g1[k] * s->g1[k] - s->g[k] * s->g[k]) / h;
      const double de = (s->e1[k] - s->e[k]) / h;
      if (s->efficiency) {
        grad[k * n + d] = -de;
        if (second) grad[(targets + k) * n + d] = dg2;
      } else {
        grad[k * n + d] = dg2;
        if (second) grad[(targets + k) * n + d] = -de;
      }
    }
  }
}

constexpr int kSqpSteps = 200;
// How many times the best is polished at most, each from where the last
// one got to.
constexpr int kPolishRounds = 10;

void polish_sqp(Evaluator& eval, std::vector<double>& u, int max_steps, bool efficiency = false,
                double cap = 2) {
  const NloptLibrary& nl = *eval.lib;
  auto n = static_cast<unsigned>(u.size() + 1);
  const auto targets = static_cast<unsigned>(eval.target_count());
  const bool second = efficiency ? cap <= 1 : eval.has_floor();
  const unsigned m = second ? 2 * targets : targets;
  nlopt_opt opt = nl.create(NLOPT_LD_SLSQP, n);
  const double t_high = efficiency ? 1.0 : eval.value_high() * eval.value_high();
  set_box(nl, opt, u.size(), true, t_high);
  nl.set_min_objective(opt, sqp_objective, efficiency ? &eval : nullptr);
  Sqp s{&eval,
        efficiency,
        cap * cap,
        std::vector<double>(targets),
        std::vector<double>(targets),
        std::vector<double>(targets),
        std::vector<double>(targets),
        {}};
  std::vector<double> tol(m, 1e-14);
  nl.add_inequality_mconstraint(opt, m, sqp_constraints, &s, tol.data());
  nl.set_xtol_abs1(opt, 1e-10);
  nl.set_ftol_rel(opt, 1e-14);
  nl.set_maxeval(opt, max_steps);
  std::vector<double> v = u;
  Evaluator::Value start = eval.evaluate(u.data(), nullptr, nullptr);
  v.push_back(efficiency ? start.lowest_eff : std::fmin(t_high, start.worst * start.worst));
  eval.watch();
  run(eval, opt, v);
  v.pop_back();
  for (double& x : v) x = std::clamp(x, -kBound, kBound);
  u = v;
  // Where the steps run out on a long flat valley, NLopt may hand back a
  // point no better than the start though its steps went lower (seen on a
  // lossy ladder whose optimum is a ridge, whatever the constraints'
  // tolerance): the polish goes on from where they got to, the lowest
  // merit they evaluated.
  if (efficiency || eval.watched_u().empty()) return;
  const Evaluator::Value end = eval.evaluate(u.data(), nullptr, nullptr);
  if (eval.watched_merit() < end.worst + kPenalty * eval.shortfall(end)) u = eval.watched_u();
}

// The global phase: the present values and a low-discrepancy spread of
// starts over the whole box (Halton's sequence, the first primes as bases:
// fixed, so the fit is deterministic), each worth one evaluation; the best
// of them (the reflection plus the penalty of a shortfall), far enough apart
// to lie in different valleys, come back in order, the present values
// first.
constexpr int kPrimes[] = {2, 3, 5, 7, 11, 13, 17, 19};
double halton(int index, int base) {
  double f = 1, v = 0;
  for (int i = index; i > 0; i /= base) {
    f /= base;
    v += f * (i % base);
  }
  return v;
}

double merit(const Evaluator& eval, const Evaluator::Value& v) {
  return v.worst + kPenalty * eval.shortfall(v);
}

// The runs of free parts of one kind side by side (all series or all
// parallel, no fixed part between) with a coil and a capacitor among them,
// as [first, last] search variables: a run near resonance is one part of a
// huge or a tiny reactance, and lossy, within a valley far too narrow for
// a spread of samples to find.
std::vector<std::pair<std::size_t, std::size_t>> resonant_runs(const Evaluator& eval,
                                                               std::size_t n) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t d = 0; d < n;) {
    std::size_t last = d;
    bool both = false;
    while (eval.next_to(last) && eval.free_part(last + 1).series == eval.free_part(d).series) {
      ++last;
      both = both || (eval.free_part(last).react > 0) != (eval.free_part(d).react > 0);
    }
    if (both) runs.emplace_back(d, last);
    d = last + 1;
  }
  return runs;
}

// How often a run is brought near resonance in the second spread, and the
// smallest share of the run's reactance (or susceptance) left over.
constexpr double kNearResonance = 0.7;
// The share of the starts taken from the spread near resonance: 1 in 4 more.
constexpr std::size_t kNearShare = 4;
const double kLeastShare = std::log(1e-3);

// Brings the run [first, last] of u near resonance: the part `pick` (or,
// where that would take it past its bounds, the next of the run) takes the
// value that leaves `share` of the others' total reactance (series) or
// susceptance (parallel), of either sign.
void near_resonance(const Evaluator& eval, std::vector<double>& u, std::size_t first,
                    std::size_t last, std::size_t pick, double share) {
  const bool series = eval.free_part(first).series;
  auto value = [&](std::size_t j) {
    const double x = eval.free_part(j).react * std::exp(u[j]);
    return series ? x : -1 / x;
  };
  double total = 0;
  for (std::size_t j = first; j <= last; ++j) total += value(j);
  const std::size_t count = last - first + 1;
  for (std::size_t t = 0; t < count; ++t) {
    const std::size_t j = first + (pick + t) % count;
    const double want = -(total - value(j)) * (1 - share);
    const double ratio = (series ? want : -1 / want) / eval.free_part(j).react;
    if (!(ratio > 0) || std::fabs(std::log(ratio)) > kBound) continue;
    u[j] = std::log(ratio);
    return;
  }
}

// The ends of the ridges through u along its resonant runs: one part of a
// run at either bound, another of the run taking up the difference so that
// the run's total reactance (series) or susceptance (parallel) stays. A
// lossless run is the same all along its ridge; a lossy one loses more or
// less along it, and the optimum of a lossy ladder often lies at an end,
// a valley away from where the search found the ridge.
std::vector<std::vector<double>> ridge_ends(
    const Evaluator& eval, const std::vector<double>& u,
    const std::vector<std::pair<std::size_t, std::size_t>>& runs) {
  std::vector<std::vector<double>> ends;
  for (const auto& [first, last] : runs) {
    const bool series = eval.free_part(first).series;
    auto value = [&](const std::vector<double>& at, std::size_t j) {
      const double x = eval.free_part(j).react * std::exp(at[j]);
      return series ? x : -1 / x;
    };
    double total = 0;
    for (std::size_t j = first; j <= last; ++j) total += value(u, j);
    for (std::size_t j = first; j <= last; ++j) {
      for (double bound : {-kBound, kBound}) {
        if (std::fabs(u[j] - bound) < 1e-6) continue;
        std::vector<double> end = u;
        end[j] = bound;
        for (std::size_t i = first; i <= last; ++i) {
          if (i == j) continue;
          double rest = 0;
          for (std::size_t k = first; k <= last; ++k)
            if (k != i) rest += value(end, k);
          const double want = total - rest;
          const double ratio = (series ? want : -1 / want) / eval.free_part(i).react;
          if (!(ratio > 0) || std::fabs(std::log(ratio)) > kBound) continue;
          end[i] = std::log(ratio);
          ends.push_back(end);
          break;
        }
      }
    }
  }
  return ends;
}

std::vector<std::vector<double>> spread_starts(Evaluator& eval, std::size_t n, int samples,
                                               std::size_t keep) {
  // The spread over the box, and a second as large where a coil and a
  // capacitor sit side by side, their runs brought near resonance, drawn by
  // a fixed generator.
  std::vector<std::pair<double, std::vector<double>>> plain, near;
  std::vector<double> u(n);
  const std::vector<std::pair<std::size_t, std::size_t>> runs = resonant_runs(eval, n);
  std::uint64_t state = 29;
  auto uniform = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  const int all = runs.empty() ? samples : 2 * samples;
  for (int k = 1; k <= all && !eval.stopped(); ++k) {
    for (std::size_t d = 0; d < n; ++d) u[d] = -kBound + 2 * kBound * halton(k, kPrimes[d % 8]);
    for (const auto& [first, last] : runs) {
      if (k <= samples || uniform() >= kNearResonance) continue;
      const double share = std::exp(kLeastShare * uniform()) * (uniform() < 0.5 ? 1 : -1);
      const auto pick = static_cast<std::size_t>(uniform() * static_cast<double>(last - first + 1));
      near_resonance(eval, u, first, last, pick, share);
    }
    (k <= samples ? plain : near)
        .emplace_back(merit(eval, eval.evaluate(u.data(), nullptr, nullptr)), u);
  }
  // The best of each, far enough apart: those near resonance look better
  // than most of the box and would crowd out the others' valleys, so they
  // come in a share of their own.
  std::vector<std::vector<double>> starts{std::vector<double>(n, 0.0)};
  auto take = [&](std::vector<std::pair<double, std::vector<double>>>& tried, std::size_t count) {
    std::stable_sort(tried.begin(), tried.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::size_t until = starts.size() + count;
    for (const auto& [value, point] : tried) {
      if (starts.size() >= until) break;
      bool apart = true;
      for (const std::vector<double>& s : starts) {
        double d2 = 0;
        for (std::size_t d = 0; d < n; ++d) d2 += (s[d] - point[d]) * (s[d] - point[d]);
        apart = apart && d2 > 0.25;
      }
      if (apart) starts.push_back(point);
    }
  };
  take(plain, keep);
  take(near, keep / kNearShare);
  return starts;
}

// The free parts whose bound binds: each at its bound (1/20 or 20x) is let
// go a little past it, the others free as before, and the worst reflection
// polished from the result; where that improves the figure by more than
// kTie, the bound held it. On a ridge of equal optima nothing improves.
std::vector<Held> held_parts(Evaluator& eval, const std::vector<double>& best) {
  std::vector<Held> held;
  const Evaluator::Value at = eval.evaluate(best.data(), nullptr, nullptr);
  const double figure = eval.figure(at.worst);
  for (std::size_t d = 0; d < best.size(); ++d) {
    if (eval.stopped()) break;
    if (std::fabs(best[d]) < kBound - 1e-3) continue;
    const bool above = best[d] > 0;
    // Past the bound by a factor of 1.5, the other bounds as they are.
    const NloptLibrary& nl = *eval.lib;
    auto n = static_cast<unsigned>(best.size() + 1);
    const auto targets = static_cast<unsigned>(eval.target_count());
    const unsigned m = eval.has_floor() ? 2 * targets : targets;
    nlopt_opt opt = nl.create(NLOPT_LN_COBYLA, n);
    std::vector<double> lo(best.size(), -kBound), hi(best.size(), kBound);
    (above ? hi[d] : lo[d]) += std::log(1.5) * (above ? 1 : -1);
    lo.push_back(0);
    hi.push_back(eval.value_high());
    nl.set_lower_bounds(opt, lo.data());
    nl.set_upper_bounds(opt, hi.data());
    nl.set_min_objective(opt, last_variable, nullptr);
    Epigraph e{&eval, false, 2, std::vector<double>(targets), std::vector<double>(targets)};
    std::vector<double> tol(m, 1e-12);
    nl.add_inequality_mconstraint(opt, m, epigraph_constraints, &e, tol.data());
    nl.set_xtol_abs1(opt, 1e-9);
    nl.set_maxeval(opt, 600);
    std::vector<double> v = best;
    v.push_back(std::fmin(eval.value_high(), at.worst));
    std::vector<double> step(n, 0.02);
    step[d] = 0.1;
    step[n - 1] = 0.02;
    nl.set_initial_step(opt, step.data());
    // What the search finds past the bound is no result: only the
    // figure it reaches counts here.
    eval.suspend(true);
    run(eval, opt, v);
    v.pop_back();
    Evaluator::Value past = eval.evaluate(v.data(), nullptr, nullptr);
    eval.suspend(false);
    if (eval.feasible(past) && eval.figure(past.worst) < figure - kTie)
      held.push_back({eval.part_of(d), above, eval.moves(d)});
  }
  return held;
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
  const bool coil = h.moves == Moves::coil, part = h.moves != Moves::whole;
  if (whole)
    return "element " + k + (part ? coil ? "'s coil" : "'s capacitor" : "") + " held at " +
           (h.above ? "20x" : "1/20") + " its start";
  return "el " + k + (part ? coil ? " L" : " C" : "") + " at " + (h.above ? "20x" : "1/20");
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
  if (r.limited)
    t += ", largest limit ratio " + figure_text(r.ratio_before) + " -> " +
         figure_text(r.ratio_after);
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
  if (r.limited) t += ", ratio " + figure_text(r.ratio_before) + "->" + figure_text(r.ratio_after);
  if (r.lossy)
    t += ", eff " + percent(r.efficiency_before) + "->" + percent(r.efficiency_after) + "%";
  if (r.held.size() == 1)
    t += ", " + held_text(r.held.front(), false);
  else if (!r.held.empty())
    t += ", " + std::to_string(r.held.size()) + " held";
  return t;
}

Refusal why_not(const Problem& problem) {
  if (problem.parts.empty()) return Refusal::no_elements;
  if (!(problem.z0 > 0)) return Refusal::no_z0;
  if (problem.over == Over::points ? problem.points.empty()
                                   : problem.band_load.empty() || !(problem.carrier_mhz > 0))
    return problem.over == Over::band ? Refusal::no_carrier : Refusal::no_load_point;
  bool all_fixed = true;
  for (std::size_t k = 0; k < problem.parts.size(); ++k)
    if (k >= problem.fixed.size() || !problem.fixed[k]) all_fixed = false;
  if (all_fixed) return Refusal::all_fixed;
  if (problem.over == Over::band && targets_of(problem, true).f.empty()) return Refusal::no_band;
  if (has_limits(problem) && targets_of(problem).f.empty()) return Refusal::no_limited_load;
  return Refusal::none;
}

std::string over_text(const Problem& problem) {
  std::size_t n = targets_of(problem, true).f.size();
  if (problem.over == Over::points)
    return "over " + std::to_string(n) + (n == 1 ? " load point" : " load points");
  return "over the band (" + std::to_string(n) + (n == 1 ? " frequency)" : " frequencies)");
}

double worst_vswr(const Problem& problem, const std::vector<Part>& parts) {
  Targets t = targets_of(problem, true);
  double worst = 0;
  for (std::size_t k = 0; k < t.f.size(); ++k)
    worst = std::fmax(
        worst, reflection_magnitude(input_impedance(parts, t.z[k], t.f[k], t.how), problem.z0));
  return vswr_of_gamma(worst);
}

double largest_limit_ratio(const Problem& problem, const std::vector<Part>& parts) {
  if (!has_limits(problem)) return 0;
  return band::compute(parts, problem.band_load, problem.carrier_mhz, problem.z0, problem.band)
      .worst_ratio;
}

double lowest_efficiency_pct(const Problem& problem, const std::vector<Part>& parts) {
  if (!lossy(problem)) return 100;
  Targets t = targets_of(problem);
  double lowest = 1;
  for (std::size_t k = 0; k < t.f.size(); ++k)
    lowest = std::fmin(lowest, efficiency_ratio(parts, t.z[k], t.f[k], t.how));
  return 100 * lowest;
}

double default_floor_pct(const Problem& problem) {
  if (!lossy(problem)) return 0;
  return std::fmin(95.0, lowest_efficiency_pct(problem, problem.parts));
}

std::string out_of_reach_text(const Problem& problem, const Result& result) {
  return "no values within the bounds reach the efficiency floor of " +
         percent(problem.min_efficiency_pct) +
         "% (the best: " + percent(result.best_efficiency_pct) + "%)";
}

Result fit(const Problem& problem, const NloptLibrary& nlopt,
           const std::function<bool(double)>& progress) {
  Result result;
  result.parts = problem.parts;
  result.worst_before = worst_vswr(problem, problem.parts);
  result.lossy = lossy(problem);
  result.efficiency_before = result.efficiency_after = carrier_efficiency(problem, problem.parts);
  result.limited = has_limits(problem);
  result.ratio_before = result.ratio_after = largest_limit_ratio(problem, problem.parts);
  Evaluator eval(problem, progress);
  eval.lib = &nlopt;
  std::size_t n = eval.free_count();
  result.worst_after = result.worst_before;
  if (n == 0 || eval.target_count() == 0) return result;
  eval.lib->srand(29);  // the same search whatever ran before
  const std::vector<double> start(n, 0.0);
  const Evaluator::Value at_start = eval.evaluate(start.data(), nullptr, nullptr);
  auto matched = [&] { return eval.found() && eval.best().worst <= kMatched; };
  // Many short descents rather than a few long ones: over 900 random
  // problems of up to six elements against an independent optimiser, the
  // spread of starts found the valleys and the polish went down them, all
  // within 0.002 (tests/fit/reference_optimum.py, seeds 29, 7 and 11).
  // Where most of the box reflects nearly everything (a ladder far from a
  // match, tests/fit/six_ladder.toml), half as many samples ranked the
  // starts by noise and missed the one narrow valley of the optimum.
  const int samples = 512 + 256 * static_cast<int>(n);
  const std::size_t keep = 32 + 16 * n;
  const int descent = 40 * static_cast<int>(n);
  // The descents' ends, by their merit.
  std::vector<std::pair<double, std::vector<double>>> ends;
  for (std::vector<double> u : spread_starts(eval, n, samples, keep)) {
    if (eval.stopped() || matched()) break;
    // A smooth bound of the worst, ever closer to it.
    for (int squarings : {3, 6})  // p 8, then 64
      if (!eval.stopped()) descend(eval, u, squarings, descent);
    ends.emplace_back(merit(eval, eval.evaluate(u.data(), nullptr, nullptr)), u);
  }
  std::stable_sort(ends.begin(), ends.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // No value met the floor yet: the highest lowest efficiency, raised from
  // the start and from the best ends until one meets the floor.
  if (eval.has_floor() && !eval.found()) {
    std::vector<std::vector<double>> from{start};
    for (std::size_t k = 0; k < ends.size() && k < 2; ++k) from.push_back(ends[k].second);
    for (std::vector<double> u : from) {
      if (eval.stopped() || eval.found()) break;
      polish_sqp(eval, u, kSqpSteps, true);
    }
    if (eval.found()) ends.insert(ends.begin(), {0.0, eval.best_u()});
  }
  if (!eval.found()) {
    // Out of reach: the network stays as it was.
    result.floor_out_of_reach = eval.has_floor() && !eval.stopped();
    result.best_efficiency_pct = 100 * std::fmax(eval.highest_eff(), at_start.lowest_eff);
    result.evaluations = eval.evaluations();
    result.stopped = eval.stopped();
    return result;
  }
  // The best ends polished on the worst itself (and the floor).
  std::vector<std::vector<double>> polished;
  for (std::size_t k = 0; k < ends.size() && k < 40; ++k) {
    if (eval.stopped() || matched()) break;
    std::vector<double> u = ends[k].second;
    polish_sqp(eval, u, kSqpSteps);
    polished.push_back(u);
  }
  // The best of them taken on down its valley by the subplex descent on
  // the sharpest bound of the worst, then polished again: a match of very
  // high Q lies at the end of a valley too narrow for the first steps.
  // Polished again while that gains: on a flat curved valley floor (a
  // lossy ladder whose optimum is a ridge of equal figures) one polish
  // runs out of steps well before its end.
  auto polish_on = [&](std::vector<double>& u) {
    for (int round = 0; round < kPolishRounds && !eval.stopped() && !matched(); ++round) {
      const double before = merit(eval, eval.evaluate(u.data(), nullptr, nullptr));
      polish_sqp(eval, u, kSqpSteps);
      if (!(merit(eval, eval.evaluate(u.data(), nullptr, nullptr)) < before * (1 - 1e-9))) break;
    }
  };
  if (!eval.stopped() && !matched()) {
    std::vector<double> u = eval.best_u();
    descend(eval, u, 9, 200 * static_cast<int>(n));
    polish_on(u);
  }
  // The best taken to the ends of each resonant run's ridge, and polished
  // from there: where the optimum lies against a bound, the search often
  // finds the valley next to it first.
  if (!eval.stopped() && !matched()) {
    const Evaluator::Value was = eval.best();
    const std::vector<double>& best = eval.best_u();
    std::vector<std::vector<double>> probes = ridge_ends(eval, best, resonant_runs(eval, n));
    // And each part that went more than half way to a bound taken to it.
    for (std::size_t d = 0; d < n; ++d) {
      if (std::fabs(best[d]) <= kBound / 2 || std::fabs(best[d]) >= kBound - 1e-6) continue;
      std::vector<double> u = best;
      u[d] = best[d] > 0 ? kBound : -kBound;
      probes.push_back(u);
    }
    for (std::vector<double> u : probes) {
      if (eval.stopped() || matched()) break;
      polish_on(u);
    }
    if (eval.best().worst < was.worst) {
      std::vector<double> u = eval.best_u();
      polish_on(u);
    }
  }
  // Among values as good, the higher efficiency: raised with the
  // reflections kept within kTie of the best, from the best and from each
  // polished end that comes near it.
  if (result.lossy && !eval.stopped()) {
    const double cap = eval.value_of_figure(eval.figure(eval.lowest_worst()) + kTie / 2);
    polished.insert(polished.begin(), eval.best_u());
    for (std::vector<double> u : polished) {
      if (eval.stopped()) break;
      if (eval.evaluate(u.data(), nullptr, nullptr).worst > 1.5 * cap + 1e-3) continue;
      polish_sqp(eval, u, kSqpSteps, true, cap);
    }
  }
  std::vector<double> best = eval.best_u();
  if (!eval.stopped()) result.held = held_parts(eval, best);
  eval.set(best.data());
  result.parts = eval.parts();
  result.worst_after = worst_vswr(problem, result.parts);
  // Never worse than the start where the start meets the floor: the search
  // and the figures walk the network alike, but should rounding tell them
  // apart, the start stands.
  const bool worse = result.limited ? result.ratio_after > result.ratio_before
                                    : result.worst_after > result.worst_before;
  if (worse && eval.feasible(at_start)) {
    result.parts = problem.parts;
    result.worst_after = result.worst_before;
    result.held.clear();
  }
  result.efficiency_after = carrier_efficiency(problem, result.parts);
  result.ratio_after = largest_limit_ratio(problem, result.parts);
  result.evaluations = eval.evaluations();
  result.stopped = eval.stopped();
  return result;
}

}  // namespace vespad::fit
