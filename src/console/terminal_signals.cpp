// Signals and the undo stack of the terminal backend. Nothing here knows
// curses: the backend pushes the undo of each change it makes to the
// terminal, and the crash handler walks the same stack.
#include "console/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace con {
namespace {

// ---------------------------------------------------------------------------
// The undo stack. The closures live in a vector; what the crash handler needs
// lives in a fixed array it can read at any instant: an entry is filled before
// the count that makes it visible goes up, and the count goes down before an
// entry is undone.

struct CrashEntry {
  int text_fd;
  char text[kCrashTextMax];
  std::size_t text_len;
  int modes_fd;
  struct termios modes;
};

constexpr std::size_t kMaxChanges = 32;
CrashEntry g_crash[kMaxChanges];
volatile sig_atomic_t g_crash_count = 0;

std::vector<std::function<void()>>& undos() {
  static std::vector<std::function<void()>> list;
  return list;
}

long long monotonic_ms() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes as much of text as the descriptor takes before `deadline` (of
// monotonic_ms); async-signal-safe.
std::size_t write_until(int fd, const char* text, std::size_t len, long long deadline) {
  std::size_t done = 0;
  while (done < len) {
    long n = write_without_blocking(fd, text + done, len - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const long long left = deadline - monotonic_ms();
      if (left <= 0) break;
      struct pollfd p = {fd, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(std::min(left, 60000LL))) < 0 && errno != EINTR) break;
      continue;
    }
    break;  // failed or closed: nobody will see the rest
  }
  return done;
}

// The crash path of the undo stack, with one deadline for all its writes.
void undo_until(long long deadline) {
  int saved_errno = errno;
  for (auto i = static_cast<std::size_t>(g_crash_count); i-- > 0;) {
    const CrashEntry& e = g_crash[i];
    if (e.text_fd >= 0) write_until(e.text_fd, e.text, e.text_len, deadline);
    if (e.modes_fd >= 0) ::tcsetattr(e.modes_fd, TCSANOW, &e.modes);
  }
  errno = saved_errno;
}

// ---------------------------------------------------------------------------
// Signal lists

// Noted through the pipe and acted on in the wait for a key.
constexpr int kNotedSignals[] = {
    SIGWINCH,
    SIGTSTP,
    SIGCONT,
    // Their default action ends the process: the run gives the terminal back
    // and then dies by the signal.
    SIGINT,
    SIGTERM,
    SIGHUP,
    SIGQUIT,
    SIGUSR1,
    SIGUSR2,
    SIGALRM,
    SIGVTALRM,
    SIGPROF,
    SIGXCPU,
    SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Raised by the program's own execution (a fault, abort(), a breakpoint, a
// forbidden system call): the program cannot wait for the loop, so the
// handler gives the terminal back itself.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Their names in the crash line, in the same order.
constexpr const char* kCrashNames[] = {
    "SIGSEGV (segmentation fault)", "SIGBUS (bus error)", "SIGFPE (arithmetic error)",
    "SIGILL (illegal instruction)", "SIGABRT (aborted)",  "SIGTRAP (trace trap)",
    "SIGSYS (bad system call)"};
static_assert(std::size(kCrashNames) == std::size(kCrashSignals));

// How long the crash path gives a terminal that takes nothing: for the
// changes undone together, then for the crash line.
constexpr long long kCrashWriteMs = 1000;
constexpr long long kCrashLineMs = 250;

// Ignored, so that a write that hits them fails with EPIPE or EFBIG and is
// handled where it is made (a hard copy on a full file system, say).
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

int g_signal_pipe[2] = {-1, -1};

// What handled each crash signal before us: the default action, or a
// sanitizer's report, which should still have its say.
struct sigaction g_old_crash[std::size(kCrashSignals)];

// A stack of its own for the crash handler, so that a stack overflow too
// gives the terminal back.
alignas(16) char g_alt_stack[64 * 1024];

// Where a crash leaves its core dump, worked out as the signals are caught
// (the handler may not read files or allocate): "core dump: ./core.123".
char g_core_where[512];
std::size_t g_core_where_len = 0;

// What would be in the file, its first line without the line end.
std::string first_line_of(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string where_the_core_goes() {
  const std::string pid = std::to_string(::getpid());
  if (::prctl(PR_GET_DUMPABLE) == 0) return "no core dump (the process may not make one)";
  std::string pattern = first_line_of("/proc/sys/kernel/core_pattern");
  if (pattern.empty()) pattern = "core";
  if (pattern[0] == '|') {
    std::string program = pattern.substr(1, pattern.find(' ') - 1);
    if (program.find("systemd-coredump") != std::string::npos)
      return "core dump: kept by systemd-coredump (coredumpctl info " + pid + ")";
    if (program.find("apport") != std::string::npos) return "crash report: in /var/crash (apport)";
    return "core dump: handed to " + program;
  }
  struct rlimit core {};
  if (::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0)
    return "no core dump (ulimit -c is 0; ulimit -c unlimited allows one)";
  std::string path;
  bool has_pid = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      path += pattern[i];
      continue;
    }
    const char conversion = pattern[++i];
    if (conversion == 'p' || conversion == 'P' || conversion == 'i' || conversion == 'I') {
      path += pid;
      has_pid = true;
    } else if (conversion == 'e') {
      path += first_line_of("/proc/self/comm");
    } else if (conversion == '%') {
      path += '%';
    } else {
      path += '%';  // known only at the crash: shown as the pattern says
      path += conversion;
    }
  }
  if (!has_pid && first_line_of("/proc/sys/kernel/core_uses_pid") == "1") path += "." + pid;
  if (path[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr) path = std::string(cwd) + "/" + path;
  }
  return "core dump: " + path;
}

// The crash line, put together in the handler from fixed pieces.
struct LineBuffer {
  char text[1024];
  std::size_t len = 0;
  void add(const char* s, std::size_t n) {
    n = std::min(n, sizeof text - len);
    std::memcpy(text + len, s, n);
    len += n;
  }
  void add(const char* s) { add(s, std::strlen(s)); }
  void add_number(long v) {
    char digits[24];
    std::size_t n = 0;
    unsigned long u = v < 0 ? 0 : static_cast<unsigned long>(v);
    do {
      digits[sizeof digits - 1 - n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0 && n < sizeof digits);
    add(digits + sizeof digits - n, n);
  }
};

void note_signal(int sig) {
  int saved_errno = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  ssize_t r = ::write(g_signal_pipe[1], &b, 1);
  (void)r;  // a full pipe already holds a wake-up
  errno = saved_errno;
}

void on_crash(int sig, siginfo_t* info, void*) {
  std::size_t i = 0;
  while (i < std::size(kCrashSignals) && kCrashSignals[i] != sig) ++i;
  if (i == std::size(kCrashSignals)) return;
  struct sigaction old = g_old_crash[i];
  // Sent by someone else (kill), not raised by our own execution.
  const bool sent = info != nullptr && info->si_code <= 0 && info->si_pid != ::getpid();
  // Ignored when we started: a signal sent stays ignored. A fault cannot be
  // ignored (it would happen again at once), and the kernel knows it.
  if (sent && old.sa_handler == SIG_IGN) return;
  const int saved_errno = errno;
  const long long deadline = monotonic_ms() + kCrashWriteMs;
  undo_until(deadline);
  LineBuffer line;
  line.add("vespad " VESPAD_VERSION);
  if (sent) {
    line.add(" ended by ");
    line.add(kCrashNames[i]);
    line.add(" sent by process ");
    line.add_number(info->si_pid);
  } else {
    line.add(" crashed: ");
    line.add(kCrashNames[i]);
  }
  line.add("; ");
  // A sanitizer's handler (or another's) has its say next.
  const bool handled_before =
      (old.sa_flags & SA_SIGINFO) != 0 || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN);
  if (handled_before)
    line.add("a report follows");
  else
    line.add(g_core_where, g_core_where_len);
  line.add("\n");
  write_until(STDERR_FILENO, line.text, line.len,
              std::max(deadline, monotonic_ms() + kCrashLineMs));
  errno = saved_errno;
  if (old.sa_handler == SIG_IGN) old.sa_handler = SIG_DFL;
  ::sigaction(sig, &old, nullptr);
  // A fault happens again as soon as the faulting instruction runs again,
  // now under the previous action. A signal raised or sent must be raised
  // again; it is not blocked (SA_NODEFER), so it acts at once.
  const bool fault = info != nullptr && info->si_code > 0 &&
                     (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL);
  if (fault) return;
  ::raise(sig);
  ::_exit(128 + sig);
}

}  // namespace

