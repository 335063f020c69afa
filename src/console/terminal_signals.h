// What the terminal backend does about signals, and how every change it makes
// to the terminal and the process is undone.
//
// Changes are undone from one stack: each change, once made, pushes its undo.
// A normal end undoes the whole stack, a suspension the part above a mark
// (and the changes are made again on return), and a crash walks the same
// stack from the top, putting back what each entry says it may put back with
// async-signal-safe calls only (bytes written, terminal modes set). So every
// way out undoes exactly what was done, in reverse order, from one list.
#pragma once

#include <termios.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace con {

// ---------------------------------------------------------------------------
// The undo stack

// What a crash handler may put back for one change: `text` written to
// `text_fd`, then `modes` set on `modes_fd` (either part left out when its fd
// is negative). The text is copied; at most kCrashTextMax bytes are kept.
struct CrashUndo {
  int text_fd = -1;
  std::string_view text;
  int modes_fd = -1;
  const struct termios* modes = nullptr;
};
inline constexpr std::size_t kCrashTextMax = 256;

// Records the undo of a change just made. `undo` runs at a normal end or a
// suspension; `crash` is what the crash handler does instead.
void push_undo(std::function<void()> undo, const CrashUndo& crash = {});

// How many changes are recorded.
std::size_t changes_made();

// Undoes, last first, the changes recorded since there were `depth`.
void undo_changes_to(std::size_t depth);

// The crash path of every recorded change, last first. Async-signal-safe:
// write, poll and tcsetattr only, no allocation, no lock; nothing is popped.
// A terminal that takes nothing gets one second in all, not one a write.
void undo_for_crash();

// ---------------------------------------------------------------------------
// Writes that never block
//
// A terminal whose reader stopped takes nothing, and a blocking write() to it
// waits for ever, a signal or not. These never block, even on a descriptor
// that was opened blocking and is shared with the shell: O_NONBLOCK (which
// belongs to the open file, not to our descriptor) is set for the one call
// and put back at once. Both are async-signal-safe.

// One write() of up to `len` bytes that does not wait: what write() returns,
// with EAGAIN when the descriptor takes nothing now.
long write_without_blocking(int fd, const void* data, std::size_t len);

// Writes `text` to `fd`, waiting in poll() for room, until all of it is
// written or `timeout_ms` has passed or the descriptor fails. Returns the
// bytes written.
std::size_t write_within(int fd, std::string_view text, int timeout_ms);

// ---------------------------------------------------------------------------
// Signals
//
// A noted signal's handler only writes the signal's number into a pipe; the
// wait for a key polls that pipe and does the work (resize, suspend, leave)
// outside the handler. A crash signal's handler undoes the terminal changes
// for the crash itself, says on stderr in one line what happened (the
// program's version, the signal, where the core dump or a report is) and
// lets the signal end the process.

// Makes the self-pipe and installs the handlers: noted for the resize and
// job-control signals and for every signal whose default action ends the
// process; crash handlers for the faults; SIGPIPE and SIGXFSZ ignored, so a
// write that hits them fails with an error instead. A signal that was ignored
// when the program started stays ignored. Each change is pushed on the undo
// stack. Returns false with `error` set when the pipe cannot be made.
bool catch_signals(std::string& error);

// The read end of the self-pipe, for poll().
int signal_pipe();

// The next signal noted since the last call, or 0 when there is none.
int next_noted_signal();

// True for a noted signal whose default action ends the process: the run
// gives the terminal back and then dies by it (die_by).
bool ends_the_run(int sig);

// Dies by `sig` with its default action, as if the program had never caught
// it; exits with 128 + sig should that return.
[[noreturn]] void die_by(int sig);

}  // namespace con
