// Signals and the undo stack of the terminal backend. Nothing here knows
// curses: the backend pushes the undo of each change it makes to the
// terminal, and the crash handler walks the same stack.
#include "console/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

// Writes all of text, or as much as the terminal takes; async-signal-safe.
void write_all(int fd, const char* text, std::size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd, text, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    len -= static_cast<std::size_t>(n);
  }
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
  undo_for_crash();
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
  int saved_errno = errno;
  for (auto i = static_cast<std::size_t>(g_crash_count); i-- > 0;) {
    const CrashEntry& e = g_crash[i];
    if (e.text_fd >= 0) write_all(e.text_fd, e.text, e.text_len);
    if (e.modes_fd >= 0) ::tcsetattr(e.modes_fd, TCSANOW, &e.modes);
  }
  errno = saved_errno;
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
  for (int sig : noted) {
    struct sigaction now;
    if (::sigaction(sig, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the wait must wake up
    ::sigaction(sig, &sa, &now);
    replaced.emplace_back(sig, now);
  }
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
