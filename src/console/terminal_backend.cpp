// The terminal backend: curses draws the emulated screen into the output
// stream of terminal_output.h, our own KeyDecoder reads the keys, and every
// change made to the terminal is pushed on the undo stack of
// terminal_signals.h, which every way out of the program unwinds.
#include "console/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "console/frame_bytes.h"
#include "console/frame_diff.h"
#include "console/key_decoder.h"
#include "console/render.h"
#include "console/terminal_output.h"
#include "console/terminal_signals.h"
#include "text/escape.h"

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

bool capability_present(const char* cap) {
  return cap != nullptr && cap != reinterpret_cast<char*>(-1);
}

// A terminfo string without its padding ("$<5>"), which only a real-time
// output routine would honour.
std::string without_padding(const char* cap) {
  std::string out;
  if (!capability_present(cap)) return out;
  for (const char* p = cap; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close) {
        p = close;
        continue;
      }
    }
    out += *p;
  }
  return out;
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
// address the cursor, and then fills `restore_text` with what undoes curses'
// changes after a crash: the strings that reset the attributes and colours,
// show the cursor and leave the alternate screen.
bool terminal_will_do(const char* term, std::string& error, std::string& restore_text) {
  if (!capability_present(tigetstr("cup"))) {
    error = "terminal '" + printable(term) + "' cannot address the cursor";
    return false;
  }
  restore_text = without_padding(tigetstr("sgr0")) + without_padding(tigetstr("op")) +
                 without_padding(tigetstr("cnorm")) + without_padding(tigetstr("rmcup"));
  return true;
}

// Why curses could not start on `term`: terminfo alone says. Only on that
// way out is the terminal database read a second time.
std::string why_not_started(const char* term) {
  const std::string name = printable(term);
  int err = 0;
  if (setupterm(term, STDOUT_FILENO, &err) == OK) {
    std::string error = "cannot start terminal '" + name + "'";
    std::string unused;
    terminal_will_do(term, error, unused);
    del_curterm(cur_term);
    return error;
  }
  if (err == 0) return "terminal type '" + name + "' is unknown";
  if (err == 1) return "terminal '" + name + "' is a hard-copy terminal";
  return "the terminal database cannot be found";
}

// Bracketed paste (xterm's mode 2004): the terminal marks pasted text, so the
// decoder can tell it from typing. Terminals that do not know the mode ignore
// it, as they do any private mode they lack.
constexpr std::string_view kPasteModeOn = "\033[?2004h";
constexpr std::string_view kPasteModeOff = "\033[?2004l";

// How long a terminal that takes nothing is waited for as the terminal is
// given back (at the end, at Ctrl+Z), all the writes together; then what is
// left is given up on. A signal that ends the run has the work saved first
// and the run over within 3 s: a second for the terminal, half a second for
// the line on stderr.
constexpr int kGiveBackTimeoutMs = 2000;
constexpr int kGiveBackAtSignalMs = 1000;
constexpr int kLastLineMs = 500;

// curses writes into a pipe (terminal_output.h), which it cannot ask for the
// window's size: newterm takes its size from LINES and COLUMNS instead, and
// so does the refresh that enters its screen again after endwin. For those
// calls only, both say the terminal's size (or, where the terminal does not
// tell, their own) capped as size_told_to_curses caps it, since either may
// be huge; then they are put back as they were.
class CappedSizeForCurses {
 public:
  CappedSizeForCurses() {
    int rows = 0, cols = 0;
    struct winsize ws {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      rows = ws.ws_row;
      cols = ws.ws_col;
    }
    cap("LINES", rows, saved_lines_);
    cap("COLUMNS", cols, saved_columns_);
  }
  ~CappedSizeForCurses() {
    put_back("LINES", saved_lines_);
    put_back("COLUMNS", saved_columns_);
  }
  CappedSizeForCurses(const CappedSizeForCurses&) = delete;
  CappedSizeForCurses& operator=(const CappedSizeForCurses&) = delete;

