// The terminal's output stream, with a pipe standing in for the terminal:
// what curses writes leaves in one write, a terminal that takes nothing is
// waited for without spinning and without losing a byte, and a signal's
// wake-up still gets through while it waits.
#include "console/terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "console/terminal_signals.h"

namespace {

// A pipe: [0] the terminal's reader, [1] what the program writes to.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe2(fd, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void close_reader() {
    ::close(fd[0]);
    fd[0] = -1;
  }
};

// Everything readable on fd now, without waiting.
std::string read_all(int fd) {
  std::string got;
  char buf[65536];
  struct pollfd p = {fd, POLLIN, 0};
  while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// Writes to the stream's descriptor in small pieces, as curses does.
// Writes as curses does, in pieces, and says so as the backend does after
// every call into curses.
void write_like_curses(con::TerminalOutput& out, const std::string& text) {
  out.curses_may_have_written();
  const int fd = ::fileno(out.stream());
  for (std::size_t at = 0; at < text.size(); at += 7) {
    std::size_t n = std::min<std::size_t>(7, text.size() - at);
    ASSERT_EQ(::write(fd, text.data() + at, n), static_cast<ssize_t>(n));
  }
}

std::string frame_text(std::size_t n) {
  std::string s;
  for (std::size_t k = 0; k < n; ++k) s += static_cast<char>('a' + k % 26);
  return s;
}

TEST(TerminalOutput, AFrameWrittenInPiecesLeavesInOneWrite) {
  Pipe terminal;
  con::TerminalOutput out;
  std::string error;
  ASSERT_TRUE(out.open(terminal.fd[1], error)) << error;
  const std::string frame = "\x1b[H\x1b[2J" + frame_text(3000);
  write_like_curses(out, frame);
  EXPECT_EQ(read_all(terminal.fd[0]), "") << "bytes left before the flush";
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(read_all(terminal.fd[0]), frame);
  EXPECT_EQ(out.writes(), 1u);
  EXPECT_EQ(out.bytes_sent(), frame.size());
  EXPECT_TRUE(out.flush()) << "nothing new: nothing to do";
  EXPECT_EQ(out.writes(), 1u);
}

TEST(TerminalOutput, QueuedBytesKeepTheirPlaceAmongTheStreams) {
  Pipe terminal;
  con::TerminalOutput out;
  std::string error;
  ASSERT_TRUE(out.open(terminal.fd[1], error)) << error;
  // Queued first, then a frame: the mode change goes ahead of the frame.
  out.queue("<on>");
  write_like_curses(out, "frame one");
  EXPECT_TRUE(out.pending());
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(read_all(terminal.fd[0]), "<on>frame one");
  EXPECT_EQ(out.writes(), 1u) << "the queued bytes went out apart from the frame";
  // Written before, queued after, written after: in that order, though
  // neither the stream's bytes nor the queued ones were flushed between.
  write_like_curses(out, "last bytes");
  out.queue("<off>");
  write_like_curses(out, "later");
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(read_all(terminal.fd[0]), "last bytes<off>later");
  // Before open and after close there is nowhere to send them.
  con::TerminalOutput closed;
  closed.queue("lost");
  EXPECT_FALSE(closed.pending());
}

// The pipe is read only once curses may have written to it: a frame of our
// own alone costs no read that would find nothing, and what curses wrote
// goes out, in its place, at the first flush after it was said.
TEST(TerminalOutput, ThePipeIsReadOnlyWhenCursesMayHaveWritten) {
  Pipe terminal;
  con::TerminalOutput out;
  std::string error;
  ASSERT_TRUE(out.open(terminal.fd[1], error)) << error;
  EXPECT_TRUE(out.flush());
  const int fd = ::fileno(out.stream());
  ASSERT_EQ(::write(fd, "curses", 6), 6);  // not said
  out.queue("<own>");
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(read_all(terminal.fd[0]), "<own>");
  out.curses_may_have_written();
  out.queue("<next>");
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(read_all(terminal.fd[0]), "curses<next>");
}

TEST(TerminalOutput, AStalledTerminalIsWaitedForAndLosesNothing) {
  Pipe terminal;
  ASSERT_EQ(::fcntl(terminal.fd[1], F_SETFL, O_NONBLOCK), 0);
  // The terminal's buffer full, as when its reader stopped reading.
  const std::string earlier = frame_text(70000);
  std::string stuck;
  {
    ssize_t n;
    while ((n = ::write(terminal.fd[1], earlier.data(), earlier.size())) > 0)
      stuck.append(earlier.data(), static_cast<std::size_t>(n));
  }
  con::TerminalOutput out;
  std::string error;
  ASSERT_TRUE(out.open(terminal.fd[1], error)) << error;
  const std::string frame = frame_text(20000) + "END";
  write_like_curses(out, frame);

  // A timeout ends the wait with everything kept.
  EXPECT_FALSE(out.flush(-1, 50));
  EXPECT_TRUE(out.pending());

  // So does a wake-up (a signal's byte in the self-pipe).
  Pipe wake;
  ASSERT_EQ(::write(wake.fd[1], "x", 1), 1);
  EXPECT_FALSE(out.flush(wake.fd[0]));
  EXPECT_TRUE(out.pending());

  // The reader drains; a flush that waits for it sends everything, in order.
  std::string got;
  std::thread reader([&] {
    usleep(100000);
    char buf[4096];
    while (got.size() < stuck.size() + frame.size()) {
      ssize_t n = ::read(terminal.fd[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
  });
  std::clock_t cpu_before = std::clock();
  EXPECT_TRUE(out.flush());
  const double cpu_ms = 1000.0 * static_cast<double>(std::clock() - cpu_before) / CLOCKS_PER_SEC;
  reader.join();
  EXPECT_FALSE(out.pending());
  EXPECT_EQ(got, stuck + frame);
  // Not a timing goal, a spin detector: retrying EAGAIN for 100 ms burns
  // the whole 100 ms.
  EXPECT_LT(cpu_ms, 50.0) << "the wait for the terminal spun";
}

TEST(TerminalOutput, ATerminalThatIsGoneDropsTheRest) {
  std::signal(SIGPIPE, SIG_IGN);
  Pipe terminal;
  terminal.close_reader();
  con::TerminalOutput out;
  std::string error;
  ASSERT_TRUE(out.open(terminal.fd[1], error)) << error;
  write_like_curses(out, "lost");
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out.pending()) << "bytes kept for a terminal that cannot take them";
}

TEST(TerminalOutput, DiscardDropsWhatWasWritten) {
  Pipe terminal;
  con::TerminalOutput out;
  std::string error;
  ASSERT_TRUE(out.open(terminal.fd[1], error)) << error;
  write_like_curses(out, "set-up of a terminal that will not do");
  out.discard();
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(read_all(terminal.fd[0]), "");
  write_like_curses(out, "later");
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(read_all(terminal.fd[0]), "later");
}

// A terminal opened blocking, as a shell hands it on, whose reader stopped:
// a pseudo-terminal (which the output opens again, non-blocking, for its
// own writes) and a pipe (which cannot be opened again: each write sets
// O_NONBLOCK for itself and puts it back). Neither a flush nor a write with
// a deadline waits past its deadline, and the descriptor is left blocking.
TEST(TerminalOutput, ABlockingTerminalThatStallsNeverBlocksAndStaysBlocking) {
  struct Case {
    const char* what;
    bool pty;
  };
  for (const Case& c : {Case{"pseudo-terminal", true}, Case{"pipe", false}}) {
    SCOPED_TRACE(c.what);
    int reader = -1, terminal = -1;
    if (c.pty) {
      ASSERT_EQ(::openpty(&reader, &terminal, nullptr, nullptr, nullptr), 0);
    } else {
      int fds[2];
      ASSERT_EQ(::pipe(fds), 0);
      reader = fds[0];
      terminal = fds[1];
    }
    const int flags = ::fcntl(terminal, F_GETFL);
    ASSERT_FALSE(flags & O_NONBLOCK);
    const std::string chunk = frame_text(4096);
    while (con::write_without_blocking(terminal, chunk.data(), chunk.size()) > 0) {
    }
    EXPECT_EQ(errno, EAGAIN) << "the terminal did not fill";
    EXPECT_EQ(::fcntl(terminal, F_GETFL), flags) << "filling it left it non-blocking";

    con::TerminalOutput out;
    std::string error;
    ASSERT_TRUE(out.open(terminal, error)) << error;
    EXPECT_EQ(out.fd() != terminal, c.pty) << "opened again: only a terminal can be";
    write_like_curses(out, frame_text(20000));
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(out.flush(-1, 100));
    EXPECT_TRUE(out.pending());
    int wake[2];
    ASSERT_EQ(::pipe(wake), 0);
    ASSERT_EQ(::write(wake[1], "x", 1), 1);
    EXPECT_FALSE(out.flush(wake[0])) << "no deadline, but a wake-up";
    EXPECT_EQ(con::write_within(terminal, "last words\n", 100), 0u);
    const auto waited = Clock::now() - start;
    // Bounds a wait that never ends, not a speed: the deadlines add up to 0.2 s.
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_EQ(::fcntl(terminal, F_GETFL), flags) << "the shared descriptor left non-blocking";
    out.close();
    for (int fd : {reader, terminal, wake[0], wake[1]}) ::close(fd);
  }
}

}  // namespace
