#include "console/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "console/terminal_signals.h"

namespace con {

namespace {

// Room for far more than a frame: curses writes a whole refresh into the
// pipe before we read any of it, and a full pipe would stop it for good.
// The default of 64 kB is already ten times the largest frame of 80x25;
// a larger pipe costs nothing until it is used.
constexpr int kPipeBytes = 1 << 20;

// The terminal at `fd` opened again for writing, non-blocking, as an open
// file of our own; -1 when `fd` is no terminal or it cannot be opened again.
// The device opened must be the one at `fd`: a name can change meanwhile.
int reopen_terminal(int fd) {
  struct stat st;
  if (!::isatty(fd) || ::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return -1;
  char name[256];
  const std::string names[] = {::ttyname_r(fd, name, sizeof name) == 0 ? name : "",
                               "/proc/self/fd/" + std::to_string(fd)};
  for (const std::string& path : names) {
    if (path.empty()) continue;
    int own = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) continue;
    struct stat now;
    if (::fstat(own, &now) == 0 && S_ISCHR(now.st_mode) && now.st_rdev == st.st_rdev) return own;
    ::close(own);
  }
  return -1;
}

}  // namespace

TerminalOutput::~TerminalOutput() {
  close();
}

bool TerminalOutput::open(int terminal_fd, std::string& error) {
  close();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  // Our end never blocks; curses' end does, as a terminal would.
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  ::fcntl(fds[1], F_SETPIPE_SZ, kPipeBytes);  // the default will do if refused
  stream_ = ::fdopen(fds[1], "w");
  if (stream_ == nullptr) {
    error = std::string("cannot open the output stream: ") + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  read_fd_ = fds[0];
  pipe_may_hold_ = true;
  const int own = reopen_terminal(terminal_fd);
  own_fd_ = own >= 0;
  terminal_fd_ = own_fd_ ? own : terminal_fd;
  unsent_.clear();
  return true;
}

long TerminalOutput::send(const char* data, std::size_t len) {
  return own_fd_ ? ::write(terminal_fd_, data, len)
                 : write_without_blocking(terminal_fd_, data, len);
}

void TerminalOutput::drain_pipe() {
  if (!pipe_may_hold_) return;
  pipe_may_hold_ = false;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(read_fd_, buf, sizeof buf);
    if (n > 0) {
      unsent_.append(buf, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof buf) return;  // that was all of it
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // empty (EAGAIN)
  }
}

bool TerminalOutput::flush(int wake_fd, int timeout_ms) {
  if (read_fd_ < 0) return true;
  drain_pipe();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      timeout_ms < 0 ? Clock::time_point{} : Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::size_t done = 0;
  bool sent_all = true;
  while (done < unsent_.size()) {
    long n = send(unsent_.data() + done, unsent_.size() - done);
    if (n > 0) {
      ++writes_;
      done += static_cast<std::size_t>(n);
      bytes_sent_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The terminal takes nothing now: wait for room, a wake-up or the
      // deadline, never in write().
      int wait = -1;
      if (timeout_ms >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
          sent_all = false;
          break;
        }
        wait = static_cast<int>(left.count());
      }
      struct pollfd fds[2] = {{terminal_fd_, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
      int ready = ::poll(fds, wake_fd >= 0 ? 2 : 1, wait);
      if (ready < 0 && errno != EINTR) {
        done = unsent_.size();  // cannot wait: give up on these bytes
        sent_all = false;
        break;
      }
      if (ready > 0 && wake_fd >= 0 && (fds[1].revents & POLLIN) && !(fds[0].revents & POLLOUT)) {
        sent_all = false;
        break;
      }
      continue;
    }
    // Hung up or closed: what is left can never be seen.
    done = unsent_.size();
    sent_all = false;
    break;
  }
  unsent_.erase(0, done);
  if (unsent_.capacity() > (std::size_t{1} << 16) && unsent_.empty()) unsent_.shrink_to_fit();
  return sent_all && unsent_.empty();
}

void TerminalOutput::queue(std::string_view text) {
  if (read_fd_ < 0) return;
  drain_pipe();
  unsent_.append(text);
}

void TerminalOutput::discard() {
  if (read_fd_ < 0) return;
  pipe_may_hold_ = true;  // whatever was written, it goes
  drain_pipe();
  unsent_.clear();
}

void TerminalOutput::close() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (read_fd_ >= 0) {
    ::close(read_fd_);
    read_fd_ = -1;
  }
  unsent_.clear();
  if (own_fd_) ::close(terminal_fd_);
  own_fd_ = false;
  terminal_fd_ = -1;
}

}  // namespace con