 private:
  static void cap(const char* name, int reported, std::optional<std::string>& saved) {
    const char* value = std::getenv(name);
    if (value) saved = value;
    int size = reported;
    if (size <= 0 && value) {
      char* end = nullptr;
      errno = 0;
      long n = std::strtol(value, &end, 10);
      if (end != value && *end == '\0' && errno == 0 && n > 0)
        size = static_cast<int>(std::min<long>(n, kMaxCursesSize));
    }
    if (size > 0) ::setenv(name, std::to_string(size_told_to_curses(size)).c_str(), 1);
  }
  static void put_back(const char* name, const std::optional<std::string>& saved) {
    if (saved)
      ::setenv(name, saved->c_str(), 1);
    else
      ::unsetenv(name);
  }
  std::optional<std::string> saved_lines_, saved_columns_;
};

SCREEN* newterm_at_size(const char* term, FILE* out) {
  CappedSizeForCurses capped;
  return newterm(term, out, stdin);
}

// Sends curses' screen. The first refresh after endwin (at start, after a
// suspension) enters curses' screen again and reads the size anew.
void refresh_at_size() {
  if (isendwin()) {
    CappedSizeForCurses capped;
    wrefresh(stdscr);
  } else {
    wrefresh(stdscr);
  }
}

// The curses colour of each PC foreground colour 1 to 6.
constexpr short kCursesColour[7] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW};

