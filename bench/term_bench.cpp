// Measures the real program on a pseudo-terminal of 80x25 (TERM
// xterm-256color, a UTF-8 locale), as a user's terminal would see it, each
// against a fair baseline:
//   - bytes sent for the start screen, one digit typed in a cell and erased
//     again, one element appended, the help page and its leaving, against the cells that changed
//     (counted by screen_steps on the same keys: the text of those cells is
//     the least any program could send);
//   - start-up: from just before fork to the last byte of the first complete
//     frame, against the same start screen drawn by a plain curses program,
//     alternated, median of kStartRuns each;
//   - the cost of a key: the same kKeys keys typed one at a time into vespad
//     and into a plain curses line editor, alternated sessions: CPU time per
//     key, the median time from a key to the first byte of its answer, and
//     the peak memory (VmHWM) of each;
//   - the ratios of start-up and of the CPU per key are the medians of the
//     ratios of each pair of runs made one after the other (the first of a
//     pair taking turns): the speed of a shared machine drifts between runs
//     by more than the difference measured, and a pair sees the same machine;
//   - the same keys again with the session kept on a tmpfs, where the
//     autosave's fsyncs are next to free: what the save costs a key;
//   - idle: the CPU time and the number of wake-ups while the program waits
//     at the main menu and in a cell.
// Prints its rows of the table that tools/bench shows.
//
// Usage: term_bench VESPAD LINE_EDITOR START_SCREEN SCREEN_STEPS [IDLE_SECONDS]
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQuietMs = 250;       // no output for this long: the frame is complete
constexpr int kDeadlineMs = 10000;  // a step that takes longer has failed
constexpr std::size_t kKeys = 2100;
constexpr int kStartRuns = 60;
constexpr int kKeySessions = 9;  // of each program, alternated

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "term_bench: %s\n", why.c_str());
  std::exit(1);
}

struct Child {
  pid_t pid = -1;
  int fd = -1;  // the pseudo-terminal's master side
};

