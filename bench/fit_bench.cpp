// The fit and the band figures, timed:
//   build-bench/bench/fit_bench            Google Benchmark's own report
//   build-bench/bench/fit_bench --table    the rows of the README table
// The fit of six elements over three load points and over a band of seven
// frequencies (goals: 100 ms and 300 ms), the band also held to limits with
// losses and an efficiency floor (300 ms), each against one evaluation of the
// whole network at every target frequency, which tells how many the search
// spent; and the band page's figures against the classic calculation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "band/band.h"
#include "fit/fit.h"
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
  for (const char* name : {"BM_FitPoints", "BM_FitBand", "BM_FitBandLimits", "BM_EvaluatePoints",
                           "BM_EvaluateBand", "BM_BandFigures"})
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
