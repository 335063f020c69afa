#include "store/sweep_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "text/escape.h"

namespace store {
namespace {

std::string dir_of(const std::string& path) {
  std::filesystem::path p(path);
  std::filesystem::path dir = p.parent_path();
  return dir.empty() ? "." : dir.string();
}

// Whether an open of `path` that failed with `err` failed because nothing
// is there at all: a symbolic link whose file is gone is there, unreadable.
bool absent(const std::string& path, int err) {
  struct stat st;
  return err == ENOENT && ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

std::filesystem::path absolute_of(const std::string& path) {
  std::error_code ec;
  std::filesystem::path a = std::filesystem::absolute(path, ec);
  return ec ? std::filesystem::path(path) : a.lexically_normal();
}

}  // namespace

namespace {

// The file's text as it was when opened, `size` bytes, read as the reader
// asks for it: what it grows by meanwhile is not read, and where it shrank
// what is there is.
class FileSource : public measure::SweepSource {
 public:
  FileSource(int fd, std::size_t size) : fd_(fd), left_(size) {}
  long read(char* into, std::size_t size) override {
    while (left_ > 0) {
      const ssize_t n = ::read(fd_, into, std::min(size, left_));
      if (n == 0) left_ = 0;
      if (n >= 0) {
        left_ -= static_cast<std::size_t>(n);
        return static_cast<long>(n);
      }
      if (errno == EINTR) continue;
      error_ = errno;
      return -1;
    }
    return 0;
  }
  std::string failure() const override { return std::strerror(error_); }

 private:
  int fd_;
  std::size_t left_;
  int error_ = 0;
};

}  // namespace

outcome::Expected<measure::Sweep> read_sweep_file(const std::string& path) {
  const std::string name = text::escaped(path);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    return outcome::Error::at(
        absent(path, err) ? outcome::ErrorCode::not_found : outcome::ErrorCode::io, name,
        std::string(": ") + std::strerror(err), std::strerror(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return outcome::Error::at(outcome::ErrorCode::invalid, name, ": not a regular file");
  }
  if (static_cast<std::size_t>(st.st_size) > measure::kMaxSweepBytes) {
    ::close(fd);
    return outcome::Error::at(outcome::ErrorCode::invalid, name,
                              ": larger than 64 MiB: not a sweep this program reads");
  }
  // Read in pieces as it is parsed: the whole text is never held.
  FileSource source(fd, static_cast<std::size_t>(st.st_size));
  outcome::Expected<measure::Sweep> read =
      measure::read_sweep(source, static_cast<std::size_t>(st.st_size), path);
  ::close(fd);
  return read;
}

std::string resolve_measurement(const std::string& measurement, const std::string& network_path) {
  std::filesystem::path m(measurement);
  if (m.is_absolute() || network_path.empty() || network_path == "-") return measurement;
  // A network file read through a symbolic link was saved where the link
  // leads (a save never goes through one): its sweep is named from there.
  std::error_code ec;
  if (std::filesystem::is_symlink(network_path, ec)) {
    const std::filesystem::path real = std::filesystem::canonical(network_path, ec);
    if (!ec) return (real.parent_path() / m).lexically_normal().string();
  }
  return (std::filesystem::path(dir_of(network_path)) / m).lexically_normal().string();
}

std::string measurement_for(const std::string& sweep_path, const std::string& network_path) {
  std::filesystem::path sweep = absolute_of(sweep_path);
  if (network_path.empty() || network_path == "-") return sweep.string();
  std::filesystem::path dir = absolute_of(dir_of(network_path));
  std::filesystem::path rel = sweep.lexically_relative(dir);
  if (!rel.empty() && *rel.begin() != "..") return rel.string();
  return sweep.string();
}

vespad::Model rebased(const vespad::Model& model, const std::string& network_path) {
  vespad::Model s = model;
  if (!s.measurement.empty()) s.measurement = measurement_for(s.measurement, network_path);
  return s;
}

}  // namespace store