// With the terminal's description loaded: the strings that frame_bytes.h
// writes frames with. Where frames written so would not look as curses
// draws them, there are none, and curses draws every frame: a terminal
// that leaves a mark where an attribute changes (xmc), and one with colours
// that curses shows otherwise than by setaf on the terminal's own
// background (setf and setb, a colour pair of its own, no way back to the
// terminal's colours, fewer than eight colours or seven pairs).
TerminalStrings terminal_strings() {
  TerminalStrings s;
  if (tigetnum("xmc") > 0) return s;
  const char* setaf = tigetstr("setaf");
  const bool ansi_colours = capability_present(setaf) && capability_present(tigetstr("setab"));
  // curses' own test for colours (has_colors).
  const bool colours =
      tigetnum("colors") >= 0 && tigetnum("pairs") >= 0 &&
      (ansi_colours || capability_present(tigetstr("scp")) ||
       (capability_present(tigetstr("setf")) && capability_present(tigetstr("setb"))));
  if (colours) {
    const bool own_background =
        capability_present(tigetstr("op")) || capability_present(tigetstr("oc"));
    if (!ansi_colours || !own_background || tigetnum("colors") < 8 || tigetnum("pairs") < 7)
      return s;
    for (int pc = 1; pc <= 6; ++pc)
      s.foreground[static_cast<std::size_t>(pc)] =
          without_padding(tiparm(setaf, kCursesColour[pc]));
  }
  s.reset = without_padding(tigetstr("sgr0"));
  s.bold = without_padding(tigetstr("bold"));
  s.reverse = without_padding(tigetstr("rev"));
  s.clear_to_end = without_padding(tigetstr("el"));
  s.moves_keep_attributes = tigetflag("msgr") > 0;
  s.last_cell_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  const char* cup = tigetstr("cup");
  if (capability_present(cup)) {
    const std::string cup_text = cup;
    s.move = [cup_text](int row, int col) {
      return without_padding(tiparm(cup_text.c_str(), row, col));
    };
  }
  const char* cub1 = tigetstr("cub1");
  if (capability_present(cub1)) s.back_one = without_padding(cub1);
  const char* hpa = tigetstr("hpa");
  if (capability_present(hpa)) {
    const std::string hpa_text = hpa;
    s.move_in_row = [hpa_text](int col) { return without_padding(tiparm(hpa_text.c_str(), col)); };
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// A terminal taken over

struct TerminalBackend::TakenTerminal {
  SCREEN* term = nullptr;
  bool active = false;  // curses is up and the terminal is ours
  bool utf8 = false;
  int cols = kCols, rows = kRows;   // as the terminal reports them, not capped
  std::string curses_restore_text;  // for the crash path
  struct termios saved_modes {};    // the terminal's, before we took it
  struct termios prog_modes {};     // ours, while the program runs
  bool have_prog_modes = false;

  // Depths of the undo stack: before anything was done, and before what a
  // suspension gives back (bracketed paste, our modes, curses' screen).
  std::size_t depth_at_open = 0;
  std::size_t depth_before_taking = 0;
  bool our_own_stop = false;                // the next SIGCONT ends a suspension we made
  std::function<std::string()> last_words;  // before dying by a signal
  // Until when the terminal is waited for as it is given back.
  std::chrono::steady_clock::time_point give_back_by{};

  KeyDecoder decoder;
  std::deque<int> keys;
  std::deque<char32_t> key_chars;  // beside each key, the character it was typed as (or 0)
  char32_t last_char = 0;          // of the key handed out last
  // When the decoder last had a byte or a timeout: a lone Esc held since
  // becomes the Esc key kEscDelayMs later, whether the program waits for a
  // key then or polls between steps of its work.
  std::chrono::steady_clock::time_point quiet_since{};

  // curses writes into `output`, which sends each frame in one write; our
  // own mode changes are queued on it too, so they keep their place among
  // curses' bytes.
  TerminalOutput output;

  // What the terminal was last given, so a frame sends only the cells that
  // changed and an unchanged frame costs nothing. A repaint goes through
  // curses; a frame that changes some cells is written by frame_bytes.h
  // (when the terminal's strings allow it), since curses would compare its
  // whole screen to find the same cells again. curses' own picture of the
  // terminal is then stale, and so every frame curses draws after it is a
  // repaint.
  Screen shown{};
  std::vector<Span> spans;
  bool have_shown = false;
  TerminalStrings strings;
  bool own_frames = false;
  std::string frame;
  bool redraw_all = true;  // after a resize or a return from suspension
  int cursor_visibility = -1;

  // Colours are started when a cell first asks for one, so a screen without
  // colour is drawn with exactly the bytes of a terminal without colours.
  bool colours_tried = false;
  bool colours_usable = false;

  void take_terminal(bool first);
  void give_terminal_back(int budget_ms = kGiveBackTimeoutMs);
  int give_back_ms_left() const;
  void set_modes();
  void take_modes();
  void leave_paste_mode();
  void update_size(bool repaint);
  bool start_colours();
  attr_t curses_look(std::uint8_t attr, short& pair);
  void present(const Screen& s);
  void draw(const Screen& s);
  void hand_to_curses(const Screen& s, int visibility, bool whole);
  void set_cursor_visibility(int visibility);
  void draw_notice();
  void handle_signals();
  void suspend();
  void read_input();
  int ms_until_timeout() const;
  void time_out_if_quiet();
  void queue_visible_keys(std::vector<int>& codes);
  int next_key();
  void leave(int budget_ms = kGiveBackTimeoutMs);
};

// Makes the changes that a suspension gives back, pushing the undo of each,
// so that they are undone in this order: curses leaves its screen (endwin)
// and what it wrote goes out, then the terminal gets its own modes back (not
// before: curses' bytes assume our modes), then bracketed paste goes off,
// queued behind curses' last bytes. The first time curses has just been
// started; after a suspension the next refresh enters its screen again.
void TerminalBackend::TakenTerminal::take_terminal(bool first) {
  depth_before_taking = changes_made();
  output.queue(kPasteModeOn);  // goes out with the first frame, ahead of it
  push_undo([this] { leave_paste_mode(); }, {output.fd(), kPasteModeOff});
  if (first)
    set_modes();
  else
    take_modes();
  // Set at once, not after the output drains (TCSADRAIN), which a terminal
  // that takes nothing would make a wait for ever. The bytes already sent
  // were shaped by our modes as they were written, so they show the same.
  push_undo([this] { ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes); },
            {-1, {}, STDIN_FILENO, &saved_modes});
  // The crash path cannot drain the pipe through curses' stream: it writes
  // the precomputed restore text straight to the terminal instead.
  push_undo(
      [this] {
        // Left already when no frame has entered curses' screen since it
        // was last left (at start, or back from a stop): nothing to leave.
        if (!isendwin()) endwin();
        output.curses_may_have_written();
        output.flush(-1, give_back_ms_left());
      },
      {output.fd(), curses_restore_text});
  redraw_all = true;
  cursor_visibility = -1;
}

void TerminalBackend::TakenTerminal::give_terminal_back(int budget_ms) {
  give_back_by = std::chrono::steady_clock::now() + std::chrono::milliseconds(budget_ms);
  undo_changes_to(depth_before_taking);
}

int TerminalBackend::TakenTerminal::give_back_ms_left() const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      give_back_by - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

// After a terminal that took nothing for the whole wait as curses left, the
// mode change is tried once, not waited for a second time.
void TerminalBackend::TakenTerminal::leave_paste_mode() {
  const bool stalled = output.pending();
  output.queue(kPasteModeOff);
  output.flush(-1, stalled ? 0 : give_back_ms_left());
}

// The terminal's modes while the program runs. curses is told what it
// assumes; since it writes into a pipe it never sets a mode itself, so the
// terminal's modes are all ours, recorded for the return from a suspension.
void TerminalBackend::TakenTerminal::set_modes() {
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
    // What curses would set if it held the terminal: a line feed moves down
    // only, nothing echoes, and an interrupt does not flush what was typed.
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
void TerminalBackend::TakenTerminal::take_modes() {
  if (have_prog_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &prog_modes);
}

// Reads the terminal's size. curses is told it capped: a terminal of 8000x8000
// would cost gigabytes, and one of 32768 rows crashes curses; the screen is
// 80x25 and shows at the top left whatever curses believes. A size that did
// not change repaints nothing unless `repaint` asks for it (after a
// suspension, when the shell has used the screen); a SIGWINCH alone does not.
void TerminalBackend::TakenTerminal::update_size(bool repaint) {
  const int old_rows = rows, old_cols = cols;
  struct winsize ws {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  } else {
    rows = LINES;
    cols = COLS;
  }
  const int told_rows = size_told_to_curses(rows), told_cols = size_told_to_curses(cols);
  if (is_term_resized(told_rows, told_cols)) {
    resizeterm(told_rows, told_cols);
    output.curses_may_have_written();
    repaint = true;
  }
  if (repaint || rows != old_rows || cols != old_cols) redraw_all = true;
}

bool TerminalBackend::TakenTerminal::start_colours() {
  if (colours_tried) return colours_usable;
  colours_tried = true;
  if (!has_colors() || start_color() != OK) return false;
  // The terminal's own background, as under every other cell.
  const short background = use_default_colors() == OK ? -1 : COLOR_BLACK;
  for (short pc = 1; pc <= 6; ++pc) init_pair(pc, kCursesColour[pc], background);
  output.curses_may_have_written();
  colours_usable = true;
  return true;
}

// A cell's look (cell_look) as curses draws it: the foreground colour, on a
// terminal that has colours, through the colour pair of the same number.
attr_t TerminalBackend::TakenTerminal::curses_look(std::uint8_t attr, short& pair) {
  const CellLook look = cell_look(attr);
  attr_t a = A_NORMAL;
  if (look.reverse) a |= A_REVERSE;
  if (look.bold) a |= A_BOLD;
  pair = look.colour != 0 && start_colours() ? static_cast<short>(look.colour) : 0;
  return a;
}

// Shows or hides the cursor through curses, which sends the change at once
// and knows it for the way out.
void TerminalBackend::TakenTerminal::set_cursor_visibility(int visibility) {
  if (visibility == cursor_visibility) return;
  curs_set(visibility);
  output.curses_may_have_written();
  cursor_visibility = visibility;
}

void TerminalBackend::TakenTerminal::draw_notice() {
  werase(stdscr);
  std::vector<std::string> lines = size_notice(cols, rows);
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < LINES; ++i)
    mvwaddnstr(stdscr, static_cast<int>(i), 0, lines[i].c_str(), static_cast<int>(lines[i].size()));
  set_cursor_visibility(0);
  clearok(curscr, TRUE);
  refresh_at_size();
  output.curses_may_have_written();
}

// Brings the terminal up to date with `s` and sends the frame (and any bell
// rung or mode change queued since the last one) in one write. While output
// waits for a terminal that takes nothing, a signal still gets through: the
// wait ends when the signal pipe wakes, and what is left goes at the next
// frame.
void TerminalBackend::TakenTerminal::present(const Screen& s) {
  draw(s);
  output.flush(signal_pipe());
}

// Brings the terminal up to date with `s`. A frame that changes some cells
// writes them itself, where the terminal's strings allow it; curses draws
// the rest: a repaint (at the start, after a resize or a stop), and every
// frame of a terminal whose strings will not do.
void TerminalBackend::TakenTerminal::draw(const Screen& s) {
  if (!terminal_fits(cols, rows)) {
    if (redraw_all) draw_notice();
    redraw_all = false;
    have_shown = false;
    return;
  }
  const int visibility = s.cursor_hidden() ? 0 : 1;
  const bool all = redraw_all || !have_shown;
  if (!all) {
    changed_spans(shown, s, spans);
    if (spans.empty() && s.col == shown.col && s.row == shown.row &&
        visibility == cursor_visibility)
      return;  // nothing the terminal shows has changed
    if (own_frames) {
      frame.clear();
      if (append_frame_bytes(strings, shown, s, spans, utf8, cols, rows, frame)) {
        output.queue(frame);
        set_cursor_visibility(visibility);  // sent at once, behind the frame
        shown = s;
        return;
      }
    }
  }
  // curses' picture of the terminal is stale once a frame was written
  // without it: then it repaints the whole screen.
  hand_to_curses(s, visibility, all || own_frames);
}

// Copies into curses, at the top left, the cells of `spans` (every cell
// when `whole`, and then curses clears the terminal first), and lets curses
// send what differs from what it believes the terminal shows.
void TerminalBackend::TakenTerminal::hand_to_curses(const Screen& s, int visibility, bool whole) {
  if (whole) {
    werase(stdscr);
    clearok(curscr, TRUE);
    spans.clear();
    for (int r = 1; r <= kRows; ++r) spans.push_back({r, 1, kCols});
  }
  cchar_t run[kCols];
  for (const Span& span : spans) {
    for (int c = span.first; c <= span.last; ++c) {
      const Cell& cell = s.at(c, span.row);
      wchar_t text[2] = {static_cast<wchar_t>(cell_glyph(cell.ch, utf8)), L'\0'};
      short pair = 0;
      const attr_t look = curses_look(cell.attr, pair);
      setcchar(&run[c - span.first], text, look, pair, nullptr);
    }
    // Copied without moving the cursor, so the bottom-right cell is stored
    // like any other, with no wrap and no scroll; curses knows how to draw it.
    mvwadd_wchnstr(stdscr, span.row - 1, span.first - 1, run, span.last - span.first + 1);
  }
  wmove(stdscr, s.row - 1, s.col - 1);
  set_cursor_visibility(visibility);
  refresh_at_size();
  output.curses_may_have_written();
  shown = s;
  have_shown = true;
  redraw_all = false;
}

// Ctrl+Z: give the terminal back, stop, and on return take it again and
// redraw everything, since the shell has used the screen meanwhile.
void TerminalBackend::TakenTerminal::suspend() {
  give_terminal_back();
  struct sigaction dfl {
  }, ours;
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGTSTP, &dfl, &ours);
  ::raise(SIGTSTP);  // stops here until the shell continues us
  ::sigaction(SIGTSTP, &ours, nullptr);
  our_own_stop = true;
  take_terminal(false);
  update_size(true);
}

