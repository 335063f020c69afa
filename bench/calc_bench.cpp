// The calculation's arithmetic for six elements and three load points,
// against a plain std::complex computation of the same networks: the same
// walk from the load to the input, one phase term per run of elements of one
// type, and the VSWR from the reflection coefficient. The fair reference
// takes a parallel element's reciprocals by hand (conj(z) / |z|^2), as the
// program does; the library's complex division, with its care for overflow
// and infinities, costs three divisions a parallel element and is shown
// apart. All run in this binary on the same data; tools/bench reports the
// ratios of their times.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>

#include "model/calc.h"
#include "model/model.h"

namespace {

// Six elements, alternating series and parallel with both signs, so every
// element ends a run and adds a phase term: the most work a network can ask.
constexpr vespad::ElementType kTypes[7] = {0,           vespad::ser, vespad::par, vespad::ser,
                                           vespad::par, vespad::ser, vespad::par};
constexpr double kReacts[7] = {0, 25, -100, 40, 150, -60, -300};
struct Load {
  double f, r, x;
};
constexpr Load kLoads[4] = {{0, 0, 0}, {1, 50, 0}, {7.1, 12.5, -30}, {30, 300, 120}};
constexpr double kZ0 = 50;

vespad::Model set_up_network() {
  vespad::Model m;
  m.elem_count = 6;
  for (std::size_t k = 0; k < 6; ++k) m.elements[k] = {kTypes[k + 1], kReacts[k + 1], 1};
  for (std::size_t p = 1; p <= 3; ++p) m.loads[p - 1] = {kLoads[p].f, kLoads[p].r, kLoads[p].x};
  m.z0 = kZ0;
  return m;
}

struct Result {
  double r_in, x_in, del, swr;
};

using C = std::complex<double>;

C reciprocal_by_hand(C z) {
  const double d = z.real() * z.real() + z.imag() * z.imag();
  return {z.real() / d, -z.imag() / d};
}

C reciprocal_by_library(C z) {
  return 1.0 / z;
}

// The straightforward way: impedances and admittances as complex numbers.
// It reads the same model, so the compiler sees the same data as in the
// program's own calculation.
template <C (*recip)(C)>
std::array<Result, 4> complex_results(const vespad::Model& m) {
  const double to_degrees = 180 / M_PI;
  std::array<Result, 4> out{};
  const auto count = static_cast<std::size_t>(m.elem_count);
  for (std::size_t p = 1; p <= 3; ++p) {
    const vespad::LoadValue& load = m.loads[p - 1];
    if (load.freq == 0) continue;
    C z(load.r, load.x);
    double phase = 0;
    for (std::size_t k = 0; k < count; ++k) {
      C element(0, m.elements[k].react);
      int next = k + 1 < count ? m.elements[k + 1].type : vespad::none;
      if (m.elements[k].type == vespad::ser) {
        z += element;
        if (next != vespad::ser) phase -= std::arg(z) * to_degrees;
      } else if (m.elements[k].type == vespad::par) {
        z = recip(recip(z) + recip(element));
        if (next != vespad::par) phase += std::arg(z) * to_degrees;
      }
    }
    C zn = (z + C(0.00001, 0.00001)) / m.z0;
    double gamma = std::abs((zn - 1.0) / (zn + 1.0));
    out[p] = {z.real(), z.imag(), phase, std::fabs((1 + gamma) / (1 - gamma))};
  }
  return out;
}

// Both ways must give the same numbers, or the comparison means nothing.
void check_agreement() {
  const vespad::Model m = set_up_network();
  std::array<vespad::PointResult, 4> ours = vespad::calc_results(m);
  for (const std::array<Result, 4>& ref :
       {complex_results<reciprocal_by_hand>(m), complex_results<reciprocal_by_library>(m)}) {
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * (1 + std::fabs(b)); };
    for (int p = 1; p <= 3; ++p) {
      const vespad::PointResult& o = ours[p];
      const Result& c = ref[p];
      if (!o.computed || !o.has_swr || !near(o.r_in, c.r_in) || !near(o.x_in, c.x_in) ||
          !near(o.del, c.del) || !near(o.swr, c.swr)) {
        std::fprintf(stderr, "load point %d: calc %g %g %g %g, complex %g %g %g %g\n", p, o.r_in,
                     o.x_in, o.del, o.swr, c.r_in, c.x_in, c.del, c.swr);
        std::exit(1);
      }
    }
  }
}

void BM_calc_results(benchmark::State& state) {
  vespad::Model m = set_up_network();
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.elements);
    benchmark::DoNotOptimize(vespad::calc_results(m));
  }
}
BENCHMARK(BM_calc_results);

void BM_complex_reference(benchmark::State& state) {
  vespad::Model m = set_up_network();
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.elements);
    benchmark::DoNotOptimize(complex_results<reciprocal_by_hand>(m));
  }
}
BENCHMARK(BM_complex_reference);

void BM_complex_library_division(benchmark::State& state) {
  vespad::Model m = set_up_network();
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.elements);
    benchmark::DoNotOptimize(complex_results<reciprocal_by_library>(m));
  }
}
BENCHMARK(BM_complex_library_division);

}  // namespace

int main(int argc, char** argv) {
  check_agreement();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
