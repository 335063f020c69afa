// The terminal backend's undo stack and signals, and the backend itself on a
// pseudo-terminal of the test's own: what it sends, and that every way out,
// a real fault included, gives the terminal back as it was. Whatever changes
// the process's signal handlers runs in a child of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/render.h"
#include "console/screen.h"
#include "console/terminal_backend.h"
#include "console/terminal_signals.h"

namespace {

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A pseudo-terminal of 80x25 in its usual (cooked) modes.
struct Pty {
  int master = -1, slave = -1;
  termios modes{};
  Pty() {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) ADD_FAILURE() << "no pty";
    ::tcgetattr(slave, &modes);
  }
  ~Pty() {
    ::close(master);
    ::close(slave);
  }
  termios now() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t;
  }
};

// Runs `child` in a child process and returns its wait status; meanwhile
// keeps what the child writes to `pty` (if given), so that it never blocks on
// a full terminal, and sends `input` to it once it has written something.
int run_child(const std::function<void()>& child, Pty* pty = nullptr, std::string* output = nullptr,
              const std::string& input = {}) {
  pid_t pid = ::fork();
  if (pid == 0) {
    child();
    ::_exit(0);
  }
  int status = 0;
  bool sent = input.empty();
  for (;;) {
    if (pty) {
      pollfd p{pty->master, POLLIN, 0};
      while (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
        char buf[4096];
        ssize_t n = ::read(pty->master, buf, sizeof buf);
        if (n <= 0) break;
        if (output) output->append(buf, static_cast<std::size_t>(n));
        if (!sent) {
          sent = ::write(pty->master, input.data(), input.size()) ==
                 static_cast<ssize_t>(input.size());
        }
      }
    }
    pid_t r = ::waitpid(pid, &status, pty ? WNOHANG : 0);
    if (r == pid) break;
    if (!pty) continue;
  }
  // What the child wrote just before it ended.
  if (pty) {
    pollfd p{pty->master, POLLIN, 0};
    char buf[4096];
    ssize_t n = 0;
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) &&
           (n = ::read(pty->master, buf, sizeof buf)) > 0)
      if (output) output->append(buf, static_cast<std::size_t>(n));
  }
  return status;
}

// True when `text` holds a select-graphic-rendition sequence (ESC [ ... m)
// with `param` among its parameters, as "\033[7m" or "\033(B\033[0;7m".
bool sets_rendition(const std::string& text, const std::string& param) {
  return std::regex_search(text, std::regex("\033\\[([0-9;]*;)?" + param + "(;[0-9;]*)?m"));
}

std::string after_last(const std::string& text, const std::string& what) {
  std::size_t at = text.rfind(what);
  return at == std::string::npos ? std::string() : text.substr(at + what.size());
}

// ---------------------------------------------------------------------------
// The undo stack

TEST(UndoStack, UndoesLastFirstDownToTheDepthAsked) {
  std::string done;
  const std::size_t base = con::changes_made();
  for (char c : std::string("abc")) con::push_undo([&done, c] { done += c; });
  EXPECT_EQ(con::changes_made(), base + 3);
  con::undo_changes_to(base + 1);
  EXPECT_EQ(done, "cb");
  EXPECT_EQ(con::changes_made(), base + 1);
  con::undo_changes_to(base + 1);  // nothing left above that depth
  EXPECT_EQ(done, "cb");
  con::undo_changes_to(base);
  EXPECT_EQ(done, "cba");
}

TEST(UndoStack, CrashPathWritesEachTextLastFirstAndPutsModesBack) {
  Pty pty;
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const std::size_t base = con::changes_made();
  bool closures_ran = false;
  con::push_undo([&] { closures_ran = true; }, {out[1], "first;"});
  con::push_undo({}, {-1, {}, pty.slave, &pty.modes});  // modes only
  con::push_undo({}, {out[1], "second;"});
  termios raw = pty.modes;
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(pty.slave, TCSANOW, &raw), 0);
  ASSERT_FALSE(same_modes(pty.now(), pty.modes));

  con::undo_for_crash();
  ::close(out[1]);
  char buf[64] = {};
  ssize_t n = ::read(out[0], buf, sizeof buf - 1);
  ::close(out[0]);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "second;first;");
  EXPECT_TRUE(same_modes(pty.now(), pty.modes)) << "the saved modes were not put back";
  EXPECT_FALSE(closures_ran) << "the crash path must not run closures";
  EXPECT_EQ(con::changes_made(), base + 3) << "the crash path must not pop";

  // Once undone normally, an entry is gone from the crash path too.
  con::undo_changes_to(base);
  EXPECT_TRUE(closures_ran);
  ASSERT_EQ(::pipe(out), 0);
  ::close(out[0]);  // a write now would fail; none must be tried on it
  con::undo_for_crash();
  ::close(out[1]);
}

