// The console layer the program is written against: a small set of
// operations on the emulated PC text screen, in the manner of the PC's own
// console routines. Coordinates are 1-based (column, row) within the text
// window, which the program keeps at the whole screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/backend.h"
#include "console/screen.h"

namespace con {

// How a hard copy's append went: `error` is 0 on success, otherwise the
// errno value of the failure (or -1 when the path is not a regular file).
struct HardCopyReport {
  std::string path;
  int error = 0;
};

// What the console tells row 25 of. The console never reaches the status
// line (a layer above it) but through the one of these handed to attach;
// each call's default does nothing, for a run or a test without row 25.
class StatusListener {
 public:
  virtual ~StatusListener() = default;
  // Once for every code read_key or read_text_key hands out, before it is
  // handed out (once for a whole paste, at its first code): the status line
  // clears a notice at the next key.
  virtual void key_handed_out() {}
  // Why the line editor (read_entry) refused a pasted value.
  virtual void entry_refused(const std::string& /*why*/) {}
  // Ctrl+P is served inside the key fetch, so the program learns of each
  // hard copy through these two. The text of the copy's row 25 (UTF-8, at
  // most 79 characters, each shown as text/screen_text.h shows it) in place
  // of what the screen shows there; none: row 25 is copied as it is.
  virtual std::optional<std::string> hard_copy_footer() { return std::nullopt; }
  virtual void hard_copy_made(const HardCopyReport& /*report*/) {}
};

// Puts `backend` under a console made afresh: a blank 80x25 screen with the
// cursor at (1, 1), the default cursor shape and the whole-screen window, no
// key waiting, telling `status` (when given) what row 25 shows of keys,
// refusals and hard copies. Call once per run.
void attach(Backend& backend, StatusListener* status = nullptr);
// Drops the whole console, as before any attach: the backend, the screen,
// a key waiting and the status listener. Call it once done with the screen
// and before the backend goes. (The hard copy path is a setting of its own
// and stays.)
void detach();
// The listener attach was handed, or one that does nothing.
StatusListener& status_listener();

Screen& screen();  // the emulated screen, for the backend, tests and the help pager

void clear_screen();
void clear_eol();
void go_to(int col, int row);
void put_char(int code);          // one code, by the console's writing rules
void put_text(const char* text);  // each byte by put_char
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Like put_text, but a text too long for the rest of the row is cut at the
// window's right edge (one column short of it on the bottom row), so it can
// neither wrap into the row below nor scroll the screen.
void put_text_in_row(const char* text);
// Columns left in the cursor's row for put_text_in_row.
int room_in_row();
// printf into a string, however long the result.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Key codes keep their full range: 0 to 255 for keys, and the markers of
// key_codes.h (kPasteBegin, kPasteEnd, kUnshowable) above that.
bool key_waiting();  // waits until something arrives; true when a key is queued
// Shows the screen and returns at once: true when a key has arrived (the
// next read_key gets it), false when none has. Ctrl+P is served as always.
bool key_arrived();
// For work that runs a while and stops at Esc (the fit): shows the screen,
// takes every key that has arrived without waiting and returns whether one
// of them was Esc; the others are dropped (a paste with its bell). A lone
// Esc counts once the usual delay (kEscDelayMs) has passed with nothing
// after it, however seldom this is called; an arrow's sequence is no Esc.
bool esc_arrived();
// Next key code without echo, for menus and one-key prompts: a paste is not
// a key there, so the whole of it is dropped with one bell.
int read_key();
// Like read_key, echoing a key code of 1 to 255 at the cursor.
int read_key_echo();

// A key of a typed value (a cell, a prompt's value, the label): either typed
// or part of a paste. The paste markers themselves never come out; `pasted`
// tells the reader that `code` must not end or abandon the entry.
struct TextKey {
  int code = 0;
  bool pasted = false;
  bool paste_starts = false;  // the first code of its paste
  // The character as the terminal sent it, where it sent UTF-8 (see
  // Backend::typed_character); 0 otherwise.
  char32_t typed = 0;
};
TextKey read_text_key();

void set_window(int left, int top, int right, int bottom);
void save_rect(int left, int top, int right, int bottom, std::uint8_t* buf);
void restore_rect(int left, int top, int right, int bottom, const std::uint8_t* buf);

// The text cursor's shape: its start and end scan lines, as the PC keeps
// them. Bit 0x20 of the start line hides the cursor (Screen::cursor_hidden).
struct CursorShape {
  std::uint8_t start = 0, end = 0;
};
CursorShape cursor_shape();
void set_cursor_shape(CursorShape shape);

// Whether the locale's character set (LC_CTYPE, as the program set it) is
// UTF-8: what the terminal backend decides its glyphs by, and the pages
// whether to draw braille.
bool utf8_locale();

// Where Ctrl+P (the stand-in for the print-screen key) appends a hard copy.
void set_hard_copy_path(const std::string& path);

// The screen as Ctrl+P copies it: row 25 holds the status listener's
// footer when it gives one.
// `--print` writes the same, so its copy and Ctrl+P's agree line for line.
Screen hard_copy_screen();

}  // namespace con
