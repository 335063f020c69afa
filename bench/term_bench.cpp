// Measures the real program on a pseudo-terminal of 80x25 (TERM
// xterm-256color, a UTF-8 locale), as a user's terminal would see it:
//   - bytes sent for the start screen, one digit typed in a cell, one element
//     appended, the help page and its leaving, against a full repaint (the
//     clear and redraw that a change of the window size makes);
//   - start-up: from just before fork to the last byte of the first complete
//     frame (the prompt seen and the output quiet), against a minimal curses
//     program that draws one line;
//   - idle: the CPU time and the number of wake-ups while the program waits
//     ten seconds at the main menu and ten seconds in a cell.
// Prints its rows of the table that tools/bench shows.
//
// Usage: term_bench VESPAD ONE_LINE_CURSES [IDLE_SECONDS]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQuietMs = 250;       // no output for this long: the frame is complete
constexpr int kDeadlineMs = 10000;  // a step that takes longer has failed
constexpr int kStartRuns = 15;

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "term_bench: %s\n", why.c_str());
  std::exit(1);
}

struct Child {
  pid_t pid = -1;
  int fd = -1;  // the pseudo-terminal's master side
};

Child spawn(const char* path) {
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  Child c;
  c.pid = forkpty(&c.fd, nullptr, nullptr, &ws);
  if (c.pid < 0) die(std::string("forkpty: ") + std::strerror(errno));
  if (c.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(path, path, static_cast<char*>(nullptr));
    _exit(127);
  }
  return c;
}

struct Output {
  std::string bytes;
  Clock::time_point last_byte{};
};

// Reads until `marker` has been seen (when given) and nothing more arrived
// for kQuietMs.
Output read_until_quiet(const Child& c, const std::string& marker = "") {
  Output out;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kDeadlineMs);
  for (;;) {
    struct pollfd p = {c.fd, POLLIN, 0};
    int n = poll(&p, 1, kQuietMs);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      if (marker.empty() || out.bytes.find(marker) != std::string::npos) return out;
    } else {
      char buf[4096];
      ssize_t got = read(c.fd, buf, sizeof buf);
      if (got <= 0) die("the program ended early; output so far: " + out.bytes);
      out.bytes.append(buf, static_cast<std::size_t>(got));
      out.last_byte = Clock::now();
    }
    if (Clock::now() > deadline) die("no complete frame; output so far: " + out.bytes);
  }
}

void send(const Child& c, const std::string& keys) {
  // One key at a time with a pause, as typed, so no two keys share a read.
  for (char k : keys) {
    if (write(c.fd, &k, 1) != 1) die("cannot write to the terminal");
    usleep(20000);
  }
}

// Ends the child with `keys` (or kills it), reading what it still writes.
void finish(Child& c, const std::string& keys) {
  if (!keys.empty()) send(c, keys);
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    struct pollfd p = {c.fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[4096];
      if (read(c.fd, buf, sizeof buf) <= 0) break;  // the child closed the terminal
    }
    int status;
    if (waitpid(c.pid, &status, WNOHANG) == c.pid) {
      c.pid = -1;
      break;
    }
    if (Clock::now() > deadline) {
      kill(c.pid, SIGKILL);
      break;
    }
  }
  if (c.pid > 0) waitpid(c.pid, nullptr, 0);
  close(c.fd);
  c = Child{};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Milliseconds from exec to the first complete frame, median of kStartRuns.
double start_up_ms(const char* path, const std::string& marker, const std::string& quit) {
  std::vector<double> times;
  for (int k = 0; k < kStartRuns; ++k) {
    Clock::time_point t0 = Clock::now();
    Child c = spawn(path);
    Output o = read_until_quiet(c, marker);
    times.push_back(std::chrono::duration<double, std::milli>(o.last_byte - t0).count());
    finish(c, quit);
  }
  return median(times);
}

struct CpuUse {
  double ms = 0;      // user and system time
  long wake_ups = 0;  // times the process was scheduled again
};

