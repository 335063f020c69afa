#include "console/console.h"

#include <langinfo.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>

#include "console/hard_copy.h"
#include "console/key_codes.h"
#include "text/screen_text.h"

namespace con {
namespace {

// Everything the console holds for a run, in one object: attach() makes it
// afresh around a backend and detach() drops it whole, so nothing of one
// run (its status listener, a waiting key) reaches the next.
struct Console {
  Backend* backend = nullptr;
  Screen screen;
  // The backend hands over one code per wait, so one slot is the whole queue.
  std::optional<int> waiting_code;
  char32_t waiting_char = 0;         // the character waiting_code was typed as (or 0)
  char32_t last_char = 0;            // the same for the code taken last
  bool in_paste = false;             // between kPasteBegin and kPasteEnd
  StatusListener* status = nullptr;  // none: the one that does nothing
};

Console g_console;

// Where Ctrl+P appends: not a run's state but the program's setting, made
// once (by main, by a test) for every run that follows.
std::string g_hard_copy_path;

void ring() {
  if (g_console.backend) g_console.backend->bell();
}

// Ctrl+P: appends the screen, with the footer on its row 25, and reports.
void serve_print_screen() {
  if (g_hard_copy_path.empty()) return;
  Screen copy = hard_copy_screen();
  errno = 0;
  bool appended = append_hard_copy(copy, g_hard_copy_path);
  // A failure with errno untouched is the open file not being a regular one.
  int error = appended ? 0 : (errno != 0 ? errno : -1);
  if (!appended) ring();
  status_listener().hard_copy_made(HardCopyReport{g_hard_copy_path, error});
}

// Waits for the backend's next code and keeps it in waiting_code; a
// print-screen request is served here and never reaches the program.
void receive_code() {
  if (!g_console.backend) throw InputEnded("no console attached");
  int code = g_console.backend->show_and_wait(g_console.screen);
  if (code < 0) return;
  if (code == key::kCtrlP) {
    serve_print_screen();
    return;
  }
  g_console.waiting_code = code;
  g_console.waiting_char = g_console.backend->typed_character();
}

int take_code() {
  while (!g_console.waiting_code) receive_code();
  int code = *g_console.waiting_code;
  g_console.waiting_code.reset();
  g_console.last_char = g_console.waiting_char;
  return code;
}

void tell_key_listener() {
  status_listener().key_handed_out();
}

}  // namespace

void attach(Backend& backend, StatusListener* status) {
  g_console = Console{};
  g_console.backend = &backend;
  g_console.status = status;
}

void detach() {
  g_console = Console{};
}

StatusListener& status_listener() {
  static StatusListener none;
  return g_console.status != nullptr ? *g_console.status : none;
}

Screen& screen() {
  return g_console.screen;
}

void clear_screen() {
  clear_window(g_console.screen);
}
void clear_eol() {
  con::clear_to_eol(g_console.screen);
}

void go_to(int col, int row) {
  move_cursor(g_console.screen, col, row);
}

void put_char(int code) {
  if (put_code(g_console.screen, static_cast<std::uint8_t>(code))) ring();
}

void put_text(const char* text) {
  for (; *text; ++text) put_char(static_cast<unsigned char>(*text));
}

namespace {

// Formats into a string, however long the result. (The attribute lets clang
// check the callers' formats instead of warning of this one.)
__attribute__((format(printf, 1, 0))) std::string format_text(const char* format, va_list args) {
  char small[256];
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  if (n < 0) {
    va_end(again);
    return {};
  }
  if (static_cast<std::size_t>(n) < sizeof small) {
    va_end(again);
    return small;
  }
  std::string big(static_cast<std::size_t>(n), '\0');
  std::vsnprintf(big.data(), big.size() + 1, format, again);
  va_end(again);
  return big;
}

}  // namespace

int room_in_row() {
  const Window& w = g_console.screen.window;
  int room = w.right - g_console.screen.col + 1;
  return g_console.screen.row == w.bottom ? room - 1 : room;
}

void put_text_in_row(const char* text) {
  for (int room = room_in_row(); *text && room > 0; ++text, --room)
    put_char(static_cast<unsigned char>(*text));
}

std::string format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  return text;
}