// ---------------------------------------------------------------------------
// The undo stack

void push_undo(std::function<void()> undo, const CrashUndo& crash) {
  const auto n = static_cast<std::size_t>(g_crash_count);
  if (n >= kMaxChanges) std::abort();  // more changes than anyone makes
  CrashEntry& e = g_crash[n];
  e.text_fd = crash.text.empty() ? -1 : crash.text_fd;
  e.text_len = std::min(crash.text.size(), kCrashTextMax);
  if (e.text_len > 0) std::memcpy(e.text, crash.text.data(), e.text_len);
  e.modes_fd = crash.modes ? crash.modes_fd : -1;
  if (crash.modes) e.modes = *crash.modes;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_crash_count = static_cast<sig_atomic_t>(n + 1);
  undos().push_back(std::move(undo));
}

std::size_t changes_made() {
  return undos().size();
}

void undo_changes_to(std::size_t depth) {
  auto& list = undos();
  while (list.size() > depth) {
    std::function<void()> undo = std::move(list.back());
    list.pop_back();
    g_crash_count = static_cast<sig_atomic_t>(list.size());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (undo) undo();
  }
}

void undo_for_crash() {
  undo_until(monotonic_ms() + kCrashWriteMs);
}

// ---------------------------------------------------------------------------
// Writes that never block