// ---------------------------------------------------------------------------
// Signals, each child checking one thing and exiting with 0 when it holds

int exit_code(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(Signals, FatalOnesAreNotedAndEndTheRunOthersDoNot) {
  struct Case {
    int sig;
    bool ends;
  };
  const Case cases[] = {{SIGUSR1, true},   {SIGUSR2, true},  {SIGALRM, true},  {SIGVTALRM, true},
                        {SIGPROF, true},   {SIGXCPU, true},  {SIGIO, true},    {SIGPWR, true},
                        {SIGSTKFLT, true}, {SIGINT, true},   {SIGTERM, true},  {SIGHUP, true},
                        {SIGQUIT, true},   {SIGRTMIN, true}, {SIGRTMAX, true}, {SIGWINCH, false},
                        {SIGCONT, false},  {SIGTSTP, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    int status = run_child([&] {
      std::string error;
      if (!con::catch_signals(error)) ::_exit(10);
      ::raise(c.sig);  // noted, and the process goes on
      if (con::next_noted_signal() != c.sig) ::_exit(11);
      if (con::next_noted_signal() != 0) ::_exit(12);
      if (con::ends_the_run(c.sig) != c.ends) ::_exit(13);
      con::undo_changes_to(0);
      if (c.ends) con::die_by(c.sig);
    });
    if (c.ends)
      EXPECT_EQ(exit_code(status), -c.sig) << "died by something else";
    else
      EXPECT_EQ(exit_code(status), 0);
  }
}

TEST(Signals, PipeAndFileSizeAreIgnoredAndPutBackAfter) {
  int status = run_child([] {
    // As a program starts: whatever an earlier test of this process left.
    for (int sig : {SIGPIPE, SIGXFSZ, SIGUSR1}) std::signal(sig, SIG_DFL);
    std::string error;
    if (!con::catch_signals(error)) ::_exit(10);
    // A write to a pipe nobody reads fails with EPIPE instead of killing.
    int p[2];
    if (::pipe(p) != 0) ::_exit(11);
    ::close(p[0]);
    if (::write(p[1], "x", 1) != -1 || errno != EPIPE) ::_exit(12);
    ::raise(SIGXFSZ);  // ignored
    if (con::next_noted_signal() != 0) ::_exit(13);
    con::undo_changes_to(0);
    struct sigaction now;
    ::sigaction(SIGPIPE, nullptr, &now);
    if (now.sa_handler != SIG_DFL) ::_exit(14);
    ::sigaction(SIGUSR1, nullptr, &now);
    if (now.sa_handler != SIG_DFL) ::_exit(15);
  });
  EXPECT_EQ(exit_code(status), 0);
}

TEST(Signals, OneIgnoredAtStartStaysIgnored) {
  for (int sig : {SIGUSR1, SIGHUP, SIGSEGV}) {
    SCOPED_TRACE(strsignal(sig));
    int status = run_child([sig] {
      std::signal(sig, SIG_IGN);
      std::string error;
      if (!con::catch_signals(error)) ::_exit(10);
      // Sent by another process: nothing happens.
      pid_t sender = ::fork();
      if (sender == 0) {
        ::kill(::getppid(), sig);
        ::_exit(0);
      }
      ::waitpid(sender, nullptr, 0);
      if (con::next_noted_signal() != 0) ::_exit(11);
    });
    EXPECT_EQ(exit_code(status), 0);
  }
}

// ---------------------------------------------------------------------------
// The backend on a pseudo-terminal

// In the child: the pty as standard input and output, a terminal type known
// to have colours, and the crash signals' default actions (not a sanitizer's
// report), as in a plain build.
std::unique_ptr<con::TerminalBackend> open_on(Pty& pty) {
  ::dup2(pty.slave, STDIN_FILENO);
  ::dup2(pty.slave, STDOUT_FILENO);
  ::setenv("TERM", "xterm-256color", 1);
  ::setenv("LANG", "C.UTF-8", 1);
  ::unsetenv("LINES");
  ::unsetenv("COLUMNS");
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT}) std::signal(sig, SIG_DFL);
  std::string error;
  auto backend = con::TerminalBackend::open(error);
  if (!backend) ::_exit(20);
  return backend;
}

con::Screen text_screen(std::uint8_t attr) {
  con::Screen s;
  const std::string text = "TRIAL";
  for (std::size_t i = 0; i < text.size(); ++i)
    s.at(static_cast<int>(i) + 1, 1) = con::Cell{static_cast<std::uint8_t>(text[i]), attr};
  return s;
}