void print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  put_text(text.c_str());
}

bool key_arrived() {
  if (g_console.waiting_code) return true;
  if (!g_console.backend) throw InputEnded("no console attached");
  int code = g_console.backend->show_and_poll(g_console.screen);
  if (code < 0) return false;
  if (code == key::kCtrlP) {
    serve_print_screen();
    return false;
  }
  g_console.waiting_code = code;
  return true;
}

bool esc_arrived() {
  // Only what has arrived is taken: a paste is dropped as it comes (its
  // end may still be on its way, and read_key would wait for a key after
  // it), so the work goes on; an Esc inside it is text, not the key.
  while (key_arrived()) {
    const int code = take_code();
    if (code == key::kPasteBegin || g_console.in_paste) {
      if (!g_console.in_paste) {
        tell_key_listener();
        ring();
      }
      g_console.in_paste = code != key::kPasteEnd;
      continue;
    }
    if (code == key::kPasteEnd) continue;  // the end of a paste nobody began
    tell_key_listener();
    if (code == key::kEsc) return true;
    if (code == key::kExtended) take_code();  // its scan code, queued with it
  }
  return false;
}

bool key_waiting() {
  if (!g_console.waiting_code) receive_code();
  return g_console.waiting_code.has_value();
}

int read_key() {
  for (;;) {
    int code = take_code();
    if (code == key::kPasteBegin || g_console.in_paste) {
      // A paste is no key here: all of it goes, with one bell.
      tell_key_listener();
      ring();
      g_console.in_paste = code != key::kPasteEnd;
      while (g_console.in_paste) g_console.in_paste = take_code() != key::kPasteEnd;
      continue;
    }
    if (code == key::kPasteEnd) continue;  // the end of a paste nobody began
    tell_key_listener();
    return code;
  }
}

int read_key_echo() {
  int code = read_key();
  if (code > 0 && code <= 255) put_char(code);
  return code;
}

TextKey read_text_key() {
  bool starts = false;
  for (;;) {
    int code = take_code();
    if (code == key::kPasteBegin) {
      g_console.in_paste = true;
      starts = true;
      continue;
    }
    if (code == key::kPasteEnd) {
      g_console.in_paste = false;
      starts = false;
      continue;
    }
    // A paste is one key to the listener: its first code tells it.
    if (!g_console.in_paste || starts) tell_key_listener();
    return TextKey{code, g_console.in_paste, starts, g_console.last_char};
  }
}

void set_window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kCols || bottom > kRows || left > right || top > bottom)
    return;
  g_console.screen.window = Window{left, top, right, bottom};
  g_console.screen.col = left;
  g_console.screen.row = top;
}

void save_rect(int left, int top, int right, int bottom, std::uint8_t* buf) {
  con::save_rect(g_console.screen, left, top, right, bottom, buf);
}

void restore_rect(int left, int top, int right, int bottom, const std::uint8_t* buf) {
  con::restore_rect(g_console.screen, left, top, right, bottom, buf);
}

CursorShape cursor_shape() {
  return {g_console.screen.shape_start, g_console.screen.shape_end};
}

void set_cursor_shape(CursorShape shape) {
  g_console.screen.shape_start = shape.start;
  g_console.screen.shape_end = shape.end;
}

void set_hard_copy_path(const std::string& path) {
  g_hard_copy_path = path;
}

Screen hard_copy_screen() {
  const std::optional<std::string> footer = status_listener().hard_copy_footer();
  return footer ? with_footer(g_console.screen, *footer) : g_console.screen;
}

bool utf8_locale() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace con