long write_without_blocking(int fd, const void* data, std::size_t len) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  if (flags & O_NONBLOCK) return ::write(fd, data, len);
  if (::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return -1;
  const ssize_t n = ::write(fd, data, len);
  const int saved_errno = errno;
  ::fcntl(fd, F_SETFL, flags);
  errno = saved_errno;
  return n;
}

std::size_t write_within(int fd, std::string_view text, int timeout_ms) {
  return write_until(fd, text.data(), text.size(), monotonic_ms() + std::max(timeout_ms, 0));
}

// ---------------------------------------------------------------------------
// Signals

bool catch_signals(std::string& error) {
  if (g_signal_pipe[0] >= 0) {
    error = "the signals are already caught";
    return false;
  }
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  const std::string core_where = where_the_core_goes();
  g_core_where_len = std::min(core_where.size(), sizeof g_core_where);
  std::memcpy(g_core_where, core_where.data(), g_core_where_len);
  push_undo([] {
    ::close(g_signal_pipe[0]);
    ::close(g_signal_pipe[1]);
    g_signal_pipe[0] = g_signal_pipe[1] = -1;
  });

  stack_t old_stack{};
  if (::sigaltstack(nullptr, &old_stack) == 0 && (old_stack.ss_flags & SS_DISABLE)) {
    stack_t ours{};
    ours.ss_sp = g_alt_stack;
    ours.ss_size = sizeof g_alt_stack;
    if (::sigaltstack(&ours, nullptr) == 0)
      push_undo([old_stack] { ::sigaltstack(&old_stack, nullptr); });
  }

  // Each handled signal with what handled it before.
  std::vector<std::pair<int, struct sigaction>> replaced;
  std::vector<int> noted(std::begin(kNotedSignals), std::end(kNotedSignals));
  // The real-time signals end a process by default too.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) noted.push_back(sig);
  // A signal ignored when we start (SIGHUP under nohup) stays ignored. Each
  // is set and its old handler read in one call, the ignored ones put back:
  // blocked meanwhile, so none arrives while ours stands in for SIG_IGN (and
  // one that came then is dropped when SIG_IGN is put back).
  sigset_t noted_set, before;
  sigemptyset(&noted_set);
  for (int sig : noted) sigaddset(&noted_set, sig);
  const bool blocked = ::sigprocmask(SIG_BLOCK, &noted_set, &before) == 0;
  for (int sig : noted) {
    struct sigaction sa {
    }, old;
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the wait must wake up
    if (::sigaction(sig, &sa, &old) != 0) continue;
    if (old.sa_handler == SIG_IGN)
      ::sigaction(sig, &old, nullptr);
    else
      replaced.emplace_back(sig, old);
  }
  if (blocked) ::sigprocmask(SIG_SETMASK, &before, nullptr);
  for (int sig : kIgnoredSignals) {
    struct sigaction sa {
    }, old;
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    if (::sigaction(sig, &sa, &old) == 0) replaced.emplace_back(sig, old);
  }
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    struct sigaction sa {};
    sa.sa_sigaction = on_crash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    if (::sigaction(kCrashSignals[i], &sa, &g_old_crash[i]) == 0)
      replaced.emplace_back(kCrashSignals[i], g_old_crash[i]);
  }
  push_undo([replaced] {
    for (const auto& [sig, old] : replaced) ::sigaction(sig, &old, nullptr);
  });
  return true;
}

int signal_pipe() {
  return g_signal_pipe[0];
}

int next_noted_signal() {
  unsigned char b;
  if (g_signal_pipe[0] < 0 || ::read(g_signal_pipe[0], &b, 1) != 1) return 0;
  return b;
}

bool ends_the_run(int sig) {
  if (sig == SIGWINCH || sig == SIGTSTP || sig == SIGCONT) return false;
  for (int noted : kNotedSignals)
    if (noted == sig) return true;
  return sig >= SIGRTMIN && sig <= SIGRTMAX;
}

void die_by(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

}  // namespace con
