#include "store/document.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "store/network_file.h"
#include "store/sweep_file.h"

namespace store {
namespace {

std::string reason(int err) {
  return std::strerror(err);
}

struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

bool write_all(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads `fd` to its end, at most kMaxFileBytes. False with errno set (EFBIG
// for a file too large).
bool read_all(int fd, std::string& text) {
  text.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > kMaxFileBytes) {
      errno = EFBIG;
      return false;
    }
  }
}

void split_path(const std::string& path, std::string& dir, std::string& base) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    dir.assign(1, '.');
    base = path;
  } else {
    dir = path.substr(0, slash == 0 ? 1 : slash);  // "/name" lies in "/"
    base = path.substr(slash + 1);
  }
}

}  // namespace

bool write_atomically(const std::string& path, std::string_view data, int mode_of_fd,
                      bool must_not_exist, int* locked_fd, std::string& error) {
  std::string dir, base;
  split_path(path, dir, base);
  if (base.empty()) {
    error = "not a file name";
    return false;
  }
  // A name of our own in the same directory (rename works only within one
  // file system); O_EXCL refuses whatever already sits there, a planted
  // symbolic link included.
  std::string temp;
  Fd out;
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
    temp = (dir == "/" ? "" : dir) + "/." + base + "." + std::to_string(::getpid()) + "." +
           std::to_string(counter++) + ".tmp";
    out.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out.fd < 0 && errno != EEXIST) {
      error = reason(errno);
      return false;
    }
  }
  if (out.fd < 0) {
    error = "no temporary file could be made";
    return false;
  }
  auto fail = [&](int err) {
    ::unlink(temp.c_str());
    error = reason(err);
    return false;
  };
  if (locked_fd && ::flock(out.fd, LOCK_EX | LOCK_NB) != 0) return fail(errno);
  struct stat old;
  if (mode_of_fd >= 0 && ::fstat(mode_of_fd, &old) == 0) {
    if (::fchmod(out.fd, old.st_mode & 07777) != 0) return fail(errno);
    // Root saving someone else's file leaves it theirs.
    if (::geteuid() == 0 && ::fchown(out.fd, old.st_uid, old.st_gid) != 0) return fail(errno);
  }
  if (!write_all(out.fd, data)) return fail(errno);
  if (::fsync(out.fd) != 0) return fail(errno);
  if (must_not_exist) {
    // renameat2 with RENAME_NOREPLACE would do this in one step where the
    // file system offers it; link() gives the same guarantee everywhere.
    if (::link(temp.c_str(), path.c_str()) != 0) return fail(errno);
    ::unlink(temp.c_str());
  } else if (::rename(temp.c_str(), path.c_str()) != 0) {
    return fail(errno);
  }
  Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.fd < 0 || ::fsync(d.fd) != 0) {
    // The new contents are in place; only their durability is in doubt.
    error = reason(errno);
    if (locked_fd) *locked_fd = out.release();
    return false;
  }
  if (locked_fd) *locked_fd = out.release();
  return true;
}

bool read_network_text(const std::string& path, std::string& text, std::string& error) {
  if (path == "-") {
    if (!read_all(STDIN_FILENO, text)) {
      error = "-: " + (errno == EFBIG ? std::string("larger than 1 MiB: not a network file")
                                      : reason(errno));
      return false;
    }
    return true;
  }
  Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0) {
    error = path + ": " + reason(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = path + ": is a directory";
    return false;
  }
  if (!read_all(in.fd, text)) {
    error = path + ": " +
            (errno == EFBIG ? std::string("larger than 1 MiB: not a network file") : reason(errno));
    return false;
  }
  return true;
}

std::string lock_holder(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return "another program";
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  // Lines of /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF";
  // a waiter's line carries "->" and is not a holder.
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos) continue;
    char kind[16], mode[16], access[16], dev[64];
    long pid = 0;
    if (std::sscanf(line.c_str(), "%*d: %15s %15s %15s %ld %63s", kind, mode, access, &pid, dev) !=
        5)
      continue;
    if (std::strcmp(dev, id) != 0 || pid <= 0) continue;
    std::string name;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, name);
    return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
  }
  return "another program";
}

// ---------------------------------------------------------------------------
// Document

std::unique_ptr<Document> Document::open(const std::string& path, vespad::Snapshot& model,
                                         std::string& error, bool measured_loads) {
  std::unique_ptr<Document> doc(new Document(path));
  // The file is locked, then checked to be still the one at the path: a save
  // by the holder renames a new file over the one we opened, and a lock won
  // on a file no longer there would guard nothing.
  for (int attempt = 0; attempt < 10; ++attempt) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.fd < 0) {
      if (errno == ENOENT) {
        model = vespad::Snapshot{};
        return doc;
      }
      error = path + ": " +
              (errno == ELOOP ? "is a symbolic link; open the file it names" : reason(errno));
      return nullptr;
    }
    struct stat st, now;
    if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      error = path + ": not a regular file";
      return nullptr;
    }
    if (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) {
        error = path + " is open in another vespad: " + lock_holder(fd.fd);
        return nullptr;
      }
      doc->lock_problem_ = {ErrorCode::lock_unsupported,
                            path + " cannot be locked (" + reason(errno) + ")"};
    }
    if (::stat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev)
      continue;
    std::string text;
    if (!read_all(fd.fd, text)) {
      error =
          path + ": " +
          (errno == EFBIG ? std::string("larger than 1 MiB: not a network file") : reason(errno));
      return nullptr;
    }
    vespad::Snapshot read;
    if (!parse_network(text, path, read, error, measured_loads)) return nullptr;
    model = read;
    doc->fd_ = fd.release();
    return doc;
  }
  error = path + ": keeps being replaced; try again";
  return nullptr;
}

Document::~Document() {
  if (fd_ >= 0) ::close(fd_);
}

bool Document::save(const vespad::Snapshot& model, std::string& error) {
  bool must_not_exist = fd_ < 0;
  int locked = -1;
  bool ok = write_atomically(path_, format_network(rebased(model, path_)), fd_, must_not_exist,
                             lock_problem_ ? nullptr : &locked, error);
  if (!ok && must_not_exist && error == reason(EEXIST))
    error = "a file of that name appeared meanwhile; it is not overwritten";
  if (locked >= 0) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = locked;
  }
  return ok;
}

}  // namespace store
