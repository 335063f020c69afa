// The chart and details pages: how long drawing them takes, and how many
// bytes a terminal is sent when one opens over the data screen, against a
// full repaint (the clear and redraw of a window-size change), against the
// time to draw the data screen whole.
//
//   pages_bench                 Google Benchmark timings of the drawing
//   pages_bench --bytes         the byte counts, as rows of the README table:
//                               runs itself as --probe on a pseudo-terminal
//                               of 80x25 (TERM xterm-256color, C.UTF-8)
//   pages_bench --table         the rows of the README table: the drawing
//                               times (medians of kRepetitions, repetitions
//                               interleaved) and the byte counts
//   pages_bench --probe         the probe: the data screen of a fixed
//                               network on the real terminal backend; c opens
//                               the chart, d the details, q ends
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "batch/print.h"
#include "console/console.h"
#include "console/screen.h"
#include "console/scripted_backend.h"
#include "console/terminal_backend.h"
#include "median_table.h"
#include "model/model.h"
#include "model/network.h"
#include "pages/band_page.h"
#include "pages/chart_page.h"
#include "pages/details_page.h"
#include "pages/stress.h"
#include "screen/data_screen.h"
#include "screen/main_menu.h"
#include "screen/page_keys.h"
#include "screen/session.h"

namespace {

// Six alternating elements at three load points: the most a page can show;
// lossy: coils of Q 200 and capacitors of Q 2000, one element of its own Q.
vespad::Model network(bool lossy = false) {
  vespad::Model s;
  const double reacts[6] = {40, -60, 25, 300, -80, -45};
  s.elem_count = 6;
  for (int k = 0; k < 6; ++k)
    s.elements[static_cast<std::size_t>(k)] = {k % 2 == 0 ? vespad::ser : vespad::par, reacts[k],
                                               1};
  s.loads = {{{1, 20, -30}, {1.1, 200, 100}, {0.9, 10, 5}}};
  s.z0 = 50;
  s.label = "Six elements, three points";
  if (lossy) {
    s.q_inductor = 200;
    s.q_capacitor = 2000;
    s.elements[3].q = 500;
  }
  return s;
}

void set_up_network(bool lossy = false) {
  vespad::set_draft(network(lossy));
}

void BM_draw_chart_page_utf8(benchmark::State& state) {
  const vespad::Model m = network(false);
  con::Screen s;
  for (auto _ : state) {
    vespad::draw_chart_page(s, m, true);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_draw_chart_page_utf8);

void BM_draw_chart_page_ascii(benchmark::State& state) {
  const vespad::Model m = network(false);
  con::Screen s;
  for (auto _ : state) {
    vespad::draw_chart_page(s, m, false);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_draw_chart_page_ascii);

void BM_draw_details_page(benchmark::State& state) {
  const vespad::Model m = network(false);
  con::Screen s;
  for (auto _ : state) {
    vespad::draw_details_page(s, m);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_draw_details_page);

// The details page with and without losses: its three pages drawn, and the
// whole of `vespad --print --page=details` short of the process (the data
// screen and the pages drawn from the model, the hard copy text).
void draw_all_details_pages(benchmark::State& state, bool lossy) {
  const vespad::Model m = network(lossy);
  con::Screen s;
  for (auto _ : state) {
    for (int page = 1; page <= vespad::kDetailsPages; ++page) {
      vespad::draw_details_page(s, m, true, page);
      benchmark::DoNotOptimize(s);
    }
  }
}
void BM_details_pages_lossless(benchmark::State& state) {
  draw_all_details_pages(state, false);
}
void BM_details_pages_lossy(benchmark::State& state) {
  draw_all_details_pages(state, true);
}
BENCHMARK(BM_details_pages_lossless);
BENCHMARK(BM_details_pages_lossy);

void print_details(benchmark::State& state, bool lossy) {
  static const bool registered = [] {
    vespad::add_pages_to_print();
    return true;
  }();
  benchmark::DoNotOptimize(registered);
  const vespad::Model model = network(lossy);
  for (auto _ : state) {
    std::string text = vespad::print_text(model, "bench.toml", "details");
    benchmark::DoNotOptimize(text);
  }
}
void BM_print_details_lossless(benchmark::State& state) {
  print_details(state, false);
}
void BM_print_details_lossy(benchmark::State& state) {
  print_details(state, true);
}
BENCHMARK(BM_print_details_lossless);
BENCHMARK(BM_print_details_lossy);

void BM_draw_band_page(benchmark::State& state) {
  vespad::Model m = network(false);
  m.follow_frequency = true;
  con::Screen s;
  for (auto _ : state) {
    vespad::draw_band_page(s, m, true);
    benchmark::DoNotOptimize(s.cells.data());
  }
}
BENCHMARK(BM_draw_band_page);

// What the chart is compared with: the data screen drawn whole from the
// model (frame, label, elements, load points, the calculation and results).
void BM_draw_data_screen(benchmark::State& state) {
  set_up_network();
  con::ScriptedBackend backend;
  con::attach(backend);
  for (auto _ : state) vespad::show_data_screen(vespad::draft_model());
  con::detach();
}
BENCHMARK(BM_draw_data_screen);

// ---- the probe, on the real terminal backend ----

int probe() {
  std::string error;
  std::unique_ptr<con::TerminalBackend> terminal = con::TerminalBackend::open(error);
  if (!terminal) {
    std::fprintf(stderr, "pages_bench: %s\n", error.c_str());
    return 1;
  }
  con::attach(*terminal);
  set_up_network();
  vespad::begin_session(nullptr, "");  // the pages show the committed model
  vespad::show_data_screen(vespad::draft_model());
  con::go_to(1, 24);
  con::put_text("probe ready");
  try {
    for (;;) {
      int code = con::read_key();
      if (code == 'c') vespad::chart_page(con::utf8_locale());
      if (code == 'd') vespad::details_page(con::utf8_locale());
      // The chart, where b then opens the band page.
      if (code == 'b') vespad::chart_page(con::utf8_locale());
      if (code == 'q') break;
    }
  } catch (const con::InputEnded&) {
  }
  con::detach();
  return 0;
}

// ---- the byte counts, from outside the pseudo-terminal ----

constexpr int kQuietMs = 250;

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "pages_bench: %s\n", why.c_str());
  std::exit(1);
}

struct Child {
  pid_t pid = -1;
  int fd = -1;
};

Child spawn(const char* self) {
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  Child c;
  c.pid = forkpty(&c.fd, nullptr, nullptr, &ws);
  if (c.pid < 0) die(std::string("forkpty: ") + std::strerror(errno));
  if (c.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(self, self, "--probe", static_cast<char*>(nullptr));
    _exit(127);
  }
  return c;
}

// Everything the probe writes until it has been quiet for kQuietMs (and,
// when given, `marker` has been seen).
std::size_t read_until_quiet(const Child& c, const std::string& marker = "") {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    struct pollfd p = {c.fd, POLLIN, 0};
    int n = poll(&p, 1, kQuietMs);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && (marker.empty() || out.find(marker) != std::string::npos)) return out.size();
    if (n > 0) {
      char buf[4096];
      ssize_t got = read(c.fd, buf, sizeof buf);
      if (got <= 0) die("the probe ended early");
      out.append(buf, static_cast<std::size_t>(got));
    }
    if (std::chrono::steady_clock::now() > deadline) die("the probe drew no complete frame");
  }
}

