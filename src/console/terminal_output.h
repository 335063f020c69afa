// The terminal's output stream. curses writes into a pipe of ours instead of
// the terminal, and flush() hands everything it wrote to the terminal in one
// write: a frame leaves in one piece, not in the few dozen pieces curses cuts
// it into, and a terminal that takes nothing for a while is waited for in
// poll() instead of being retried at full speed.
//
// Why a pipe and not a stdio stream of our own (fopencookie): curses takes
// the descriptor of the stream it is given and calls write() on it, in
// pieces of its own choosing, retrying EAGAIN at once; a stream without a
// descriptor loses the output. The pipe's descriptor takes what curses sends
// whole (a frame is a few kB, the pipe holds far more), and curses never sees
// the terminal: the terminal's modes are the backend's business alone.
//
// No write to the terminal ever blocks, so a signal is never kept waiting by
// a terminal whose reader stopped. The terminal is opened a second time, non-
// blocking, for our writes alone: O_NONBLOCK belongs to the open file, and
// the one on standard output is the shell's too (and standard input's), so it
// stays as the shell left it. Where the terminal cannot be opened again (it
// belongs to another user after su), each write sets O_NONBLOCK on the shared
// descriptor for that call only and puts it back.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace con {

class TerminalOutput {
 public:
  TerminalOutput() = default;
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;
  ~TerminalOutput();

  // Makes the pipe; the bytes go to the terminal at `terminal_fd` at each
  // flush. False, with the reason in `error`, when no pipe can be made.
  bool open(int terminal_fd, std::string& error);

  // The descriptor the bytes go to: the terminal opened again, or
  // `terminal_fd` itself. -1 when closed.
  int fd() const { return terminal_fd_; }

  // The stream to give curses (newterm): its descriptor is the pipe's end.
  // Write to the descriptor, as curses does: the stream's own buffer is
  // never flushed.
  FILE* stream() const { return stream_; }

  // Sends what was written since the last flush, in one write when the
  // terminal takes it all (as a pseudo-terminal and a tty do, up to their
  // buffer). When the terminal is not ready (EAGAIN on a non-blocking
  // terminal) it waits in poll() for it to become writable, at no CPU cost.
  // Returns true when everything was sent. Returns false, keeping the rest
  // for the next flush, when `wake_fd` (unless -1) becomes readable first or
  // `timeout_ms` (unless -1) passes. A terminal that fails (hung up, closed)
  // drops the rest and returns false: nobody can see it any more, and the
  // input says so.
  bool flush(int wake_fd = -1, int timeout_ms = -1);

  // Queues bytes of our own (a frame, a mode change curses knows nothing of)
  // to go out at the next flush, after everything written to the stream so
  // far: they share curses' path, so they can never overtake its bytes.
  void queue(std::string_view text);

  // Says that curses may have written to the stream since the pipe was last
  // read (a refresh, a change of the cursor, endwin, the bell): the next
  // queue() or flush() reads the pipe first. Until then it is not read, so
  // a key whose frame is written without curses costs no read that would
  // find nothing. Every call into curses that may write is followed by it.
  void curses_may_have_written() { pipe_may_hold_ = true; }

  // Drops what was written and not sent (a terminal found unusable).
  void discard();

  // True when bytes wait to be sent.
  bool pending() const { return !unsent_.empty(); }

  // Closes the pipe (what was not sent is dropped).
  void close();

  // Bytes handed to the terminal and write() calls made, since open.
  std::size_t bytes_sent() const { return bytes_sent_; }
  std::size_t writes() const { return writes_; }

 private:
  void drain_pipe();
  long send(const char* data, std::size_t len);

  int terminal_fd_ = -1;
  bool own_fd_ = false;  // terminal_fd_ is ours, opened non-blocking
  int read_fd_ = -1;
  FILE* stream_ = nullptr;  // owns the pipe's write end
  std::string unsent_;
  bool pipe_may_hold_ = true;  // curses may have written since the last read
  std::size_t bytes_sent_ = 0;
  std::size_t writes_ = 0;
};

}  // namespace con