CpuUse cpu_use(pid_t pid) {
  CpuUse u;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // Fields after the command name, which is in parentheses and may hold blanks.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int k = 3; k <= 15 && fields >> f; ++k) {
    if (k == 14) utime = std::stol(f);
    if (k == 15) stime = std::stol(f);
  }
  u.ms = 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.find("ctxt_switches:") != std::string::npos)
      u.wake_ups += std::stol(line.substr(line.find(':') + 1));
  return u;
}

// What the program uses while it waits for `seconds` with nothing typed.
CpuUse idle(const Child& c, int seconds) {
  CpuUse before = cpu_use(c.pid);
  Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  std::size_t written = 0;
  while (Clock::now() < end) {
    struct pollfd p = {c.fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[4096];
      ssize_t got = read(c.fd, buf, sizeof buf);
      if (got <= 0) die("the program ended while idle");
      written += static_cast<std::size_t>(got);
    }
  }
  CpuUse after = cpu_use(c.pid);
  if (written != 0) std::fprintf(stderr, "term_bench: %zu bytes written while idle\n", written);
  return {after.ms - before.ms, after.wake_ups - before.wake_ups};
}

void row(const std::string& what, const std::string& result, const std::string& against,
         const std::string& ratio) {
  std::printf("| %s | %s | %s | %s |\n", what.c_str(), result.c_str(), against.c_str(),
              ratio.c_str());
}

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) die("usage: term_bench VESPAD ONE_LINE_CURSES [IDLE_SECONDS]");
  const char* vespad = argv[1];
  const char* one_line = argv[2];
  int idle_seconds = argc > 3 ? std::atoi(argv[3]) : 10;
  signal(SIGPIPE, SIG_IGN);
  const std::string prompt = "<Q>uit:";

  // Bytes, in one session.
  Child c = spawn(vespad);
  std::size_t start = read_until_quiet(c, prompt).bytes.size();
  kill(c.pid, SIGWINCH);  // same size: the program clears and redraws it all
  std::size_t repaint = read_until_quiet(c).bytes.size();
  send(c, "L1");
  read_until_quiet(c);
  send(c, "1");
  std::size_t digit = read_until_quiet(c).bytes.size();
  send(c, "0\r50\r0\rS50\r\rEES25\r1");
  read_until_quiet(c);
  send(c, "\r");
  std::size_t element = read_until_quiet(c).bytes.size();
  send(c, "\rR");
  std::size_t help = read_until_quiet(c).bytes.size();
  send(c, "\x1b");
  std::size_t help_left = read_until_quiet(c, prompt).bytes.size();

  // Idle at the main menu, then in a cell.
  CpuUse at_menu = idle(c, idle_seconds);
  send(c, "L1");
  read_until_quiet(c);
  CpuUse in_cell = idle(c, idle_seconds);
  finish(c, "S\rQ");

  double vespad_start = start_up_ms(vespad, prompt, "Q");
  double curses_start = start_up_ms(one_line, "ready", "q");

  const std::string full = "full repaint: " + std::to_string(repaint) + " B";
  auto bytes_row = [&](const std::string& what, std::size_t n) {
    row(what, std::to_string(n) + " B", full,
        fixed(static_cast<double>(n) / static_cast<double>(repaint), 3));
  };
  bytes_row("Bytes sent: start screen (terminal set-up included)", start);
  bytes_row("Bytes sent: one digit typed in a load cell", digit);
  bytes_row("Bytes sent: one element appended (column, results, prompt)", element);
  bytes_row("Bytes sent: help page shown over the data screen", help);
  bytes_row("Bytes sent: help left, data screen back", help_left);
  row("Start-up: exec to first complete frame (median of " + std::to_string(kStartRuns) + ")",
      fixed(vespad_start, 1) + " ms", "one-line curses program: " + fixed(curses_start, 1) + " ms",
      fixed(vespad_start / curses_start, 2));
  auto idle_row = [&](const std::string& where, const CpuUse& u) {
    row("Idle " + std::to_string(idle_seconds) + " s " + where + ": CPU time, wake-ups",
        fixed(u.ms, 0) + " ms, " + std::to_string(u.wake_ups) + " wake-ups", "goal: 0", "");
  };
  idle_row("at the main menu", at_menu);
  idle_row("in a load cell", in_cell);
  return 0;
}