void send(const Child& c, const std::string& keys) {
  for (char k : keys) {
    if (write(c.fd, &k, 1) != 1) die("cannot write to the terminal");
    usleep(20000);
  }
}

// A full repaint of what the probe shows: the clear and redraw of a
// window-size change. A SIGWINCH that keeps the size repaints nothing, so
// the terminal is made a column wider and then 80x25 again; the second
// repaint, at 80x25, is the one counted.
std::size_t full_repaint(const Child& c) {
  for (int cols : {81, 80}) {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = static_cast<unsigned short>(cols);
    if (ioctl(c.fd, TIOCSWINSZ, &ws) != 0) die(std::string("TIOCSWINSZ: ") + std::strerror(errno));
    std::size_t n = read_until_quiet(c);
    if (cols == 80) return n;
  }
  return 0;
}

int bytes(const char* self) {
  signal(SIGPIPE, SIG_IGN);
  Child c = spawn(self);
  read_until_quiet(c, "probe ready");
  std::size_t repaint = full_repaint(c);
  send(c, "c");
  std::size_t chart = read_until_quiet(c);
  std::size_t chart_repaint = full_repaint(c);
  send(c, "\x1b");
  std::size_t chart_left = read_until_quiet(c);
  send(c, "d");
  std::size_t details = read_until_quiet(c);
  std::size_t details_repaint = full_repaint(c);
  send(c, "\x1b");
  std::size_t details_left = read_until_quiet(c);
  // The band page is opened from the chart (B): counted from the chart shown.
  send(c, "b");
  read_until_quiet(c);
  send(c, "b");
  std::size_t band = read_until_quiet(c);
  std::size_t band_repaint = full_repaint(c);
  send(c, "\x1b");
  read_until_quiet(c);
  send(c, "q");
  int status = 0;
  waitpid(c.pid, &status, 0);
  close(c.fd);

  auto row = [&](const char* what, std::size_t n, std::size_t against, const char* name) {
    std::printf("| Bytes sent: %s | %zu B | %s: %zu B | %.2f |\n", what, n, name, against,
                static_cast<double>(n) / static_cast<double>(against));
  };
  row("chart page shown over the data screen", chart, chart_repaint, "full repaint of the chart");
  row("chart left, data screen back", chart_left, repaint, "full repaint of the data screen");
  row("details page shown over the data screen", details, details_repaint,
      "full repaint of the details page");
  row("details left, data screen back", details_left, repaint, "full repaint of the data screen");
  row("band page shown over the chart (B)", band, band_repaint, "full repaint of the band page");
  return 0;
}

