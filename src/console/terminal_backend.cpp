// The terminal backend: curses draws the emulated screen, our own KeyDecoder
// reads the keys, and every change made to the terminal is undone on every
// way out of the program.
#include "console/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <vector>

#include "console/frame_diff.h"
#include "console/key_decoder.h"
#include "console/render.h"
#include "console/terminal_output.h"

// curses and terminfo define macros with common names (bell, lines, columns,
// clear, move, refresh...): they are included here and nowhere else.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#undef bell
#undef lines
#undef columns
#undef timeout

#if defined(__SANITIZE_ADDRESS__)
// newterm that fails (an unknown TERM) leaves the curses library's own
// per-screen preset allocated, once, just before the program exits.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:new_prescr\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

namespace con {
namespace {

// ---------------------------------------------------------------------------
// Signals
//
// A handler does nothing but write the signal's number into a pipe; the wait
// for a key polls that pipe beside the terminal and does the real work (resize,
// suspend, leave) outside the handler, where curses may be called. Crash
// signals are the exception: the program cannot go on, so their handler puts
// the terminal back itself with async-signal-safe calls only and re-raises.

int g_signal_pipe[2] = {-1, -1};

// Filled at open for the crash handler: the terminfo strings that reset the
// attributes, show the cursor and leave the alternate screen, and the modes
// the terminal had before we took it.
char g_restore_text[512];
std::size_t g_restore_len = 0;
struct termios g_saved_modes;
volatile sig_atomic_t g_modes_saved = 0;

void note_signal(int sig) {
  int saved_errno = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  ssize_t r = ::write(g_signal_pipe[1], &b, 1);
  (void)r;  // a full pipe already holds a wake-up
  errno = saved_errno;
}

constexpr int kNotedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What handled the crash signals before us: the default action, or a
// sanitizer's report, which should still have its say.
struct sigaction g_old_crash[std::size(kCrashSignals)];

void crash_signal(int sig, siginfo_t* info, void*) {
  if (g_restore_len > 0) {
    ssize_t r = ::write(STDOUT_FILENO, g_restore_text, g_restore_len);
    (void)r;
  }
  if (g_modes_saved) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    if (kCrashSignals[i] != sig) continue;
    struct sigaction old = g_old_crash[i];
    if (old.sa_handler == SIG_IGN) old.sa_handler = SIG_DFL;
    ::sigaction(sig, &old, nullptr);
  }
  // A fault happens again as soon as the faulting instruction runs again,
  // now to the previous handler; a signal that was sent must be sent again.
  if (info == nullptr || info->si_code <= 0) ::raise(sig);
}

bool ends_the_run(int sig) {
  return sig == SIGINT || sig == SIGTERM || sig == SIGHUP || sig == SIGQUIT;
}

bool usable(const char* cap) {
  return cap != nullptr && cap != reinterpret_cast<char*>(-1);
}

// Appends a terminfo string without its padding ("$<5>"), which only a
// real-time output routine would honour.
void add_restore_text(const char* cap) {
  if (!usable(cap)) return;
  for (const char* p = cap; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close) {
        p = close;
        continue;
      }
    }
    if (g_restore_len + 1 < sizeof g_restore_text) g_restore_text[g_restore_len++] = *p;
  }
}

// The terminal's name as an error message may show it: no control character
// of it reaches the user's terminal.
std::string printable(const char* name) {
  std::string out;
  for (const char* p = name; *p; ++p)
    out += (static_cast<unsigned char>(*p) < 32 || *p == 127) ? '?' : *p;
  return out;
}

// With the terminal's description loaded (cur_term): true when it can
// address the cursor, and then fills the crash handler's restore text.
bool terminal_will_do(const char* term, std::string& error) {
  if (!usable(tigetstr("cup"))) {
    error = "terminal '" + printable(term) + "' cannot address the cursor";
    return false;
  }
  g_restore_len = 0;
  add_restore_text(tigetstr("sgr0"));
  add_restore_text(tigetstr("cnorm"));
  add_restore_text(tigetstr("rmcup"));
  return true;
}

// Why curses could not start on `term`: terminfo alone says. Only on that
// way out is the terminal database read a second time.
std::string why_not_started(const char* term) {
  const std::string name = printable(term);
  int err = 0;
  if (setupterm(term, STDOUT_FILENO, &err) == OK) {
    std::string error = "cannot start terminal '" + name + "'";
    terminal_will_do(term, error);
    del_curterm(cur_term);
    g_restore_len = 0;
    return error;
  }
  if (err == 0) return "terminal type '" + name + "' is unknown";
  if (err == 1) return "terminal '" + name + "' is a hard-copy terminal";
  return "the terminal database cannot be found";
}

