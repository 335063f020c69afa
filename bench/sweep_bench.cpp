// Reading a measured sweep of 100,000 samples (Touchstone 1.x, S in RI, as
// an analyzer writes it) against strtod scanning the same bytes: the least
// any reader of those numbers has to do.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVESPAD_BENCH=ON
//   cmake --build build-bench -j6 --target sweep_bench
//   build-bench/bench/sweep_bench            Google Benchmark's own report
//   build-bench/bench/sweep_bench --table    the row of the README table:
//                                            medians of kRepetitions,
//                                            repetitions interleaved
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "measure/sweep.h"
#include "median_table.h"

namespace {

constexpr int kSamples = 100000;

// A tower base from 0.5 to 1.5 MHz: R and X rising with frequency, as S11
// against 50 ohms, numbers written as an analyzer does (%.9e).
const std::string& sweep_text() {
  static const std::string text = [] {
    std::string t = "! Vector network analyzer export\n! Port 1 calibrated\n# Hz S RI R 50\n";
    char line[96];
    for (int i = 0; i < kSamples; ++i) {
      const double f = 500e3 + i * 10.0;
      const std::complex<double> z(20 + f / 1e5, -30 + f / 5e4);
      const std::complex<double> s = (z - 50.0) / (z + 50.0);
      std::snprintf(line, sizeof line, "%.0f %.9e %.9e\n", f, s.real(), s.imag());
      t += line;
    }
    return t;
  }();
  return text;
}

void BM_ReadSweep(benchmark::State& state) {
  const std::string& text = sweep_text();
  for (auto _ : state) {
    measure::Sweep sweep;
    std::string error;
    if (!measure::read_sweep(text, "bench.s1p", sweep, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(sweep.samples.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadSweep)->Unit(benchmark::kMillisecond);

// Every number of the data lines through strtod, comment and option lines
// skipped: no checks, no conversion, nothing kept but a sum.
void BM_StrtodBaseline(benchmark::State& state) {
  const std::string& text = sweep_text();
  for (auto _ : state) {
    double sum = 0;
    const char* p = text.c_str();
    while (*p) {
      if (*p == '!' || *p == '#') {
        p = std::strchr(p, '\n');
        if (!p) break;
        ++p;
        continue;
      }
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      if (end == p) {
        ++p;
        continue;
      }
      sum += v;
      p = end;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_StrtodBaseline)->Unit(benchmark::kMillisecond);

// The impedance at a frequency between samples, by binary search.
void BM_ImpedanceAt(benchmark::State& state) {
  measure::Sweep sweep;
  std::string error;
  if (!measure::read_sweep(sweep_text(), "bench.s1p", sweep, error)) std::abort();
  double f = 0.5;
  for (auto _ : state) {
    measure::Impedance z;
    f = f > 1.49 ? 0.5 : f + 0.0012345;
    benchmark::DoNotOptimize(measure::impedance_at(sweep, "bench.s1p", f, z, error));
    benchmark::DoNotOptimize(z);
  }
}
BENCHMARK(BM_ImpedanceAt);

constexpr int kRepetitions = 9;

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

int table(const char* program) {
  const std::map<std::string, bench::Median> m = bench::run_medians(program, kRepetitions);
  for (const char* name : {"BM_ReadSweep", "BM_StrtodBaseline", "BM_ImpedanceAt"})
    if (m.find(name) == m.end()) {
      std::fprintf(stderr, "sweep_bench: %s gave no result\n", name);
      return 1;
    }
  const double read = m.at("BM_ReadSweep").real_ns, scan = m.at("BM_StrtodBaseline").real_ns;
  const double mb = static_cast<double>(sweep_text().size()) / 1e6;
  std::printf(
      "| Reading a sweep of 100,000 samples (Touchstone 1.x, %s MB; median of %d) | %s ms "
      "(%s MB/s; then %s ns an impedance between samples) | strtod over the same bytes: %s ms | "
      "%s |\n",
      fixed(mb, 1).c_str(), kRepetitions, fixed(read / 1e6, 2).c_str(),
      fixed(mb * 1e3 / (read / 1e6), 0).c_str(), fixed(m.at("BM_ImpedanceAt").real_ns, 0).c_str(),
      fixed(scan / 1e6, 2).c_str(), fixed(read / scan, 2).c_str());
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
