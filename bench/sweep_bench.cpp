// Reading a measured sweep of 10^3 to 10^6 samples, as an analyzer writes
// it (Touchstone 1.x, S in RI; and its CSV export of frequency, R and X),
// from memory and from a file, against the
// least any reader of those numbers has to do: from_chars over each number
// of the same bytes. And the peak memory of a process that reads the file,
// against the file's size.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVESPAD_BENCH=ON
//   cmake --build build-bench -j6 --target sweep_bench
//   build-bench/bench/sweep_bench            Google Benchmark's own report
//   build-bench/bench/sweep_bench --table    the rows of the README table:
//                                            medians of kRepetitions,
//                                            repetitions interleaved
//   build-bench/bench/sweep_bench --peak FILE   reads FILE, prints its peak
//                                            resident set in kB (--peak
//                                            alone: the same process idle)
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "measure/sweep.h"
#include "median_table.h"
#include "store/sweep_file.h"

namespace {

constexpr int kSizes[] = {1000, 10000, 100000, 1000000};

enum class Format { touchstone, csv };
constexpr Format kFormats[] = {Format::touchstone, Format::csv};

const char* suffix(Format format) {
  return format == Format::csv ? ".csv" : ".s1p";
}
// The benchmarks' names: BM_ReadSweep_1000, BM_ReadCsv_1000 and so on.
std::string tag(Format format) {
  return format == Format::csv ? "Csv" : "Sweep";
}

// A tower base from 0.5 MHz up: R and X rising with frequency, written as
// an analyzer does: S11 against 50 ohms (%.9e) in Touchstone, R and X in
// ohms (%.6f) in its CSV export.
std::string make_sweep(Format format, int samples) {
  std::string t = format == Format::csv
                      ? "Frequency (Hz),R (ohm),X (ohm)\n"
                      : "! Vector network analyzer export\n! Port 1 calibrated\n# Hz S RI R 50\n";
  t.reserve(static_cast<std::size_t>(samples) * 46 + 100);
  char line[96];
  for (int i = 0; i < samples; ++i) {
    const double f = 500e3 + i * 10.0;
    const std::complex<double> z(20 + f / 1e5, -30 + f / 5e4);
    const std::complex<double> s = (z - 50.0) / (z + 50.0);
    if (format == Format::csv)
      std::snprintf(line, sizeof line, "%.0f,%.6f,%.6f\n", f, z.real(), z.imag());
    else
      std::snprintf(line, sizeof line, "%.0f %.9e %.9e\n", f, s.real(), s.imag());
    t += line;
  }
  return t;
}

const std::string& sweep_text(Format format, int samples) {
  static std::map<std::pair<Format, int>, std::string> texts;
  const std::pair key{format, samples};
  auto it = texts.find(key);
  if (it == texts.end()) it = texts.emplace(key, make_sweep(format, samples)).first;
  return it->second;
}

// The sweep written to a file of its own in a private temporary directory
// (kept in the page cache by the runs before the one measured).
std::string sweep_path(Format format, int samples) {
  static std::map<std::pair<Format, int>, std::string> paths;
  static const std::string dir = [] {
    char tmpl[] = "/tmp/vespad-sweep-bench-XXXXXX";
    const char* d = ::mkdtemp(tmpl);
    if (!d) std::abort();
    return std::string(d);
  }();
  const std::pair key{format, samples};
  auto it = paths.find(key);
  if (it != paths.end()) return it->second;
  const std::string path = dir + "/sweep-" + std::to_string(samples) + suffix(format);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const std::string& text = sweep_text(format, samples);
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
    std::abort();
  return paths.emplace(key, path).first->second;
}

void remove_files() {
  std::error_code ec;
  std::filesystem::remove_all(
      std::filesystem::path(sweep_path(Format::touchstone, kSizes[0])).parent_path(), ec);
}

void read_from_memory(benchmark::State& state, Format format, int samples) {
  const std::string& text = sweep_text(format, samples);
  const std::string name = std::string("bench") + suffix(format);
  for (auto _ : state) {
    outcome::Expected<measure::Sweep> sweep = measure::read_sweep(text, name);
    if (!sweep) state.SkipWithError(sweep.error().text.c_str());
    benchmark::DoNotOptimize(sweep ? sweep->samples.data() : nullptr);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void read_from_file(benchmark::State& state, Format format, int samples) {
  const std::string path = sweep_path(format, samples);
  for (auto _ : state) {
    outcome::Expected<measure::Sweep> sweep = store::read_sweep_file(path);
    if (!sweep) state.SkipWithError(sweep.error().text.c_str());
    benchmark::DoNotOptimize(sweep ? sweep->samples.data() : nullptr);
  }
}

// Every number of the data lines through from_chars, comment, option and
// header lines skipped: no checks, no conversion, nothing kept but a sum.
void from_chars_floor(benchmark::State& state, Format format, int samples) {
  const std::string& text = sweep_text(format, samples);
  for (auto _ : state) {
    double sum = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
      const char c = *p;
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == ',') {
        ++p;
        continue;
      }
      if (c == '!' || c == '#' || (c >= 'A' && c <= 'Z')) {
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!p) break;
        continue;
      }
      double v = 0;
      auto [next, ec] = std::from_chars(p, end, v);
      if (next == p) {
        ++p;
        continue;
      }
      sum += v;
      p = next;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The impedance at a frequency between samples, by binary search.
void BM_ImpedanceAt(benchmark::State& state) {
  outcome::Expected<measure::Sweep> read =
      measure::read_sweep(sweep_text(Format::touchstone, 100000), "bench.s1p");
  if (!read) std::abort();
  const measure::Sweep sweep = std::move(read).value();
  double f = 0.5;
  for (auto _ : state) {
    f = f > 1.49 ? 0.5 : f + 0.0012345;
    outcome::Expected<measure::Impedance> z = measure::impedance_at(sweep, "bench.s1p", f);
    benchmark::DoNotOptimize(z);
  }
}
BENCHMARK(BM_ImpedanceAt);

void register_all() {
  for (Format format : kFormats)
    for (int n : kSizes) {
      const std::string size = std::to_string(n), t = tag(format);
      benchmark::RegisterBenchmark(("BM_Read" + t + "_" + size).c_str(), read_from_memory, format,
                                   n)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_Read" + t + "File_" + size).c_str(), read_from_file, format,
                                   n)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_FromCharsFloor" + t + "_" + size).c_str(), from_chars_floor,
                                   format, n)
          ->Unit(benchmark::kMillisecond);
    }
}

constexpr int kRepetitions = 9;

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// The peak resident set of `program --peak [FILE]`, in kB; -1 if it failed.
long peak_kb(const char* program, const std::string& file) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], 1);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    if (file.empty())
      ::execl(program, program, "--peak", static_cast<char*>(nullptr));
    else
      ::execl(program, program, "--peak", file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char buf[64] = {};
  const ssize_t got = ::read(pipe_fds[0], buf, sizeof buf - 1);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::strtol(buf, nullptr, 10);
}