// newterm on `out`, which is a pipe: curses cannot ask it for the window's
// size, and reads LINES and COLUMNS instead, which are set from the terminal
// for the call and then put back as they were.
SCREEN* newterm_at_size(const char* term, FILE* out) {
  struct winsize ws {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
    return newterm(term, out, stdin);
  const char* names[2] = {"LINES", "COLUMNS"};
  const int values[2] = {ws.ws_row, ws.ws_col};
  std::string before[2];
  bool had[2];
  for (int k = 0; k < 2; ++k) {
    const char* v = std::getenv(names[k]);
    had[k] = v != nullptr;
    if (had[k]) before[k] = v;
    ::setenv(names[k], std::to_string(values[k]).c_str(), 1);
  }
  SCREEN* screen = newterm(term, out, stdin);
  for (int k = 0; k < 2; ++k) {
    if (had[k])
      ::setenv(names[k], before[k].c_str(), 1);
    else
      ::unsetenv(names[k]);
  }
  return screen;
}

}  // namespace

// ---------------------------------------------------------------------------
// State of a terminal taken over

struct TerminalBackend::State {
  SCREEN* term = nullptr;
  bool active = false;  // curses is up and the terminal is ours
  bool utf8 = false;
  int cols = kCols, rows = kRows;

  KeyDecoder decoder;
  std::deque<int> keys;

  // curses writes into `output`, which sends each frame in one write.
  TerminalOutput output;
  struct termios prog_modes {};  // the modes while the program runs
  bool have_prog_modes = false;

  // What curses was last given, so a frame hands it only the cells that
  // changed and an unchanged frame costs nothing.
  Screen shown{};
  std::vector<Span> spans;
  bool have_shown = false;
  bool redraw_all = true;  // after a resize or a return from suspension
  int cursor_visibility = -1;

  struct sigaction old_noted[std::size(kNotedSignals)];
  bool caught[std::size(kNotedSignals)] = {};

  void install_signals();
  void restore_signals();
  void set_modes();
  void take_modes();
  void update_size(bool repaint = true);
  void present(const Screen& s);
  void draw(const Screen& s);
  void draw_notice();
  void handle_signals();
  void suspend();
  void read_input();
  void deliver(std::vector<int>& codes);
  void leave();
};

void TerminalBackend::State::install_signals() {
  for (std::size_t i = 0; i < std::size(kNotedSignals); ++i) {
    int sig = kNotedSignals[i];
    struct sigaction now;
    ::sigaction(sig, nullptr, &now);
    // A signal ignored by whoever started us (nohup, a shell without job
    // control) stays ignored; the end of input still ends the run.
    if (now.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the wait must wake up
    ::sigaction(sig, &sa, &old_noted[i]);
    caught[i] = true;
  }
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    struct sigaction sa {};
    sa.sa_sigaction = crash_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    ::sigaction(kCrashSignals[i], &sa, &g_old_crash[i]);
  }
}

void TerminalBackend::State::restore_signals() {
  for (std::size_t i = 0; i < std::size(kNotedSignals); ++i)
    if (caught[i]) ::sigaction(kNotedSignals[i], &old_noted[i], nullptr);
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
    ::sigaction(kCrashSignals[i], &g_old_crash[i], nullptr);
}

// The terminal's modes while the program runs. curses sets most of them; the
// rest are ours, and def_prog_mode records the lot so that curses puts them
// back after a suspension.
void TerminalBackend::State::set_modes() {
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // curses reads no input at all: its own key decoding is off, and it must
  // not peek at the input to cut a screen update short.
  keypad(stdscr, FALSE);
  typeahead(-1);
  scrollok(stdscr, FALSE);

  struct termios t;
  if (::tcgetattr(STDIN_FILENO, &t) == 0) {
    // Ctrl+S and Ctrl+Q are keys, not flow control; all eight bits of a byte
    // arrive; CR is not turned into LF (the decoder takes both as Enter).
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ISTRIP | INPCK | ICRNL | INLCR | IGNCR);
    // Byte by byte, no echo, no Ctrl+V or Ctrl+O processing; Ctrl+C, Ctrl+Z
    // and Ctrl+\ still raise their signals.
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    t.c_lflag |= ISIG;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // What curses would set if it held the terminal (it writes into a pipe,
    // see terminal_output.h): a line feed moves down only, nothing echoes,
    // and an interrupt does not flush what was typed.
    t.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHONL);
    t.c_lflag |= NOFLSH;
    prog_modes = t;
    have_prog_modes = true;
  }
  take_modes();
}

