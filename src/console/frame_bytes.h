// The bytes of a frame that changes a few cells: what the terminal backend
// sends itself between the full repaints that curses draws. curses would
// find the same few cells again by comparing its whole screen, at several
// times the cost of the key that changed them; the spans of frame_diff.h
// already say which cells changed, so they are written as they are: a
// cursor movement to each span, its cells with the attributes they ask
// for, and the cursor put where the screen has it.
//
// Pure: the terminal's own strings (read from its terminfo entry by the
// backend) come in, bytes go out, so every terminal's case is tested here
// without one.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "console/frame_diff.h"
#include "console/screen.h"

namespace con {

// What a terminal's description says about drawing cells, read once.
struct TerminalStrings {
  std::string reset;    // every attribute and colour off (sgr0)
  std::string bold;     // bold (high intensity)
  std::string reverse;  // reverse video
  // Clears from the cursor to the end of its row (el); may be empty.
  std::string clear_to_end;
  // The foreground of each PC colour 1 to 6, empty on a terminal without
  // colours (a colour then shows as plain text, as curses shows it there).
  std::array<std::string, 7> foreground{};
  // Moving the cursor keeps the attributes set (msgr); when false they are
  // reset before every movement.
  bool moves_keep_attributes = false;
  // The terminal wraps and scrolls when its last column of the last row is
  // written (automatic margins without the delayed wrap of xenl).
  bool last_cell_scrolls = false;
  // The cursor movement to 0-based row and column (cup).
  std::function<std::string(int row, int col)> move;
  // The movement to a 0-based column of the cursor's row (hpa); may be
  // unset, and is used where it is the shorter.
  std::function<std::string(int col)> move_in_row;
  // The movement one column left (cub1, "\b" on most terminals); may be
  // empty. Repeated, it takes the cursor back a few columns where that is
  // the shorter: a Backspace's frame is "\b \b".
  std::string back_one;
};

// True when the terminal's strings let frames be written this way: a
// cursor movement, a reset, bold and reverse video.
bool can_write_frames(const TerminalStrings& strings);

// Appends to `out` the bytes that turn a terminal showing `before` (its
// cursor where `before` has it) into one showing `next`, given the `spans`
// in which they differ, on a terminal of `cols` x `rows` showing the screen
// at its top left, in a UTF-8 locale or not. The attributes are off at the
// start (as a repaint by curses leaves them) and at the end; the cursor ends
// where `next` has it, shown or hidden as it was. Returns false, appending
// nothing, when the frame cannot be written so (the last cell of a terminal
// that would scroll at it): curses draws that one.
bool append_frame_bytes(const TerminalStrings& strings, const Screen& before, const Screen& next,
                        const std::vector<Span>& spans, bool utf8, int cols, int rows,
                        std::string& out);

}  // namespace con