constexpr char kPasteOn[] = "\033[?2004h";
constexpr char kPasteOff[] = "\033[?2004l";
constexpr char kLeaveAlternate[] = "\033[?1049l";

TEST(TerminalBackend, NormalEndGivesTheTerminalBackAndSwitchesPasteModeOff) {
  Pty pty;
  std::string out;
  int status = run_child(
      [&] {
        auto backend = open_on(pty);
        if (backend->show_and_wait(text_screen(con::kDefaultAttr)) != 'q') ::_exit(21);
      },
      &pty, &out, "q");
  EXPECT_EQ(exit_code(status), 0);
  EXPECT_TRUE(same_modes(pty.now(), pty.modes)) << "modes not restored";
  ASSERT_NE(out.find(kPasteOn), std::string::npos) << "bracketed paste never switched on";
  EXPECT_LT(out.find(kPasteOn), out.find("TRIAL")) << "paste mode after the first frame";
  const std::string tail = after_last(out, kPasteOn);
  EXPECT_NE(tail.find(kPasteOff), std::string::npos) << "bracketed paste left on";
  EXPECT_NE(tail.find(kLeaveAlternate), std::string::npos) << "alternate screen left on";
  // A screen without colour starts no colours: not a colour sequence sent.
  EXPECT_EQ(out.find("\033[3"), std::string::npos) << "a colour in a plain screen";
  EXPECT_EQ(out.find("\033[39;49m"), std::string::npos) << "colours reset in a plain screen";
}

