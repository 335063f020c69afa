// Measures the bytes the terminal receives for one tune step (F4), on a
// pseudo-terminal of 80x25 (TERM xterm-256color, a UTF-8 locale), with a
// network of six elements and three load points, so that a step changes the
// element's cells and every result cell. The same program is the measured
// child (run with --child) and the parent that types and counts.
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

#include "console/console.h"
#include "console/terminal_backend.h"
#include "model/network.h"
#include "screen/main_menu.h"
#include "screen/tune.h"

namespace {

constexpr int kQuietMs = 250;

int child() {
  std::string error;
  auto terminal = con::TerminalBackend::open(error);
  if (!terminal) {
    std::fprintf(stderr, "tune_bytes: %s\n", error.c_str());
    return 1;
  }
  vespad::reset_model();
  con::attach(*terminal);
  const double loads[4][3] = {{}, {6.9, 35, -12}, {7.1, 42, 5}, {7.4, 55, 28}};
  for (int p = 1; p <= 3; ++p) {
    vespad::freq[p] = loads[p][0];
    vespad::r[p] = loads[p][1];
    vespad::x[p] = loads[p][2];
  }
  vespad::line_zo = 50;
  vespad::elem_no = 6;
  for (int j = 1; j <= 6; ++j) {
    vespad::elem_type[j] = j % 2 ? vespad::ser : vespad::par;
    vespad::elem_react[j] = j % 3 ? 40.0 * j : -25.0 * j;
    vespad::elem_freq[j] = 7.1;
  }
  vespad::draw_data_screen();
  try {
    vespad::run_tune();
  } catch (const con::InputEnded&) {
  }
  con::detach();
  return 0;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return child();
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int fd = -1;
  pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
  if (pid < 0) return 1;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl("/proc/self/exe", argv[0], "--child", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::size_t first = read_until_quiet(fd).size();
  struct Step {
    const char* what;
    const char* keys;
  };
  const Step steps[] = {{"Up (+1 %) on element 1", "\x1b[A"},
                        {"PgUp (+10 %) on element 1", "\x1b[5~"},
                        {"Right: the next element chosen", "\x1b[C"},
                        {"Down (-1 %) on element 2", "\x1b[B"},
                        {"Enter: tune left", "\r"}};
  std::printf("first frame with the tune line: %zu bytes\n", first);
  for (const Step& s : steps) {
    if (write(fd, s.keys, std::strlen(s.keys)) < 0) return 1;
    std::printf("%s: %zu bytes\n", s.what, read_until_quiet(fd).size());
  }
  close(fd);
  waitpid(pid, nullptr, 0);
  return 0;
}