// Reads FILE (or nothing) and prints the peak resident set in kB.
int peak(const char* file) {
  if (file) {
    const outcome::Expected<measure::Sweep> sweep = store::read_sweep_file(file);
    if (!sweep) {
      std::fprintf(stderr, "sweep_bench: %s\n", sweep.error().text.c_str());
      return 1;
    }
    benchmark::DoNotOptimize(sweep->samples.data());
  }
  // VmHWM, the peak of this program's own memory: getrusage's maxrss
  // would count the process that ran before exec too.
  std::FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  long kb = -1;
  while (status && std::fgets(line, sizeof line, status))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
  if (status) std::fclose(status);
  if (kb < 0) return 1;
  std::printf("%ld\n", kb);
  return 0;
}

int table(const char* program) {
  for (Format format : kFormats)
    for (int n : kSizes) sweep_path(format, n);  // written before any is timed
  register_all();
  const std::map<std::string, bench::Median> m = bench::run_medians(program, kRepetitions);
  int status = 0;
  for (Format format : kFormats)
    for (int n : kSizes) {
      const std::string size = std::to_string(n), t = tag(format);
      const std::string read = "BM_Read" + t + "_" + size, file = "BM_Read" + t + "File_" + size,
                        floor = "BM_FromCharsFloor" + t + "_" + size;
      if (m.find(read) == m.end() || m.find(file) == m.end() || m.find(floor) == m.end()) {
        std::fprintf(stderr, "sweep_bench: the runs of %s samples gave no result\n", size.c_str());
        status = 1;
        continue;
      }
      const double mb = static_cast<double>(sweep_text(format, n).size()) / 1e6;
      const double r = m.at(read).real_ns, f = m.at(file).real_ns, base = m.at(floor).real_ns;
      char count[32];
      std::snprintf(count, sizeof count, "10^%d", static_cast<int>(std::lround(std::log10(n))));
      std::printf(
          "| Reading a sweep of %s samples (%s, %s MB; median of %d) | from memory %s "
          "ms, from its file %s ms | from_chars over the same numbers: %s ms | %s, %s |\n",
          count, format == Format::csv ? "analyzer CSV" : "Touchstone 1.x",
          fixed(mb, mb < 1 ? 3 : 1).c_str(), kRepetitions, fixed(r / 1e6, 3).c_str(),
          fixed(f / 1e6, 3).c_str(), fixed(base / 1e6, 3).c_str(), fixed(r / base, 2).c_str(),
          fixed(f / base, 2).c_str());
    }
  const long idle = peak_kb(program, "");
  for (Format format : kFormats)
    for (int n : {100000, 1000000}) {
      const long kb = peak_kb(program, sweep_path(format, n));
      const double file_mb = static_cast<double>(sweep_text(format, n).size()) / 1e6;
      if (kb < 0 || idle < 0) {
        std::fprintf(stderr, "sweep_bench: the peak of reading %d samples was not measured\n", n);
        status = 1;
        continue;
      }
      const double peak_mb = static_cast<double>(kb) * 1024 / 1e6,
                   idle_mb = static_cast<double>(idle) * 1024 / 1e6;
      std::printf(
          "| Peak memory (VmHWM) of a process reading the %s file of 10^%d samples | %s MB, %s "
          "MB above the same process idle | the file: %s MB | %s, %s |\n",
          format == Format::csv ? "analyzer CSV" : "Touchstone 1.x",
          static_cast<int>(std::lround(std::log10(n))), fixed(peak_mb, 1).c_str(),
          fixed(peak_mb - idle_mb, 1).c_str(), fixed(file_mb, 1).c_str(),
          fixed(peak_mb / file_mb, 2).c_str(), fixed((peak_mb - idle_mb) / file_mb, 2).c_str());
    }
  const auto at = m.find("BM_ImpedanceAt");
  if (at != m.end())
    std::printf("| The impedance between two of 10^5 samples | %s ns | | |\n",
                fixed(at->second.real_ns, 0).c_str());
  remove_files();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--table") == 0) return table(argv[0]);
  if (argc > 1 && std::strcmp(argv[1], "--peak") == 0) return peak(argc > 2 ? argv[2] : nullptr);
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  remove_files();
  return 0;
}
