// Runs a program's Google Benchmark cases for a row of the README table:
// `repetitions` repetitions of each (each at least `min_seconds` long), interleaved in random order
// so that a result and what it is compared with see the same machine, and returns the median of
// each case's wall-clock and CPU time per iteration, in nanoseconds, by the case's name. A case
// that failed is left out (and said on stderr).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Median {
  double real_ns = 0;  // wall clock
  double cpu_ns = 0;   // this process's CPU time (a child's is not counted)
};

class MedianCollector : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        std::fprintf(stderr, "%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
        continue;
      }
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      const double to_ns = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      medians_[run.run_name.function_name] = {run.GetAdjustedRealTime() * to_ns,
                                              run.GetAdjustedCPUTime() * to_ns};
    }
  }
  const std::map<std::string, Median>& medians() const { return medians_; }

 private:
  std::map<std::string, Median> medians_;
};

inline std::map<std::string, Median> run_medians(const char* program, int repetitions,
                                                 const char* min_seconds = "0.4") {
  std::vector<std::string> args = {program,
                                   "--benchmark_repetitions=" + std::to_string(repetitions),
                                   std::string("--benchmark_min_time=") + min_seconds,
                                   "--benchmark_enable_random_interleaving=true"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  benchmark::Initialize(&argc, argv.data());
  MedianCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  return collector.medians();
}

}  // namespace bench
