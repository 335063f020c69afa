// The fit and the band figures, timed:
//   build-bench/bench/fit_bench            Google Benchmark's own report
//   build-bench/bench/fit_bench --table    the rows of the README table
// The fit of six elements over three load points and over a band of seven
// frequencies (goals: 100 ms and 300 ms), the band also held to limits with
// losses and an efficiency floor (300 ms), each against one evaluation of the
// whole network at every target frequency, which tells how many the search
// spent; and the band page's figures against the classic calculation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "band/band.h"
#include "fit/fit.h"
#include "fit_direct.h"
#include "median_table.h"
#include "nlopt/loader.h"

namespace {

constexpr int kRepetitions = 9;

vespad::Complex tower(double f) {
  double dk = (f - 1.0) * 1000;
  return {36 + 0.10 * dk, 0.72 * dk};
}

// A 90° tee, a series coil and capacitor, and a shunt capacitor at the input.
vespad::fit::Problem six_elements(vespad::fit::Over over) {
  using namespace vespad;
  fit::Problem p;
  p.parts = {{true, 42.43, 1.0}, {false, -42.43, 1.0}, {true, 42.43, 1.0},
             {true, 450.0, 1.0}, {true, -450.0, 1.0},  {false, -2000.0, 1.0}};
  p.fixed.assign(p.parts.size(), false);
  p.z0 = 50;
  p.over = over;
  p.points = {{1.0, tower(1.0)}, {0.990, tower(0.990)}, {1.010, tower(1.010)}};
  p.how = Reactances::as_parts;
  p.band_load = band::LoadModel::from_points(p.points);
  p.carrier_mhz = 1.0;
  return p;
}

// The same six elements with coils of Q 200 and capacitors of Q 2000,
// held to limits at all seven frequencies of the band (1.05 at the carrier,
// 1.1, 1.2 and 1.4 at 5, 10 and 15 kHz) through a line of 120 degrees and
// 75 ohms, and to the default efficiency floor.
vespad::fit::Problem six_elements_limited() {
  using namespace vespad;
  fit::Problem p = six_elements(fit::Over::band);
  for (Part& part : p.parts) part.q = part.react > 0 ? 200 : 2000;
  p.band.carrier_limit_vswr = 1.05;
  p.band.band_limits_vswr = {1.1, 1.2, 1.4};
  p.band.line_degrees = 120;
  p.band.line_z0 = 75;
  p.min_efficiency_pct = fit::default_floor_pct(p);
  return p;
}

// NLopt as the program loads it at the first fit.
const vespad::fit::NloptLibrary& nlopt_functions() {
  const outcome::Expected<const vespad::fit::NloptLibrary*> lib = vespad::nlopt::library();
  if (!lib) {
    std::fprintf(stderr, "fit_bench: NLopt cannot be loaded: %s\n", lib.error().text.c_str());
    std::exit(1);
  }
  return **lib;
}

long last_evaluations[3];

void fit_over(benchmark::State& state, vespad::fit::Over over) {
  vespad::fit::Problem p = six_elements(over);
  for (auto _ : state) {
    vespad::fit::Result r = vespad::fit::fit(p, nlopt_functions());
    benchmark::DoNotOptimize(r.worst_after);
    last_evaluations[static_cast<int>(over)] = r.evaluations;
  }
}
void BM_FitPoints(benchmark::State& state) {
  fit_over(state, vespad::fit::Over::points);
}
void BM_FitBand(benchmark::State& state) {
  fit_over(state, vespad::fit::Over::band);
}
void BM_FitBandLimits(benchmark::State& state) {
  vespad::fit::Problem p = six_elements_limited();
  for (auto _ : state) {
    vespad::fit::Result r = vespad::fit::fit(p, nlopt_functions());
    benchmark::DoNotOptimize(r.ratio_after);
    last_evaluations[2] = r.evaluations;
  }
}
BENCHMARK(BM_FitPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitBand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitBandLimits)->Unit(benchmark::kMillisecond);

// Two elements whose best values lie beyond the bounds: an L on 0.01 ohm
// started 40 times off its match, so the fit ends on a bound. Few local
// searches start there, and the global phase's sampling runs its course.
void BM_FitAtTheBounds(benchmark::State& state) {
  using namespace vespad;
  fit::Problem p;
  p.parts = {{true, 0.7 / 40, 1.0}, {false, -0.7 * 40, 1.0}};
  p.fixed = {false, false};
  p.z0 = 50;
  p.points = {{1.0, {0.01, 0}}};
  p.how = Reactances::as_parts;
  for (auto _ : state) {
    fit::Result r = fit::fit(p, nlopt_functions());
    benchmark::DoNotOptimize(r.worst_after);
  }
}
BENCHMARK(BM_FitAtTheBounds)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The fit against the same NLopt calls made directly from C (fit_direct.c):
// one run of the fit through a table of NLopt's functions that records every
// call, and what the fit's callbacks handed NLopt, then the replay in C.

namespace record {

const vespad::fit::NloptLibrary* real = nullptr;
bool unknown = false;  // an algorithm the baseline does not know

struct Opt {
  nlopt_algorithm alg = NLOPT_LN_SBPLX;
  unsigned n = 0;
  nlopt_func f = nullptr;
  void* f_data = nullptr;
  nlopt_mfunc mf = nullptr;
  void* mf_data = nullptr;
};

struct Call {
  int walks = 0, gradient = 0;
  double value = 0;
  long result = -1, grad = -1;  // offsets into `numbers`
};

std::deque<Opt> opts;
std::map<nlopt_opt, int> ids;
std::vector<fit_direct_event> events;
std::vector<long> event_values;  // offsets into `numbers`, one per event (-1: none)
std::vector<Call> calls;
std::vector<double> numbers;

long keep(const double* v, std::size_t n) {
  long at = static_cast<long>(numbers.size());
  numbers.insert(numbers.end(), v, v + n);
  return at;
}

void event(int kind, nlopt_opt opt, unsigned n = 0, unsigned m = 0, double value = 0,
           const double* values = nullptr, std::size_t count = 0) {
  fit_direct_event e{};
  e.kind = kind;
  e.opt = opt != nullptr ? ids.at(opt) : -1;
  e.n = n;
  e.m = m;
  e.value = value;
  events.push_back(e);
  event_values.push_back(values != nullptr ? keep(values, count) : -1);
}

// The walks of the network the fit's callback made, by its method: a
// subplex descent's objective walks once; SLSQP's and COBYLA's objective is
// the epigraph's variable (no walk) and their constraints walk once, and
// SLSQP's once more for each free part when it asks for derivatives.
int walks(const Opt& o, bool constraint, bool gradient, unsigned n) {
  switch (o.alg) {
    case NLOPT_LN_SBPLX:
      return constraint ? -1 : 1;
    case NLOPT_LD_SLSQP:
      return constraint ? 1 + (gradient ? static_cast<int>(n) - 1 : 0) : 0;
    case NLOPT_LN_COBYLA:
      return constraint ? 1 : 0;
    default:
      unknown = true;
      return 0;
  }
}

double objective(unsigned n, const double* x, double* grad, void* data) {
  const Opt& o = *static_cast<Opt*>(data);
  double v = o.f(n, x, grad, o.f_data);
  Call c;
  c.walks = walks(o, false, grad != nullptr, n);
  c.gradient = grad != nullptr;
  c.value = v;
  if (grad != nullptr) c.grad = keep(grad, n);
  calls.push_back(c);
  return v;
}

void constraints(unsigned m, double* result, unsigned n, const double* x, double* grad,
                 void* data) {
  const Opt& o = *static_cast<Opt*>(data);
  o.mf(m, result, n, x, grad, o.mf_data);
  Call c;
  c.walks = walks(o, true, grad != nullptr, n);
  c.gradient = grad != nullptr;
  c.result = keep(result, m);
  if (grad != nullptr) c.grad = keep(grad, static_cast<std::size_t>(m) * n);
  calls.push_back(c);
}

nlopt_opt create(nlopt_algorithm alg, unsigned n) {
  nlopt_opt o = real->create(alg, n);
  ids[o] = static_cast<int>(opts.size());
  opts.push_back({alg, n});
  fit_direct_event e{};
  e.kind = FIT_DIRECT_CREATE;
  e.opt = ids[o];
  e.alg = static_cast<int>(alg);
  e.n = n;
  events.push_back(e);
  event_values.push_back(-1);
  return o;
}
void destroy(nlopt_opt o) {
  event(FIT_DIRECT_DESTROY, o);
  real->destroy(o);
}
nlopt_result optimize(nlopt_opt o, double* x, double* f) {
  unsigned n = opts[static_cast<std::size_t>(ids.at(o))].n;
  event(FIT_DIRECT_OPTIMIZE, o, n, 0, 0, x, n);
  return real->optimize(o, x, f);
}
nlopt_result force_stop(nlopt_opt o) {
  return real->force_stop(o);
}
nlopt_result set_lower_bounds(nlopt_opt o, const double* lb) {
  unsigned n = opts[static_cast<std::size_t>(ids.at(o))].n;
  event(FIT_DIRECT_LOWER, o, n, 0, 0, lb, n);
  return real->set_lower_bounds(o, lb);
}
nlopt_result set_upper_bounds(nlopt_opt o, const double* ub) {
  unsigned n = opts[static_cast<std::size_t>(ids.at(o))].n;
  event(FIT_DIRECT_UPPER, o, n, 0, 0, ub, n);
  return real->set_upper_bounds(o, ub);
}
nlopt_result set_min_objective(nlopt_opt o, nlopt_func f, void* data) {
  Opt& opt = opts[static_cast<std::size_t>(ids.at(o))];
  opt.f = f;
  opt.f_data = data;
  event(FIT_DIRECT_OBJECTIVE, o);
  return real->set_min_objective(o, objective, &opt);
}
nlopt_result add_inequality_mconstraint(nlopt_opt o, unsigned m, nlopt_mfunc f, void* data,
                                        const double* tol) {
  Opt& opt = opts[static_cast<std::size_t>(ids.at(o))];
  opt.mf = f;
  opt.mf_data = data;
  event(FIT_DIRECT_CONSTRAINT, o, 0, m, 0, tol, m);
  return real->add_inequality_mconstraint(o, m, constraints, &opt, tol);
}
nlopt_result set_ftol_rel(nlopt_opt o, double v) {
  event(FIT_DIRECT_FTOL_REL, o, 0, 0, v);
  return real->set_ftol_rel(o, v);
}
nlopt_result set_xtol_abs1(nlopt_opt o, double v) {
  event(FIT_DIRECT_XTOL_ABS1, o, 0, 0, v);
  return real->set_xtol_abs1(o, v);
}
nlopt_result set_stopval(nlopt_opt o, double v) {
  event(FIT_DIRECT_STOPVAL, o, 0, 0, v);
  return real->set_stopval(o, v);
}
nlopt_result set_maxeval(nlopt_opt o, int v) {
  event(FIT_DIRECT_MAXEVAL, o, 0, static_cast<unsigned>(v));
  return real->set_maxeval(o, v);
}
nlopt_result set_initial_step(nlopt_opt o, const double* dx) {
  unsigned n = opts[static_cast<std::size_t>(ids.at(o))].n;
  event(FIT_DIRECT_INITIAL_STEP, o, n, 0, 0, dx, n);
  return real->set_initial_step(o, dx);
}
void srand(unsigned long seed) {
  event(FIT_DIRECT_SRAND, nullptr, 0, static_cast<unsigned>(seed));
  real->srand(seed);
}

}  // namespace record

// A recorded run of the fit, ready for the replay.
struct DirectFit {
  std::vector<fit_direct_event> events;
  std::vector<fit_direct_call> calls;
  std::vector<double> numbers;
  fit_direct_trace trace{};
  fit_direct_network net{};
  long evaluations = 0;
};

// The network and the frequencies the fit looks at, as fit.cpp takes them.
fit_direct_network network_of(const vespad::fit::Problem& p) {
  using namespace vespad;
  fit_direct_network net{};
  net.parts = static_cast<int>(p.parts.size());
  for (std::size_t k = 0; k < p.parts.size(); ++k) {
    net.series[k] = p.parts[k].series;
    net.react[k] = p.parts[k].react;
    net.freq_mhz[k] = p.parts[k].freq_mhz;
    net.q[k] = p.parts[k].q;
    net.free_part[k] = k >= p.fixed.size() || !p.fixed[k];
    net.lossy = net.lossy || p.parts[k].q > 0;
  }
  net.z0 = p.z0;
  auto add = [&](double f, Complex z) {
    net.f_mhz[net.targets] = f;
    net.load_r[net.targets] = z.real();
    net.load_x[net.targets] = z.imag();
    ++net.targets;
  };
  if (p.over == fit::Over::points) {
    net.as_parts = p.how == Reactances::as_parts;
    for (const band::LoadPointValue& point : p.points) add(point.freq_mhz, point.z);
    return net;
  }
  net.as_parts = 1;
  std::vector<band::LimitedFrequency> limited = band::limited_frequencies(p.band);
  if (!limited.empty()) {
    net.limited = 1;
    net.line_zc = p.band.line_z0 > 0 ? p.band.line_z0 : p.z0;
    for (const band::LimitedFrequency& l : limited) {
      double f = p.carrier_mhz + l.offset_khz / 1000;
      net.limit[net.targets] = l.limit_vswr;
      net.line_degrees[net.targets] = p.band.line_degrees * (f / p.carrier_mhz);
      add(f, p.band_load.at(f).z);
    }
    return net;
  }
  std::vector<double> offsets = p.band.offsets_khz;
  offsets.push_back(0);
  for (double o : p.band.offsets_khz) offsets.push_back(-o);
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  for (double o : offsets)
    add(p.carrier_mhz + o / 1000, p.band_load.at(p.carrier_mhz + o / 1000).z);
  return net;
}

DirectFit record_fit(const vespad::fit::Problem& p) {
  record::real = &nlopt_functions();
  vespad::fit::NloptLibrary lib{record::create,
                                record::destroy,
                                record::optimize,
                                record::force_stop,
                                record::set_lower_bounds,
                                record::set_upper_bounds,
                                record::set_min_objective,
                                record::add_inequality_mconstraint,
                                record::set_ftol_rel,
                                record::set_xtol_abs1,
                                record::set_stopval,
                                record::set_maxeval,
                                record::set_initial_step,
                                record::srand};
  record::opts.clear();
  record::ids.clear();
  record::events.clear();
  record::event_values.clear();
  record::calls.clear();
  record::numbers.clear();
  vespad::fit::Result r = vespad::fit::fit(p, lib);
  DirectFit d;
  d.evaluations = r.evaluations;
  d.numbers = record::numbers;
  d.events = record::events;
  for (std::size_t k = 0; k < d.events.size(); ++k)
    d.events[k].values = record::event_values[k] >= 0
                             ? &d.numbers[static_cast<std::size_t>(record::event_values[k])]
                             : nullptr;
  long inside = 0;
  for (const record::Call& c : record::calls) {
    fit_direct_call call{};
    call.walks = c.walks;
    call.gradient = c.gradient;
    call.value = c.value;
    call.result = c.result >= 0 ? &d.numbers[static_cast<std::size_t>(c.result)] : nullptr;
    call.grad = c.grad >= 0 ? &d.numbers[static_cast<std::size_t>(c.grad)] : nullptr;
    d.calls.push_back(call);
    inside += c.walks;
  }
  if (record::unknown || inside > r.evaluations) {
    std::fprintf(stderr,
                 "fit_bench: the fit's NLopt calls are not the ones the direct baseline replays "
                 "(%ld walks in its callbacks of %ld)\n",
                 inside, r.evaluations);
    std::exit(1);
  }
  d.trace = {d.events.data(), d.events.size(), d.calls.data(), d.calls.size(),
             r.evaluations - inside};
  d.net = network_of(p);
  return d;
}

void direct(benchmark::State& state, const vespad::fit::Problem& p) {
  static std::map<const void*, DirectFit> traces;
  DirectFit& d = traces[&p];
  if (d.events.empty()) d = record_fit(p);
  for (auto _ : state) benchmark::DoNotOptimize(fit_direct_run(&d.trace, &d.net));
}
void BM_FitPointsDirect(benchmark::State& state) {
  static const vespad::fit::Problem p = six_elements(vespad::fit::Over::points);
  direct(state, p);
}
void BM_FitBandDirect(benchmark::State& state) {
  static const vespad::fit::Problem p = six_elements(vespad::fit::Over::band);
  direct(state, p);
}
void BM_FitBandLimitsDirect(benchmark::State& state) {
  static const vespad::fit::Problem p = six_elements_limited();
  direct(state, p);
}
BENCHMARK(BM_FitPointsDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitBandDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitBandLimitsDirect)->Unit(benchmark::kMillisecond);

// One evaluation of the six elements at the three points or seven frequencies.
void evaluate_over(benchmark::State& state, vespad::fit::Over over) {
  vespad::fit::Problem p = six_elements(over);
  for (auto _ : state) benchmark::DoNotOptimize(vespad::fit::worst_vswr(p, p.parts));
}
void BM_EvaluatePoints(benchmark::State& state) {
  evaluate_over(state, vespad::fit::Over::points);
}
void BM_EvaluateBand(benchmark::State& state) {
  evaluate_over(state, vespad::fit::Over::band);
}
BENCHMARK(BM_EvaluatePoints);
BENCHMARK(BM_EvaluateBand);

// The band page's table and its plot (a sample for each of 160 braille dot
// columns).
void BM_BandFigures(benchmark::State& state) {
  vespad::fit::Problem p = six_elements(vespad::fit::Over::band);
  for (auto _ : state) {
    vespad::band::Figures f = vespad::band::compute(p.parts, p.band_load, 1.0, 50, p.band);
    benchmark::DoNotOptimize(f.symmetry.data());
    auto c = vespad::band::curve(p.parts, p.band_load, 1.0, 50, p.band, 160);
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_BandFigures)->Unit(benchmark::kMicrosecond);

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

int table(const char* program) {
  const std::map<std::string, bench::Median> m = bench::run_medians(program, kRepetitions);
  for (const char* name :
       {"BM_FitPoints", "BM_FitBand", "BM_FitBandLimits", "BM_EvaluatePoints", "BM_EvaluateBand",
        "BM_BandFigures", "BM_FitPointsDirect", "BM_FitBandDirect", "BM_FitBandLimitsDirect"})
    if (m.find(name) == m.end()) {
      std::fprintf(stderr, "fit_bench: %s gave no result\n", name);
      return 1;
    }
  const std::string reps = " (median of " + std::to_string(kRepetitions) + ")";
  struct Row {
    const char* what;
    const char* fit;
    const char* eval;
    int over;
    double goal_ms;
  };
  for (Row row : {Row{"three load points", "BM_FitPoints", "BM_EvaluatePoints", 0, 100},
                  Row{"the band (seven frequencies)", "BM_FitBand", "BM_EvaluateBand", 1, 300},
                  Row{"the band's seven frequencies held to limits through a line, lossy, with the "
                      "efficiency floor",
                      "BM_FitBandLimits", "BM_EvaluateBand", 2, 300}}) {
    double fit_ms = m.at(row.fit).real_ns / 1e6, eval_ns = m.at(row.eval).real_ns;
    std::printf(
        "| Fit of six elements over %s%s | %s ms, %ld calculations of the network | goal %s ms; "
        "one calculation: %s ns | %s |\n",
        row.what, reps.c_str(), fixed(fit_ms, 1).c_str(), last_evaluations[row.over],
        fixed(row.goal_ms, 0).c_str(), fixed(eval_ns, 0).c_str(),
        fixed(fit_ms / row.goal_ms, 2).c_str());
  }
  // The fit against its NLopt calls made directly from C.
  for (const char* fit : {"BM_FitPoints", "BM_FitBand", "BM_FitBandLimits"}) {
    const double ms = m.at(fit).real_ns / 1e6;
    const double c_ms = m.at(std::string(fit) + "Direct").real_ns / 1e6;
    const char* what = std::strcmp(fit, "BM_FitPoints") == 0 ? "three load points"
                       : std::strcmp(fit, "BM_FitBand") == 0 ? "the band"
                                                             : "the band held to limits, lossy";
    std::printf(
        "| Fit of six elements over %s, against the same NLopt calls made directly from C%s | "
        "%s ms | the calls from C, each callback walking the network in C: %s ms (goal 1.1) | "
        "%s |\n",
        what, reps.c_str(), fixed(ms, 1).c_str(), fixed(c_ms, 1).c_str(),
        fixed(ms / c_ms, 2).c_str());
  }
  std::printf(
      "| The band page's figures: table and a 160-sample plot%s | %s us | one calculation "
      "over the band: %s ns | %s |\n",
      reps.c_str(), fixed(m.at("BM_BandFigures").real_ns / 1e3, 1).c_str(),
      fixed(m.at("BM_EvaluateBand").real_ns, 0).c_str(),
      fixed(m.at("BM_BandFigures").real_ns / m.at("BM_EvaluateBand").real_ns, 1).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--table") == 0) return table(argv[0]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
