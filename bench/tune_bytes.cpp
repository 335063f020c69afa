// Measures the bytes the terminal receives for each step of tune (F4), on a
// pseudo-terminal of 80x25 (TERM xterm-256color, a UTF-8 locale), with a
// network of six elements and three load points, so that a step changes the
// element's cells and every result cell. The program runs its own main menu
// from that network: F4 opens tune, then Up, PgUp, Right, Down, and Enter
// back to the main menu. Each step is compared with the cells it changed,
// counted on the same keys on a recording backend (the text of those cells
// is the least any program could send), as term_bench does for its steps.
// The same program is the measured child (run with --child) and the parent
// that types and counts. Prints its rows of the table that tools/bench shows.
//
// Usage: tune_bytes
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/render.h"
#include "console/terminal_backend.h"
#include "model/network.h"
#include "recording_backend.h"
#include "screen/main_menu.h"
#include "screen/session.h"

namespace {

using bench::RecordingBackend;
using bench::utf8_bytes;

constexpr int kQuietMs = 250;

namespace key = con::key;

struct Step {
  const char* what;
  const char* bytes;       // what a terminal sends for the key
  std::vector<int> codes;  // the key's codes, as the decoder gives them
};

const std::vector<Step>& steps() {
  static const std::vector<Step> s = {
      {"F4: tune opened (tune line, element 1 highlighted)", "\x1bOS", {0, key::kScanF4}},
      {"tune Up (+1 %) on element 1", "\x1b[A", {0, key::kScanUp}},
      {"tune PgUp (+10 %) on element 1", "\x1b[5~", {0, key::kScanPgUp}},
      {"tune Right: the next element chosen", "\x1b[C", {0, key::kScanRight}},
      {"tune Down (-1 %) on element 2", "\x1b[B", {0, key::kScanDown}},
      {"tune Enter: kept, main menu back", "\r", {key::kEnter}}};
  return s;
}

void set_up_network() {
  vespad::reset_model();
  const double loads[4][3] = {{}, {6.9, 35, -12}, {7.1, 42, 5}, {7.4, 55, 28}};
  for (int p = 1; p <= 3; ++p) {
    vespad::network.freq[p] = loads[p][0];
    vespad::network.r[p] = loads[p][1];
    vespad::network.x[p] = loads[p][2];
  }
  vespad::network.line_zo = 50;
  vespad::network.elem_no = 6;
  for (int j = 1; j <= 6; ++j) {
    vespad::network.elem_type[j] = j % 2 ? vespad::ser : vespad::par;
    vespad::network.elem_react[j] = j % 3 ? 40.0 * j : -25.0 * j;
    vespad::network.elem_freq[j] = 7.1;
  }
}

int child() {
  std::string error;
  auto terminal = con::TerminalBackend::open(error);
  if (!terminal) {
    std::fprintf(stderr, "tune_bytes: %s\n", error.c_str());
    return 1;
  }
  set_up_network();
  try {
    vespad::run_from(*terminal, true, [] { vespad::begin_session(nullptr, ""); });
  } catch (const con::InputEnded&) {
  }
  con::detach();
  return 0;
}

struct Changed {
  std::size_t cells = 0, text_bytes = 0;
  std::size_t runs = 0;  // stretches of adjacent changed cells in a row
};

// The cells each step changes (the first: the first frame against a blank
// screen), from the same program on a recording backend.
std::vector<Changed> changed_cells() {
  std::vector<int> codes;
  std::vector<std::size_t> ends = {0};
  for (const Step& s : steps()) {
    codes.insert(codes.end(), s.codes.begin(), s.codes.end());
    ends.push_back(codes.size());
  }
  con::set_hard_copy_path("");
  RecordingBackend backend(codes);
  set_up_network();
  try {
    vespad::run_from(backend, true, [] { vespad::begin_session(nullptr, ""); });
  } catch (const con::InputEnded&) {
  }
  con::detach();
  std::vector<Changed> out;
  con::Screen previous;  // blank
  for (std::size_t end : ends) {
    const con::Screen& now = backend.before_key(end);
    Changed c;
    for (int r = 1; r <= con::kRows; ++r) {
      bool in_run = false;
      for (int col = 1; col <= con::kCols; ++col) {
        const bool differs = !(now.at(col, r) == previous.at(col, r));
        if (differs) {
          ++c.cells;
          c.text_bytes += utf8_bytes(con::cell_glyph(now.at(col, r).ch, true));
          if (!in_run) ++c.runs;
        }
        in_run = differs;
      }
    }
    out.push_back(c);
    previous = now;
  }
  return out;
}

std::string read_until_quiet(int fd) {
  std::string out;
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, kQuietMs) <= 0) return out;
    char buf[4096];
    ssize_t got = read(fd, buf, sizeof buf);
    if (got <= 0) return out;
    out.append(buf, static_cast<std::size_t>(got));
  }
}

void row(const std::string& what, std::size_t sent, const Changed& c) {
  std::printf("| Bytes sent: %s | %zu B | %zu %s changed (%zu %s), %zu B of text | ", what.c_str(),
              sent, c.cells, c.cells == 1 ? "cell" : "cells", c.runs, c.runs == 1 ? "run" : "runs",
              c.text_bytes);
  if (c.text_bytes)
    std::printf("%.2f", static_cast<double>(sent) / static_cast<double>(c.text_bytes));
  std::printf(" |\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return child();
  const std::vector<Changed> changed = changed_cells();
  // vespad keeps nothing here (its session is kept nowhere), but a state directory
  // of its own keeps the user's out of reach all the same.
  char state[] = "/tmp/tune_bytes.XXXXXX";
  if (!mkdtemp(state)) return 1;
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int fd = -1;
  pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
  if (pid < 0) return 1;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("XDG_STATE_HOME", state, 1);
    execl("/proc/self/exe", argv[0], "--child", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::vector<std::size_t> sent = {read_until_quiet(fd).size()};
  for (const Step& s : steps()) {
    if (write(fd, s.bytes, std::strlen(s.bytes)) < 0) return 1;
    sent.push_back(read_until_quiet(fd).size());
  }
  if (write(fd, "Q", 1) < 0) return 1;
  read_until_quiet(fd);
  close(fd);
  waitpid(pid, nullptr, 0);
  rmdir(state);
  // The first frame (terminal set-up, the whole data screen) is term_bench's
  // start-screen row; the tune steps follow.
  for (std::size_t k = 1; k < sent.size(); ++k) row(steps()[k - 1].what, sent[k], changed[k]);
  return 0;
}