void TerminalBackend::TakenTerminal::handle_signals() {
  while (int sig = next_noted_signal()) {
    if (ends_the_run(sig)) {
      // The work is kept first, whatever the terminal then does; the
      // terminal gets a bounded wait; the line is said once it is back.
      std::string line = last_words ? last_words() : std::string();
      leave(kGiveBackAtSignalMs);
      if (!line.empty())
        write_within(STDERR_FILENO, "vespad: " + text::escaped(line) + "\n", kLastLineMs);
      die_by(sig);
    }
    if (sig == SIGTSTP) {
      suspend();
    } else if (sig == SIGCONT) {
      if (our_own_stop) {
        our_own_stop = false;  // already taken back by suspend()
        continue;
      }
      // Continued after a stop we did not make (SIGSTOP): the shell has had
      // the terminal and set its own modes; undo and make our changes again.
      give_terminal_back();
      take_terminal(false);
      update_size(true);
    } else if (sig == SIGWINCH) {
      update_size(false);
    }
  }
}

// Keys that arrive while the terminal is too small to show the screen are
// dropped: the user cannot see what they would do.
void TerminalBackend::TakenTerminal::queue_visible_keys(std::vector<int>& codes) {
  const std::vector<std::pair<std::size_t, char32_t>> typed = decoder.take_typed();
  if (terminal_fits(cols, rows)) {
    std::size_t next = 0;
    for (std::size_t k = 0; k < codes.size(); ++k) {
      keys.push_back(codes[k]);
      const bool is_typed = next < typed.size() && typed[next].first == k;
      key_chars.push_back(is_typed ? typed[next++].second : 0);
    }
  }
  codes.clear();
}