constexpr int kRepetitions = 9;

int table(const char* self) {
  const std::map<std::string, bench::Median> m = bench::run_medians(self, kRepetitions);
  const char* names[] = {
      "BM_draw_chart_page_utf8", "BM_draw_chart_page_ascii",  "BM_draw_details_page",
      "BM_draw_data_screen",     "BM_draw_band_page",         "BM_details_pages_lossless",
      "BM_details_pages_lossy",  "BM_print_details_lossless", "BM_print_details_lossy"};
  for (const char* name : names)
    if (m.find(name) == m.end()) die(std::string(name) + " gave no result");
  const double data = m.at("BM_draw_data_screen").real_ns;
  auto row = [&](const char* what, const char* name) {
    const double t = m.at(name).real_ns;
    std::printf(
        "| Drawing the %s (median of %d) | %.1f us | the data screen drawn whole from the "
        "model: %.1f us | %.2f |\n",
        what, kRepetitions, t / 1e3, data / 1e3, t / data);
  };
  row("chart page, braille (UTF-8)", names[0]);
  row("chart page, ASCII", names[1]);
  row("details page", names[2]);
  row("band page, braille (UTF-8): table and plot", names[4]);
  // With the parts' losses against the same network lossless.
  auto lossy_row = [&](const char* what, const char* lossy, const char* lossless) {
    const double t = m.at(lossy).real_ns, base = m.at(lossless).real_ns;
    std::printf(
        "| %s, with losses (median of %d) | %.1f us | the same, lossless: %.1f us | %.2f |\n", what,
        kRepetitions, t / 1e3, base / 1e3, t / base);
  };
  lossy_row("Drawing the details page's three pages", names[6], names[5]);
  lossy_row("`--print --page=details` drawn from the model", names[8], names[7]);
  return bytes(self);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--table") == 0) return table(argv[0]);
  if (argc > 1 && std::strcmp(argv[1], "--probe") == 0) return probe();
  if (argc > 1 && std::strcmp(argv[1], "--bytes") == 0) return bytes(argv[0]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
