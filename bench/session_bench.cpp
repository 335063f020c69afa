// A whole session of 100,000 keystrokes through the program on the scripted
// console: load points and Z0, building a full network, changing, inserting
// and deleting elements, taking it apart again, the label, the help pages
// and start-over, over and over. Reports keystrokes per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/console.h"
#include "console/scripted_backend.h"
#include "model/network.h"
#include "screen/main_menu.h"
#include "support/key_script.h"

namespace {

using con::operator+;

constexpr std::size_t kKeystrokes = 100000;

// One round, from the main menu back to it.
std::vector<int> one_round(int k) {
  using con::extended_key;
  using con::keys;
  std::string value = std::to_string(10 + k % 90);
  std::vector<int> round =
      // Load points (one value refused and typed again), Z0 and the label.
      keys("L1" + value + "\r50\r0\r" + "2100\r25\r-30\r" + "3.4\r" + "31.5\r300\r120\r" +
           "S50\rLLantenna " + value + "\r\r") +
      // A full network: six elements, then one too many.
      keys("EES25\r1\rEP-100\r2\rES40\r3\rEP150\r4\rES-60\r5\rEP-300\r6\rE") +
      // Change, delete, insert, a cancelled insert, a change with a number
      // out of range and then none.
      keys("C3P-" + value + "\r2\rD1I2S40\r3\rD6I1\rC9\b") +
      // Take it apart again.
      keys("D5D4D3D2D1\r") +
      // The help pages, forward and back.
      keys("R\r") + extended_key(81) + extended_key(73) + keys("\r\r\x1b") +
      // Start over.
      keys("S");
  return round;
}

std::vector<int> session() {
  std::vector<int> codes;
  for (int k = 0; codes.size() < kKeystrokes; ++k) codes = codes + one_round(k);
  codes.resize(kKeystrokes);
  return codes;
}

// The session must run to its last key without ending the program, or it
// measured something else.
void check_session(const std::vector<int>& codes) {
  con::ScriptedBackend backend(codes);
  try {
    vespad::run(backend);
    std::fprintf(stderr, "the session ended the program with %zu keys left\n", backend.keys_left());
    std::exit(1);
  } catch (const con::InputEnded&) {
  }
  con::detach();
}

void BM_session(benchmark::State& state) {
  con::set_hard_copy_path("");
  const std::vector<int> codes = session();
  check_session(codes);
  for (auto _ : state) {
    con::ScriptedBackend backend(codes);
    try {
      vespad::run(backend);
    } catch (const con::InputEnded&) {
    }
    benchmark::DoNotOptimize(con::screen());
    con::detach();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kKeystrokes);
}
BENCHMARK(BM_session)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