// Puts the program's modes (back) on the terminal: at start and after a
// suspension, where curses' reset_prog_mode would, had it the terminal.
void TerminalBackend::State::take_modes() {
  if (have_prog_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &prog_modes);
}

// Reads the terminal's size and tells curses. A size that did not change
// repaints nothing unless `repaint` asks for it (after a suspension, when the
// shell has used the screen); a SIGWINCH alone does not.
void TerminalBackend::State::update_size(bool repaint) {
  const int old_rows = rows, old_cols = cols;
  struct winsize ws {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  } else {
    rows = LINES;
    cols = COLS;
  }
  if (is_term_resized(rows, cols)) {
    resizeterm(rows, cols);
    repaint = true;
  }
  if (repaint || rows != old_rows || cols != old_cols) redraw_all = true;
}

void TerminalBackend::State::draw_notice() {
  werase(stdscr);
  std::vector<std::string> lines = size_notice(cols, rows);
  for (std::size_t i = 0; i < lines.size(); ++i)
    mvwaddnstr(stdscr, static_cast<int>(i), 0, lines[i].c_str(), static_cast<int>(lines[i].size()));
  if (cursor_visibility != 0) {
    curs_set(0);
    cursor_visibility = 0;
  }
  clearok(curscr, TRUE);
  wrefresh(stdscr);
}

// Brings the terminal up to date with `s` and sends the frame (and any bell
// rung since the last one) in one write. While output waits for a terminal
// that takes nothing, a signal still gets through: the wait ends when the
// signal pipe wakes, and what is left goes at the next frame.
void TerminalBackend::State::present(const Screen& s) {
  draw(s);
  output.flush(g_signal_pipe[0]);
}

// Copies into curses, at the top left, the cells that differ from what it
// was last given (all of them after a clear), and lets curses send what
// differs from what the terminal shows.
void TerminalBackend::State::draw(const Screen& s) {
  if (!terminal_fits(cols, rows)) {
    if (redraw_all) draw_notice();
    redraw_all = false;
    have_shown = false;
    return;
  }
  const bool all = redraw_all || !have_shown;
  const int visibility = s.cursor_hidden() ? 0 : 1;
  if (all) {
    werase(stdscr);
    clearok(curscr, TRUE);
    spans.clear();
    for (int r = 1; r <= kRows; ++r) spans.push_back({r, 1, kCols});
  } else {
    changed_spans(shown, s, spans);
    if (spans.empty() && s.col == shown.col && s.row == shown.row &&
        visibility == cursor_visibility)
      return;  // nothing the terminal shows has changed
  }
  cchar_t run[kCols];
  for (const Span& span : spans) {
    for (int c = span.first; c <= span.last; ++c) {
      const Cell& cell = s.at(c, span.row);
      wchar_t text[2] = {static_cast<wchar_t>(cell_glyph(cell.ch, utf8)), L'\0'};
      attr_t a = A_NORMAL;
      if (cell.attr & 0x70) a |= A_REVERSE;  // a coloured background
      if (cell.attr & 0x08) a |= A_BOLD;     // high intensity
      setcchar(&run[c - span.first], text, a, 0, nullptr);
    }
    // Copied without moving the cursor, so the bottom-right cell is stored
    // like any other, with no wrap and no scroll; curses knows how to draw it.
    mvwadd_wchnstr(stdscr, span.row - 1, span.first - 1, run, span.last - span.first + 1);
  }
  wmove(stdscr, s.row - 1, s.col - 1);
  if (visibility != cursor_visibility) {
    curs_set(visibility);
    cursor_visibility = visibility;
  }
  wrefresh(stdscr);
  shown = s;
  have_shown = true;
  redraw_all = false;
}

// Ctrl+Z: give the terminal back, stop, and on return take it again and
// redraw everything, since the shell has used the screen meanwhile.
void TerminalBackend::State::suspend() {
  endwin();
  output.flush();
  if (g_modes_saved) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_modes);
  struct sigaction dfl {
  }, ours;
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGTSTP, &dfl, &ours);
  ::raise(SIGTSTP);  // stops here until the shell continues us
  ::sigaction(SIGTSTP, &ours, nullptr);
  take_modes();
  update_size();
}

