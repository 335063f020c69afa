// The console layer the program is written against: a small set of
// operations on the emulated PC text screen, in the manner of the PC's own
// console routines. Coordinates are 1-based (column, row) within the text
// window, which the program keeps at the whole screen.
#pragma once

#include <cstdint>
#include <string>

#include "console/backend.h"
#include "console/screen.h"

namespace con {

// Puts `backend` under the console and resets the screen to a blank 80x25
// with the cursor at (1, 1), the default cursor shape and the whole-screen
// window. Call once per run.
void attach(Backend& backend);
void detach();

Screen& screen();  // the emulated screen, for the backend, tests and the help pager
int bell_count();  // bells sounded since attach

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

bool key_waiting();   // waits until something arrives; true when a key is queued
int read_key();       // next key code without echo
int read_key_echo();  // next key code, echoed at the cursor

void set_window(int left, int top, int right, int bottom);
void save_rect(int left, int top, int right, int bottom, std::uint8_t* buf);
void restore_rect(int left, int top, int right, int bottom, const std::uint8_t* buf);

// The video service's cursor-shape functions, by register as the PC has them:
// AH = 3 returns the shape in CH (start line) and CL (end line), AH = 1 sets it
// from CH and CL. Other functions are not provided and change nothing.
struct VideoRegs {
  std::uint8_t ah = 0, al = 0, bh = 0, bl = 0, ch = 0, cl = 0, dh = 0, dl = 0;
};
void video_service(VideoRegs& regs);

// Where Ctrl+P (the stand-in for the print-screen key) appends a hard copy.
void set_hard_copy_path(const std::string& path);

}  // namespace con