Child spawn(const char* path, const char* arg = nullptr) {
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  Child c;
  c.pid = forkpty(&c.fd, nullptr, nullptr, &ws);
  if (c.pid < 0) die(std::string("forkpty: ") + std::strerror(errno));
  if (c.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(path, path, arg, static_cast<char*>(nullptr));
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

// vespad keeps its work in $XDG_STATE_HOME/vespad, and tidies the home's
// ~/.local/state/vespad/sessions too when that is there: the children get a
// directory of their own as both, emptied after each, so that every run
// starts as a first run (no session kept, the same start screen) and the
// user's own sessions are never touched.
std::filesystem::path g_state_home;

void make_state_home() {
  char dir[] = "/tmp/term_bench.XXXXXX";
  if (mkdtemp(dir) == nullptr) die(std::string("mkdtemp: ") + std::strerror(errno));
  g_state_home = dir;
  setenv("XDG_STATE_HOME", dir, 1);
  setenv("HOME", dir, 1);
}

void empty_state_home() {
  std::error_code ignored;
  std::filesystem::remove_all(g_state_home / "vespad", ignored);
}

// The same, on a tmpfs (/dev/shm), where the autosave's fsyncs cost next to
// nothing: the key sessions run there too, to show how much of a key's CPU
// the save takes. Empty when /dev/shm is no tmpfs (the row is left out).
std::filesystem::path g_tmpfs_home;

void make_tmpfs_home() {
  struct statfs fs {};
  if (statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC) return;
  char dir[] = "/dev/shm/term_bench.XXXXXX";
  if (mkdtemp(dir) != nullptr) g_tmpfs_home = dir;
}

// Runs `f` with the children's state kept in `home`.
template <class F>
auto with_state_home(const std::filesystem::path& home, F f) {
  const std::filesystem::path kept = g_state_home;
  g_state_home = home;
  setenv("XDG_STATE_HOME", home.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  auto result = f();
  g_state_home = kept;
  setenv("XDG_STATE_HOME", kept.c_str(), 1);
  setenv("HOME", kept.c_str(), 1);
  return result;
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
  empty_state_home();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Milliseconds from exec to the first complete frame.
double start_up_ms(const char* path, const std::string& marker, const std::string& quit) {
  Clock::time_point t0 = Clock::now();
  Child c = spawn(path);
  Output o = read_until_quiet(c, marker);
  double ms = std::chrono::duration<double, std::milli>(o.last_byte - t0).count();
  finish(c, quit);
  return ms;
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

// The keys of the key-cost sessions: load point 1 typed again and again
// (its frequency, R and X, back to the main menu with a recalculation), as a
// user at work types. The line editor takes the same bytes as text.
std::string key_script() {
  const std::string round = "L112.5\r50\r-3\r\r";
  std::string keys;
  while (keys.size() + round.size() <= kKeys) keys += round;
  return keys;
}

// Time on the CPU so far, in nanoseconds, more finely than the clock ticks
// of /proc/PID/stat.
double cpu_ns(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  f >> ns;
  return ns;
}

long peak_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

struct KeyCost {
  double cpu_us_per_key = 0;
  std::vector<double> latencies_us;
  long peak_kb = 0;
};

// Types the script one key at a time: a key, the first byte of the answer,
// then the rest of it until the output has been quiet for 2 ms.
KeyCost key_session(const char* path, const std::string& marker, const std::string& quit) {
  Child c = spawn(path);
  read_until_quiet(c, marker);
  const std::string keys = key_script();
  KeyCost k;
  double before = cpu_ns(c.pid);
  char buf[4096];
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const char key = keys[i];
    Clock::time_point t0 = Clock::now();
    if (write(c.fd, &key, 1) != 1) die("cannot write to the terminal");
    struct pollfd p = {c.fd, POLLIN, 0};
    if (poll(&p, 1, kDeadlineMs) <= 0)
      die(std::string(path) + ": no answer to key " + std::to_string(i) + " of the script");
    k.latencies_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    do {
      if (read(c.fd, buf, sizeof buf) <= 0) die("the program ended during the keys");
    } while (poll(&p, 1, 2) > 0);
  }
  k.cpu_us_per_key = (cpu_ns(c.pid) - before) / 1000.0 / static_cast<double>(keys.size());
  k.peak_kb = peak_kb(c.pid);
  finish(c, quit);
  return k;
}

// The pair (a(), b()) of the k-th pair of runs, made one after the other,
// the first of them taking turns.
template <class A, class B>
auto in_turns(int k, A a, B b) {
  if (k % 2 == 0) {
    auto first = a();
    return std::pair{first, b()};
  }
  auto second = b();
  return std::pair{a(), second};
}

// Runs `argv` and returns what it printed.
std::string output_of(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) die("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die(args[0] + " failed");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5)
    die("usage: term_bench VESPAD LINE_EDITOR START_SCREEN SCREEN_STEPS [IDLE_SECONDS]");
  const char* vespad = argv[1];
  const char* line_editor = argv[2];
  const char* start_screen = argv[3];
  const char* screen_steps = argv[4];
  int idle_seconds = argc > 5 ? std::atoi(argv[5]) : 10;
  signal(SIGPIPE, SIG_IGN);
  make_state_home();
  make_tmpfs_home();
  const std::string prompt = "<Q>uit:";

  // Bytes, in one session; the same steps on the scripted backend say which
  // cells changed.
  const std::vector<std::string> steps = {"",   "L1",  "1",   "\b", "10\r50\r0\rS50\r\rEES25\r1",
                                          "\r", "\rR", "\x1b"};
  std::vector<std::string> step_args = {screen_steps};
  step_args.insert(step_args.end(), steps.begin(), steps.end());
  std::istringstream changed(output_of(step_args));
  std::vector<std::pair<std::size_t, std::size_t>> cells(steps.size());
  for (auto& [n, b] : cells) changed >> n >> b;

  Child c = spawn(vespad);
  std::vector<std::size_t> sent(steps.size());
  sent[0] = read_until_quiet(c, prompt).bytes.size();
  for (std::size_t k = 1; k < steps.size(); ++k) {
    send(c, steps[k]);
    sent[k] = read_until_quiet(c, k + 1 == steps.size() ? prompt : "").bytes.size();
  }
  kill(c.pid, SIGWINCH);  // the size is the same: nothing to repaint
  std::size_t same_size = read_until_quiet(c).bytes.size();

  // Idle at the main menu, then in a cell.
  CpuUse at_menu = idle(c, idle_seconds);
  send(c, "L1");
  read_until_quiet(c);
  CpuUse in_cell = idle(c, idle_seconds);
  finish(c, "S\rQ");

  // Start-up, alternated so that both see the same machine.
  std::vector<double> vespad_start, curses_start, start_ratios;
  for (int k = 0; k < kStartRuns; ++k) {
    auto [v, plain] = in_turns(
        k, [&] { return start_up_ms(vespad, prompt, "Q"); },
        [&] { return start_up_ms(start_screen, prompt, "q"); });
    vespad_start.push_back(v);
    curses_start.push_back(plain);
    start_ratios.push_back(v / plain);
  }

  // The cost of a key, alternated sessions.
  std::vector<double> vespad_cpu, editor_cpu, vespad_lat, editor_lat, tmpfs_cpu, key_ratios;
  long vespad_peak = 0, editor_peak = 0;
  for (int k = 0; k < kKeySessions; ++k) {
    auto [v, e] = in_turns(
        k, [&] { return key_session(vespad, prompt, "Q"); },
        [&] { return key_session(line_editor, "VALUE:", "\x04"); });
    key_ratios.push_back(v.cpu_us_per_key / e.cpu_us_per_key);
    if (!g_tmpfs_home.empty())
      tmpfs_cpu.push_back(with_state_home(g_tmpfs_home, [&] {
                            return key_session(vespad, prompt, "Q");
                          }).cpu_us_per_key);
    vespad_cpu.push_back(v.cpu_us_per_key);
    editor_cpu.push_back(e.cpu_us_per_key);
    vespad_lat.insert(vespad_lat.end(), v.latencies_us.begin(), v.latencies_us.end());
    editor_lat.insert(editor_lat.end(), e.latencies_us.begin(), e.latencies_us.end());
    vespad_peak = std::max(vespad_peak, v.peak_kb);
    editor_peak = std::max(editor_peak, e.peak_kb);
  }

  auto bytes_row = [&](const std::string& what, std::size_t k) {
    auto [n, text] = cells[k];
    row(what, std::to_string(sent[k]) + " B",
        std::to_string(n) + (n == 1 ? " cell" : " cells") + " changed, " + std::to_string(text) +
            " B of text",
        text ? fixed(static_cast<double>(sent[k]) / static_cast<double>(text), 2) : "");
  };
  bytes_row("Bytes sent: start screen (terminal set-up included)", 0);
  bytes_row("Bytes sent: one digit typed in a load cell", 2);
  bytes_row("Bytes sent: Backspace in a load cell", 3);
  bytes_row("Bytes sent: one element appended (column, results, prompt)", 5);
  bytes_row("Bytes sent: help page shown over the data screen", 6);
  bytes_row("Bytes sent: help left, data screen back", 7);
  row("Bytes sent: SIGWINCH with the size unchanged", std::to_string(same_size) + " B", "goal: 0",
      "");
  const double vs = median(vespad_start), cs = median(curses_start);
  row("Start-up: exec to first complete frame (median of " + std::to_string(kStartRuns) +
          " pairs of runs; the ratio the median of the pairs')",
      fixed(vs, 2) + " ms", "same screen, plain curses: " + fixed(cs, 2) + " ms (goal 1.2)",
      fixed(median(start_ratios), 2));
  const double vc = median(vespad_cpu), ec = median(editor_cpu);
  row("CPU per key, " + std::to_string(key_script().size()) + " keys one at a time (median of " +
          std::to_string(kKeySessions) + " pairs of sessions; the ratio the median of the pairs')",
      fixed(vc, 0) + " us", "plain curses line editor: " + fixed(ec, 0) + " us (goal 1.2)",
      fixed(median(key_ratios), 2));
  if (!tmpfs_cpu.empty()) {
    const double tc = median(tmpfs_cpu);
    row("CPU per key, the same keys with the session kept on a tmpfs (median of " +
            std::to_string(kKeySessions) + " sessions, alternated with the above)",
        fixed(tc, 0) + " us", "kept on disk, as above: " + fixed(vc, 0) + " us", fixed(tc / vc, 2));
  }
  const double vl = median(vespad_lat), el = median(editor_lat);
  row("Key latency: key to first byte of the answer (median)", fixed(vl, 0) + " us",
      "plain curses line editor: " + fixed(el, 0) + " us (goal 1.2)", fixed(vl / el, 2));
  row("Peak memory (VmHWM) after the keys",
      fixed(static_cast<double>(vespad_peak) / 1024, 1) + " MB",
      "plain curses line editor: " + fixed(static_cast<double>(editor_peak) / 1024, 1) + " MB",
      fixed(static_cast<double>(vespad_peak) / static_cast<double>(editor_peak), 2));
  auto idle_row = [&](const std::string& where, const CpuUse& u) {
    row("Idle " + std::to_string(idle_seconds) + " s " + where + ": CPU time, wake-ups",
        fixed(u.ms, 0) + " ms, " + std::to_string(u.wake_ups) + " wake-ups", "goal: 0", "");
  };
  idle_row("at the main menu", at_menu);
  idle_row("in a load cell", in_cell);
  std::error_code ignored;
  std::filesystem::remove_all(g_state_home, ignored);
  if (!g_tmpfs_home.empty()) std::filesystem::remove_all(g_tmpfs_home, ignored);
  return 0;
}