void TerminalBackend::State::handle_signals() {
  unsigned char buf[64];
  ssize_t n;
  while ((n = ::read(g_signal_pipe[0], buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      int sig = buf[i];
      if (ends_the_run(sig)) {
        leave();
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
      if (sig == SIGTSTP) {
        suspend();
      } else if (sig == SIGCONT) {
        // Continued after a stop we did not make: our modes may be gone.
        take_modes();
        update_size();
      } else if (sig == SIGWINCH) {
        update_size(false);
      }
    }
  }
}

// Keys that arrive while the terminal is too small to show the screen are
// dropped: the user cannot see what they would do.
void TerminalBackend::State::deliver(std::vector<int>& codes) {
  if (terminal_fits(cols, rows))
    for (int code : codes) keys.push_back(code);
  codes.clear();
}

void TerminalBackend::State::read_input() {
  unsigned char buf[256];
  ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n == 0) throw InputEnded("the terminal's input ended");
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    throw InputEnded("the terminal went away");
  }
  std::vector<int> codes;
  for (ssize_t i = 0; i < n; ++i) decoder.feed(buf[i], codes);
  deliver(codes);
}

void TerminalBackend::State::leave() {
  if (!active) return;
  active = false;
  endwin();
  // A terminal that takes nothing for two seconds as we leave is given up on.
  output.flush(-1, 2000);
  if (g_modes_saved) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_modes);
  delscreen(term);
  term = nullptr;
  restore_signals();
  g_modes_saved = 0;
  g_restore_len = 0;
  ::close(g_signal_pipe[0]);
  ::close(g_signal_pipe[1]);
  g_signal_pipe[0] = g_signal_pipe[1] = -1;
}

// ---------------------------------------------------------------------------
// The backend

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& error) {
  if (g_signal_pipe[0] >= 0) {
    error = "the terminal is already in use";
    return nullptr;
  }
  if (!::isatty(STDIN_FILENO)) {
    error = "standard input is not a terminal";
    return nullptr;
  }
  if (!::isatty(STDOUT_FILENO)) {
    error = "standard output is not a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set";
    return nullptr;
  }
  // The character type only: numbers are read and written in the C locale.
  std::setlocale(LC_CTYPE, "");

  auto st = std::make_unique<State>();
  st->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (::tcgetattr(STDIN_FILENO, &g_saved_modes) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  g_modes_saved = 1;
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    g_modes_saved = 0;
    return nullptr;
  }
  // Ours before curses starts, so that curses installs no handlers of its own.
  st->install_signals();

  // curses writes into our output stream and never touches the terminal
  // itself, so a terminal type that will not do is refused with nothing
  // sent to the terminal and its modes untouched.
  if (st->output.open(STDOUT_FILENO, error)) {
    st->term = newterm_at_size(term, st->output.stream());
    if (st->term == nullptr) {
      error = why_not_started(term);
    } else if (!terminal_will_do(term, error)) {
      delscreen(st->term);
      st->term = nullptr;
    }
  }
  if (st->term == nullptr) {
    st->output.discard();
    st->restore_signals();
    ::close(g_signal_pipe[0]);
    ::close(g_signal_pipe[1]);
    g_signal_pipe[0] = g_signal_pipe[1] = -1;
    g_modes_saved = 0;
    return nullptr;
  }
  st->active = true;
  set_term(st->term);
  st->set_modes();
  st->update_size();

  std::unique_ptr<TerminalBackend> backend(new TerminalBackend());
  backend->state_ = std::move(st);
  return backend;
}

TerminalBackend::~TerminalBackend() {
  if (state_) state_->leave();
}

int TerminalBackend::wait_code(const Screen& screen) {
  State& st = *state_;
  std::vector<int> codes;
  for (;;) {
    if (!st.keys.empty()) {
      int code = st.keys.front();
      st.keys.pop_front();
      return code;
    }
    if (!st.active) throw InputEnded("the terminal has been given back");
    st.present(screen);

    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_signal_pipe[0], POLLIN, 0}};
    // No timeout unless an Esc waits to learn whether a sequence follows.
    int timeout = st.decoder.pending() ? kEscDelayMs : -1;
    int n = ::poll(fds, 2, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;  // the signal's byte is in the pipe
      throw InputEnded("cannot wait for the terminal");
    }
    if (n == 0) {
      st.decoder.timeout(codes);
      st.deliver(codes);
      continue;
    }
    if (fds[1].revents & POLLIN) {
      st.handle_signals();
      return -1;
    }
    if (fds[0].revents & POLLNVAL) throw InputEnded("the terminal is closed");
    // A hang-up or an error with nothing to read makes read() say so: end
    // of input or EIO, and the run ends instead of polling again.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) st.read_input();
  }
}

void TerminalBackend::bell() {
  if (state_ && state_->active) beep();
}

}  // namespace con