int TerminalBackend::TakenTerminal::next_key() {
  const int code = keys.front();
  keys.pop_front();
  last_char = key_chars.front();
  key_chars.pop_front();
  return code;
}

void TerminalBackend::TakenTerminal::read_input() {
  unsigned char buf[256];
  ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n == 0) throw InputEnded("the terminal's input ended");
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    throw InputEnded("the terminal went away");
  }
  std::vector<int> codes;
  for (ssize_t i = 0; i < n; ++i) decoder.feed(buf[i], codes);
  quiet_since = std::chrono::steady_clock::now();
  queue_visible_keys(codes);
}

// How long the decoder still waits for the rest of a sequence before its
// timeout: -1 (for ever) when nothing is pending.
int TerminalBackend::TakenTerminal::ms_until_timeout() const {
  if (!decoder.pending()) return -1;
  const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - quiet_since);
  return static_cast<int>(std::clamp<long long>(kEscDelayMs - quiet.count(), 0, kEscDelayMs));
}

// The decoder's timeout once kEscDelayMs passed with no byte: a lone Esc
// becomes the key, a cut sequence waits on for its tail.
void TerminalBackend::TakenTerminal::time_out_if_quiet() {
  if (ms_until_timeout() != 0) return;
  std::vector<int> codes;
  decoder.timeout(codes);
  quiet_since = std::chrono::steady_clock::now();
  queue_visible_keys(codes);
}

