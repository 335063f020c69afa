// Keeping the work: the cost of one autosave (format, write, fsync, rename,
// fsync of the directory) after a command, and of one in place (a file of
// two names), the reader and writer alone, and
// `vespad --print` of a full network from exec to exit against `cat` of the
// same file.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVESPAD_BENCH=ON
//   cmake --build build-bench -j6 --target store_bench vespad
//   build-bench/bench/store_bench            Google Benchmark's own report
//   build-bench/bench/store_bench --table    the rows of the README table:
//                                            medians of kRepetitions,
//                                            repetitions interleaved
//
// The autosave writes in $TMPDIR (default /tmp): its cost is the file
// system's fsync there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "console/console.h"
#include "console/scripted_backend.h"
#include "median_table.h"
#include "model/model.h"
#include "model/network.h"
#include "screen/data_screen.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "store/document.h"
#include "store/network_file.h"

extern char** environ;

namespace {

vespad::Model full_network() {
  vespad::Model s;
  s.elem_count = 6;
  for (int j = 0; j < 6; ++j)
    s.elements[static_cast<std::size_t>(j)] = {j % 2 ? vespad::par : vespad::ser,
                                               (j % 2 ? -1 : 1) * (40.0 + j * 13.7), 1.0 + j * 0.5};
  s.loads = {vespad::LoadValue{1, 50, 10}, vespad::LoadValue{1.5, 30, -10},
             vespad::LoadValue{2, 75, 0}};
  s.z0 = 50;
  s.label = "Tower 2, day pattern, full network for the benchmark";
  return s;
}

std::string temp_dir() {
  const char* t = std::getenv("TMPDIR");
  std::string tmpl = std::string(t && *t ? t : "/tmp") + "/vespad-bench-XXXXXX";
  if (!::mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

void BM_FormatAndParse(benchmark::State& state) {
  const vespad::Model s = full_network();
  for (auto _ : state) {
    std::string text = store::format_network(s);
    vespad::Model back;
    std::string error;
    benchmark::DoNotOptimize(store::parse_network(text, "bench.toml", back, error));
  }
}
BENCHMARK(BM_FormatAndParse);

// Completed commands on the scripted console with the document at `path`
// open: each an undo step and a durable save.
void autosave_loop(benchmark::State& state, const std::string& path) {
  con::ScriptedBackend backend;
  vespad::set_draft(full_network());
  con::attach(backend);
  vespad::show_data_screen(vespad::draft_model());
  vespad::Model model;
  std::string error;
  vespad::begin_session(store::Document::open(path, model, error), "net.toml");
  int k = 0;
  for (auto _ : state) {
    vespad::network.line_zo = 50 + (++k % 100);  // a change, so every command saves
    vespad::command_done("set Z0");
  }
  if (vespad::save_pending()) state.SkipWithError("a save failed");
  vespad::end_session();
  con::detach();
}

// One completed command with a document open: the undo step and the
// durable save.
void BM_Autosave(benchmark::State& state) {
  std::string dir = temp_dir();
  autosave_loop(state, dir + "/net.toml");
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Autosave)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same with a file of two names, which a save rewrites in place: the
// backup written and synced (and its directory), then the file.
void BM_AutosaveInPlace(benchmark::State& state) {
  std::string dir = temp_dir();
  std::string path = dir + "/net.toml";
  std::ofstream(path) << store::format_network(full_network());
  std::filesystem::create_hard_link(path, dir + "/other-name.toml");
  autosave_loop(state, path);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AutosaveInPlace)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Runs `argv` with stdout to /dev/null and waits for it.
void run_to_exit(const char* const argv[], benchmark::State& state) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) {
    state.SkipWithError("cannot run the program");
    return;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the program failed");
}

struct PrintFile {
  std::string dir, path;
  PrintFile() : dir(temp_dir()), path(dir + "/full.toml") {
    std::ofstream(path) << store::format_network(full_network());
  }
  ~PrintFile() { std::filesystem::remove_all(dir); }
};

void BM_PrintExecToExit(benchmark::State& state) {
  PrintFile file;
  const char* argv[] = {VESPAD_BINARY, "--print", file.path.c_str(), nullptr};
  for (auto _ : state) run_to_exit(argv, state);
}
BENCHMARK(BM_PrintExecToExit)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CatExecToExit(benchmark::State& state) {
  PrintFile file;
  const char* argv[] = {"/bin/cat", file.path.c_str(), nullptr};
  for (auto _ : state) run_to_exit(argv, state);
}
BENCHMARK(BM_CatExecToExit)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr int kRepetitions = 9;

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

int table(const char* program) {
  const std::map<std::string, bench::Median> m = bench::run_medians(program, kRepetitions);
  for (const char* name : {"BM_FormatAndParse", "BM_Autosave", "BM_AutosaveInPlace",
                           "BM_PrintExecToExit", "BM_CatExecToExit"})
    if (m.find(name) == m.end()) {
      std::fprintf(stderr, "store_bench: %s gave no result\n", name);
      return 1;
    }
  const std::string reps = " (median of " + std::to_string(kRepetitions) + ")";
  const bench::Median save = m.at("BM_Autosave"), text = m.at("BM_FormatAndParse");
  std::printf(
      "| One autosave of a full network: format, write, fsync, rename, fsync of the "
      "directory%s | %s us wall clock, %s us CPU | the file's text made and read back "
      "(no disk): %s us | |\n",
      reps.c_str(), fixed(save.real_ns / 1e3, 0).c_str(), fixed(save.cpu_ns / 1e3, 0).c_str(),
      fixed(text.real_ns / 1e3, 1).c_str());
  const bench::Median in_place = m.at("BM_AutosaveInPlace");
  std::printf(
      "| One autosave of a full network with a second name, rewritten in place: backup "
      "written and synced, fsync of the directory, the file rewritten and synced%s | %s us "
      "wall clock, %s us CPU | the autosave above: %s us | %s |\n",
      reps.c_str(), fixed(in_place.real_ns / 1e3, 0).c_str(),
      fixed(in_place.cpu_ns / 1e3, 0).c_str(), fixed(save.real_ns / 1e3, 0).c_str(),
      fixed(in_place.real_ns / save.real_ns, 2).c_str());
  const double print = m.at("BM_PrintExecToExit").real_ns, cat = m.at("BM_CatExecToExit").real_ns;
  std::printf(
      "| `vespad --print` of a full network, exec to exit%s | %s ms | `cat` of the same "
      "file: %s ms | %s |\n",
      reps.c_str(), fixed(print / 1e6, 2).c_str(), fixed(cat / 1e6, 2).c_str(),
      fixed(print / cat, 2).c_str());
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
