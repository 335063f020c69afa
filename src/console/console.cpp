#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <deque>

#include "console/hard_copy.h"
#include "console/key_codes.h"

namespace con {
namespace {

// Ctrl+P: the console's print-screen key. It never reaches the program.
constexpr int kPrintScreenCode = 16;

Backend* g_backend = nullptr;
Screen g_screen;
int g_bells = 0;
std::deque<int> g_keys;
std::string g_hard_copy_path;
bool g_in_paste = false;

void ring() {
  ++g_bells;
  if (g_backend) g_backend->bell();
}

// Asks the backend once for a code; a print-screen request is served here.
void fetch() {
  if (!g_backend) throw InputEnded("no console attached");
  int code = g_backend->wait_code(g_screen);
  if (code < 0) return;
  if (code == kPrintScreenCode) {
    if (!g_hard_copy_path.empty() && !append_hard_copy(g_screen, g_hard_copy_path)) ring();
    return;
  }
  // Until the menus and editors take pasted text, a paste is dropped whole
  // and a character the screen cannot show is ignored, as before the
  // decoder delivered them.
  if (code == key::kPasteBegin || code == key::kPasteEnd) {
    g_in_paste = code == key::kPasteBegin;
    return;
  }
  if (g_in_paste || code > 0xFF) return;
  g_keys.push_back(code);
}

}  // namespace

void attach(Backend& backend) {
  g_backend = &backend;
  g_screen = Screen{};
  g_bells = 0;
  g_keys.clear();
  g_in_paste = false;
}

void detach() {
  g_backend = nullptr;
  g_keys.clear();
}

Screen& screen() {
  return g_screen;
}
int bell_count() {
  return g_bells;
}

void clear_screen() {
  clear_window(g_screen);
}
void clear_eol() {
  con::clear_to_eol(g_screen);
}

void go_to(int col, int row) {
  const Window& w = g_screen.window;
  int c = w.left + col - 1, r = w.top + row - 1;
  if (c < w.left || c > w.right || r < w.top || r > w.bottom) return;
  g_screen.col = c;
  g_screen.row = r;
}

void put_char(int code) {
  if (put_code(g_screen, static_cast<std::uint8_t>(code))) ring();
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
  const Window& w = g_screen.window;
  int room = w.right - g_screen.col + 1;
  return g_screen.row == w.bottom ? room - 1 : room;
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

bool key_waiting() {
  if (g_keys.empty()) fetch();
  return !g_keys.empty();
}

int read_key() {
  while (g_keys.empty()) fetch();
  int code = g_keys.front();
  g_keys.pop_front();
  return code;
}

int read_key_echo() {
  int code = read_key();
  if (code != 0) put_char(code);
  return code;
}

void set_window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kCols || bottom > kRows || left > right || top > bottom)
    return;
  g_screen.window = Window{left, top, right, bottom};
  g_screen.col = left;
  g_screen.row = top;
}

void save_rect(int left, int top, int right, int bottom, std::uint8_t* buf) {
  con::save_rect(g_screen, left, top, right, bottom, buf);
}

void restore_rect(int left, int top, int right, int bottom, const std::uint8_t* buf) {
  con::restore_rect(g_screen, left, top, right, bottom, buf);
}

void video_service(VideoRegs& regs) {
  switch (regs.ah) {
    case 3:  // read cursor position and shape
      regs.ch = g_screen.shape_start;
      regs.cl = g_screen.shape_end;
      regs.dh = static_cast<std::uint8_t>(g_screen.row - 1);
      regs.dl = static_cast<std::uint8_t>(g_screen.col - 1);
      break;
    case 1:  // set cursor shape
      g_screen.shape_start = regs.ch;
      g_screen.shape_end = regs.cl;
      break;
    default:
      break;
  }
}

void set_hard_copy_path(const std::string& path) {
  g_hard_copy_path = path;
}

}  // namespace con