// Undoes every change made since open, last first: curses' screen (and its
// last bytes sent), our modes, bracketed paste, curses itself, the output
// pipe, the signal handlers, the signal pipe.
void TerminalBackend::TakenTerminal::leave(int budget_ms) {
  if (!active) return;
  active = false;
  give_back_by = std::chrono::steady_clock::now() + std::chrono::milliseconds(budget_ms);
  undo_changes_to(depth_at_open);
  term = nullptr;
}

// ---------------------------------------------------------------------------
// The backend

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& error) {
  if (signal_pipe() >= 0) {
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
  auto t = std::make_unique<TakenTerminal>();
  t->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  t->decoder.set_utf8(t->utf8);
  if (::tcgetattr(STDIN_FILENO, &t->saved_modes) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  t->depth_at_open = changes_made();
  // Ours before curses starts, so that curses installs no handlers of its own.
  if (!catch_signals(error)) return nullptr;

  // curses writes into our output stream and never touches the terminal
  // itself, so a terminal type that will not do is refused with nothing
  // sent to the terminal and its modes untouched: what curses wrote is
  // dropped with the pipe.
  if (!t->output.open(STDOUT_FILENO, error)) {
    undo_changes_to(t->depth_at_open);
    return nullptr;
  }
  push_undo([output = &t->output] { output->close(); });
  t->term = newterm_at_size(term, t->output.stream());
  if (t->term == nullptr) {
    error = why_not_started(term);
    undo_changes_to(t->depth_at_open);
    return nullptr;
  }
  if (!terminal_will_do(term, error, t->curses_restore_text)) {
    delscreen(t->term);
    undo_changes_to(t->depth_at_open);
    return nullptr;
  }
  push_undo([screen = t->term] { delscreen(screen); });
  t->active = true;
  set_term(t->term);
  t->strings = terminal_strings();
  t->own_frames = can_write_frames(t->strings);
  // A curses screen that has never been left flushes its output at every
  // cursor movement, so a frame reached the pipe in dozens of writes (one a
  // row at the start). Left once here, with what it wrote dropped, it is in
  // the state of a screen come back from a shell: the first refresh enters
  // it again (the alternate screen, the scroll region) and every refresh
  // after flushes once, at its end.
  endwin();
  t->output.discard();
  t->take_terminal(true);
  t->update_size(true);

  std::unique_ptr<TerminalBackend> backend(new TerminalBackend());
  backend->terminal_ = std::move(t);
  return backend;
}

TerminalBackend::~TerminalBackend() {
  if (terminal_) terminal_->leave();
}

int TerminalBackend::show_and_wait(const Screen& screen) {
  TakenTerminal& t = *terminal_;
  for (;;) {
    if (!t.keys.empty()) {
      // Passed on as the decoder gave it: a byte's code, an extended key's
      // two codes, or a code above 255 (the paste markers, kUnshowable).
      return t.next_key();
    }
    if (!t.active) throw InputEnded("the terminal has been given back");
    t.present(screen);

    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_pipe(), POLLIN, 0}};
    // No timeout unless an Esc waits to learn whether a sequence follows:
    // then what is left of its delay.
    int n = ::poll(fds, 2, t.ms_until_timeout());
    if (n < 0) {
      if (errno == EINTR) continue;  // the signal's byte is in the pipe
      throw InputEnded("cannot wait for the terminal");
    }
    if (n == 0) {
      t.time_out_if_quiet();
      continue;
    }
    if (fds[1].revents & POLLIN) {
      t.handle_signals();
      return -1;
    }
    if (fds[0].revents & POLLNVAL) throw InputEnded("the terminal is closed");
    // A hang-up or an error with nothing to read makes read() say so: end
    // of input or EIO, and the run ends instead of polling again.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) t.read_input();
  }
}

int TerminalBackend::show_and_poll(const Screen& screen) {
  TakenTerminal& t = *terminal_;
  if (t.keys.empty() && t.active) {
    t.present(screen);
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_pipe(), POLLIN, 0}};
    if (::poll(fds, 2, 0) > 0) {
      if (fds[1].revents & POLLIN) {
        t.handle_signals();
        return -1;
      }
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) t.read_input();
    }
    // Between steps of the work as in a wait: a lone Esc held for its delay
    // is the Esc key, however long the step took.
    t.time_out_if_quiet();
  }
  if (t.keys.empty()) return -1;
  return t.next_key();
}

char32_t TerminalBackend::typed_character() const {
  return terminal_ ? terminal_->last_char : 0;
}

void TerminalBackend::on_signal_end(std::function<std::string()> last_words) {
  if (terminal_) terminal_->last_words = std::move(last_words);
}

void TerminalBackend::bell() {
  if (terminal_ && terminal_->active) {
    beep();
    terminal_->output.curses_may_have_written();
  }
}

}  // namespace con