TEST(TerminalBackend, ForegroundColoursShowOnATerminalWithColours) {
  struct Case {
    std::uint8_t attr;
    const char* expected;  // the sequence before the text
  };
  const Case cases[] = {{0x01, "\033[34m"}, {0x02, "\033[32m"}, {0x03, "\033[36m"},
                        {0x04, "\033[31m"}, {0x05, "\033[35m"}, {0x06, "\033[33m"},
                        {0x0C, "\033[31m"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attribute 0x" << std::hex << int{c.attr});
    Pty pty;
    std::string out;
    int status = run_child(
        [&] {
          auto backend = open_on(pty);
          backend->show_and_wait(text_screen(c.attr));
        },
        &pty, &out, "q");
    EXPECT_EQ(exit_code(status), 0);
    std::size_t text = out.find("TRIAL");
    ASSERT_NE(text, std::string::npos);
    std::size_t colour = out.rfind(c.expected, text);
    EXPECT_NE(colour, std::string::npos) << "no colour before the text";
    if (c.attr & 0x08) {
      EXPECT_TRUE(sets_rendition(out.substr(0, text), "1")) << "not bold";
    }
  }
  // The reverse attribute stays reverse video without a colour.
  Pty pty;
  std::string out;
  run_child([&] { open_on(pty)->show_and_wait(text_screen(0x70)); }, &pty, &out, "q");
  std::size_t text = out.find("TRIAL");
  ASSERT_NE(text, std::string::npos);
  EXPECT_TRUE(sets_rendition(out.substr(0, text), "7")) << "not reverse video";
  EXPECT_EQ(out.find("\033[3"), std::string::npos) << "a colour for the reverse attribute";
}

// Work that runs a while and hears Esc between its steps, as the fit does:
// a search slowed on purpose to 1.5 s, asking at most every 50 ms. A lone
// Esc typed once it runs stops it within the Esc delay and one step; an
// arrow key, whose sequence starts with the same byte, does not, nor does a
// paste (an Esc inside one is text), which never holds the work up either.
// (A fit that ends in 50 ms would prove nothing: the Esc would wait for its
// end.)
TEST(TerminalBackend, WorkThatPollsHearsALoneEscWithinItsDelay) {
  struct Case {
    const char* name;
    const char* typed;
    bool stops;
  };
  const Case cases[] = {{"a lone Esc", "\033", true},
                        {"a letter, then Esc", "x\033", true},
                        {"Up arrow", "\033[A", false},
                        {"Esc pressed twice", "\033\033", true},
                        {"a paste", "\033[200~1.5\r\033[201~", false},
                        {"a paste holding an Esc", "\033[200~a\033b\033[201~", false},
                        {"a paste, then Esc", "\033[200~ab\033[201~\033", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    // Shared with the child: when it saw Esc, in ms from its first frame.
    auto* seen_ms = static_cast<long*>(
        ::mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(seen_ms, MAP_FAILED);
    *seen_ms = -1;
    int status = run_child(
        [&] {
          ::alarm(10);  // work held up waiting for a key dies here, failing the case
          auto backend = open_on(pty);
          con::attach(*backend);
          con::put_text("working");
          using Clock = std::chrono::steady_clock;
          const Clock::time_point start = Clock::now();
          auto ms = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
                .count();
          };
          while (ms() < 1500) {
            if (con::esc_arrived()) {
              *seen_ms = static_cast<long>(ms());
              break;
            }
            ::usleep(50000);  // a step of the search
          }
          con::detach();
        },
        &pty, nullptr, c.typed);
    EXPECT_EQ(exit_code(status), 0);
    if (c.stops) {
      EXPECT_GE(*seen_ms, 0) << "the Esc was never seen";
      // Typed at the first frame: its delay (40 ms), a step (50 ms), and the
      // machine's slack.
      EXPECT_LT(*seen_ms, 600) << "the Esc waited";
    } else {
      EXPECT_EQ(*seen_ms, -1) << "an arrow stopped the work";
    }
    ::munmap(seen_ms, sizeof(long));
  }
}

// Calls itself until the stack runs out; the frame it keeps after each call
// stops the compiler from making a loop of it.
__attribute__((noinline)) int recurse_without_end(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return depth < 0 ? 0 : recurse_without_end(depth + 1) + frame[0];
}

// A real fault inside the program, after the first frame: the crash handler
// puts the terminal back (modes, alternate screen, paste mode) and the
// process dies by the fault's signal.
TEST(TerminalBackend, RealFaultGivesTheTerminalBackAndDiesByTheSignal) {
  struct Case {
    const char* name;
    int sig;
    void (*crash)();
    const char* line;  // the start of the line on stderr
  };
  const Case cases[] = {
      {"write to a read-only page", SIGSEGV,
       [] {
         void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         *static_cast<volatile char*>(page) = 1;
       },
       "crashed: SIGSEGV (segmentation fault); "},
      {"abort", SIGABRT, [] { std::abort(); }, "crashed: SIGABRT (aborted); "},
      // The handler runs on a stack of its own.
      {"stack overflow", SIGSEGV, [] { recurse_without_end(0); },
       "crashed: SIGSEGV (segmentation fault); "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    std::string out;
    int status = run_child(
        [&] {
          ::dup2(pty.slave, STDERR_FILENO);
          auto backend = open_on(pty);
          backend->show_and_wait(text_screen(con::kDefaultAttr));
          c.crash();
          ::_exit(22);  // not reached
        },
        &pty, &out, "x");
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << exit_code(status);
    EXPECT_EQ(WTERMSIG(status), c.sig);
    EXPECT_TRUE(same_modes(pty.now(), pty.modes)) << "modes not restored";
    ASSERT_NE(out.find("TRIAL"), std::string::npos) << "the frame was never drawn";
    const std::string tail = after_last(out, "TRIAL");
    EXPECT_NE(tail.find(kPasteOff), std::string::npos) << "bracketed paste left on";
    EXPECT_NE(tail.find(kLeaveAlternate), std::string::npos) << "alternate screen left on";
    // Then one line: the version, the signal, where the core is (or why
    // there is none), after the terminal is back.
    const std::string said = after_last(tail, kLeaveAlternate);
    const std::string start = std::string("vespad " VESPAD_VERSION " ") + c.line;
    const std::size_t at = said.find(start);
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find_first_not_of("\033[?;0123456789tlhm"), at)
        << "not after the terminal's modes";
    EXPECT_TRUE(
        std::regex_match(said.substr(at + start.size()),
                         std::regex("(core dump: |no core dump \\(|crash report: )[^\r\n]+\r?\n")))
        << said;
  }
}

// ---------------------------------------------------------------------------
// Pure parts of the drawing

TEST(Render, ForegroundColourOnlyForTheSixColours) {
  for (int attr = 0; attr < 256; ++attr) {
    const int fg = attr & 7;
    EXPECT_EQ(con::foreground_colour(static_cast<std::uint8_t>(attr)), fg == 0 || fg == 7 ? 0 : fg)
        << "attribute " << attr;
  }
}

TEST(Render, SizeToldToCursesIsCappedButFittingUsesTheRealSize) {
  EXPECT_EQ(con::size_told_to_curses(25), 25);
  EXPECT_EQ(con::size_told_to_curses(32768), con::kMaxCursesSize);
  EXPECT_EQ(con::size_told_to_curses(65535), con::kMaxCursesSize);
  EXPECT_GE(con::kMaxCursesSize, con::kCols);
  EXPECT_TRUE(con::terminal_fits(80, 32768));
  EXPECT_FALSE(con::terminal_fits(40000, 20));
  const auto lines = con::size_notice(40000, 20);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("40000x20"), std::string::npos) << lines[0];
}

}  // namespace
