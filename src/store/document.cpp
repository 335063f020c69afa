#include "store/document.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "store/network_file.h"
#include "store/sweep_file.h"

namespace store {
namespace {

std::string reason(int err) {
  return std::strerror(err);
}

// The system's refusal `err` as an error of its kind, in the system's
// words: a name already taken, a file system that cannot lock, or any other
// failure.
outcome::Error system_error(int err) {
  const ErrorCode code = err == EEXIST                        ? ErrorCode::exists
                         : err == ENOLCK || err == EOPNOTSUPP ? ErrorCode::lock_unsupported
                                                              : ErrorCode::io;
  outcome::Error e{code, reason(err)};
  e.cause = e.text;
  return e;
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

namespace {

long long mtime_ns(const struct stat& st) {
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

bool in_group(gid_t gid) {
  if (gid == ::getegid()) return true;
  int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  n = ::getgroups(n, groups.data());
  return std::find(groups.begin(), groups.begin() + std::max(n, 0), gid) !=
         groups.begin() + std::max(n, 0);
}

// Whether the mode bits let this user write the file: the owner's bits for
// its owner, the group's for a member, the others' for the rest. Root gets
// no exemption, so a file its owner made read-only stays so for root too.
bool user_may_write(const struct stat& st) {
  if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) != 0;
  if (in_group(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

// Whether a backup owned by `maker` may be a rewrite's of the file `st`: its
// maker could write the file (its owner, this user, root, or a user whose
// group or the others may write it), so a file planted by someone who may
// not (in a directory all may write, as /tmp) is no backup of it.
bool could_have_rewritten(uid_t maker, const struct stat& st) {
  if (maker == 0 || maker == ::geteuid() || maker == st.st_uid) return true;
  if ((st.st_mode & S_IWOTH) != 0) return true;
  if ((st.st_mode & S_IWGRP) == 0) return false;
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (::getpwuid_r(maker, &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr)
    return false;
  if (pw.pw_gid == st.st_gid) return true;
  int n = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &n) < 0) {
    groups.resize(static_cast<std::size_t>(n));
    if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &n) < 0) return false;
  }
  groups.resize(static_cast<std::size_t>(std::max(n, 0)));
  return std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
}

// The umask can only be read by setting it; no other thread runs to create
// a file in the instant it is 0.
mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string temp_prefix(const std::string& base) {
  return "." + base + ".";
}

std::string backup_path(const std::string& dir, const std::string& base) {
  return (dir == "/" ? "" : dir) + "/." + base + ".vespad-backup";
}

// FNV-1a, 64 bits: enough to tell a whole file from a torn one.
std::uint64_t checksum(std::string_view data) {
  std::uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : data) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

constexpr std::string_view kAbsent = "absent";

// last_known() of `contents`.
std::string stamp_of(std::string_view contents) {
  char text[64];
  std::snprintf(text, sizeof text, "%zu %016llx", contents.size(),
                static_cast<unsigned long long>(checksum(contents)));
  return text;
}

// The backup's first line (a comment, so the backup is itself a network
// file) says what the rewrite was to leave in the file.
std::string backup_header(std::string_view data) {
  char line[160];
  std::snprintf(line, sizeof line,
                "# vespad: the version before a rewrite in place; new %zu bytes, checksum "
                "%016llx\n",
                data.size(), static_cast<unsigned long long>(checksum(data)));
  return line;
}

// Writes `data` into a new private file named for `temp_base` in `dir` and
// puts it at `path`; see write_atomically.
outcome::Expected<void> place_new_file(const std::string& path, const std::string& dir,
                                       const std::string& temp_base, std::string_view data,
                                       mode_t mode, const struct stat* owner, bool must_not_exist,
                                       int* locked_fd) {
  // A name of our own in the same directory (rename works only within one
  // file system); O_EXCL refuses whatever already sits there, a planted
  // symbolic link included. Created 0600 whatever the umask, so no other
  // user can open it while it is written.
  std::string temp;
  Fd out;
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
    temp = (dir == "/" ? "" : dir) + "/" + temp_prefix(temp_base) + std::to_string(::getpid()) +
           "." + std::to_string(counter++) + ".tmp";
    out.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out.fd < 0 && errno != EEXIST) return system_error(errno);
  }
  if (out.fd < 0) return outcome::Error{ErrorCode::io, "no temporary file could be made"};
  auto fail = [&](int err) -> outcome::Expected<void> {
    ::unlink(temp.c_str());
    return system_error(err);
  };
  if (locked_fd && ::flock(out.fd, LOCK_EX | LOCK_NB) != 0) return fail(errno);
  if (!write_all(out.fd, data)) return fail(errno);
  // The file's owner and mode only now, whole, as it takes the file's
  // place. Root saving someone else's file leaves it theirs.
  if (owner && ::geteuid() == 0 && ::fchown(out.fd, owner->st_uid, owner->st_gid) != 0)
    return fail(errno);
  // Others save the group too where they may (a member of the file's group
  // may give a file of its own to it); where the group is not the file's,
  // the file's group bits are not handed to another group.
  if (owner && ::geteuid() != 0) {
    struct stat now;
    if (owner->st_gid != ::getegid() && in_group(owner->st_gid))
      (void)::fchown(out.fd, static_cast<uid_t>(-1), owner->st_gid);
    if (::fstat(out.fd, &now) != 0) return fail(errno);
    if (now.st_gid != owner->st_gid) mode &= ~static_cast<mode_t>(070);
  }
  if ((mode & 07777) != 0600 && ::fchmod(out.fd, mode & 07777) != 0) return fail(errno);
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
    const int err = errno;
    if (locked_fd) *locked_fd = out.release();
    return system_error(err);
  }
  if (locked_fd) *locked_fd = out.release();
  return {};
}

// Writes `data` over the open file from its start, cuts it to that length
// and syncs it. False with errno set.
bool rewrite(int fd, std::string_view data) {
  if (::lseek(fd, 0, SEEK_SET) < 0 || !write_all(fd, data)) return false;
  if (::ftruncate(fd, static_cast<off_t>(data.size())) != 0) return false;
  return ::fsync(fd) == 0;
}

// Removes `.BASE.PID.N.tmp` in `dir` whose process is gone: what a kill
// during a save leaves. A process of another user that lives answers
// kill(0) with EPERM, and its files stay.
void remove_dead_temps(const std::string& dir, const std::string& base) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const std::string prefix = temp_prefix(base);
  const std::string suffix = ".tmp";
  while (const struct dirent* entry = ::readdir(d)) {
    std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix)
      continue;
    std::string_view middle =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    std::size_t dot = middle.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == middle.size()) continue;
    std::string_view pid_text = middle.substr(0, dot), count = middle.substr(dot + 1);
    auto digits = [](std::string_view t) {
      return t.size() <= 9 &&
             std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(pid_text) || !digits(count)) continue;
    pid_t pid = static_cast<pid_t>(std::stol(std::string(pid_text)));
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(d), entry->d_name, 0);
  }
  ::closedir(d);
}

// A backup beside `path` means a rewrite in place was cut short. When the
// file is whole (the version before, or the one the rewrite was writing),
// the backup has done its job: true, its path in `done` (removed by an open,
// left by a batch reader); else the file may be torn: false, naming the
// backup. No backup: true, `done` empty.
bool check_backup(const std::string& path, const std::string& text, std::string& done,
                  std::string& error) {
  done.clear();
  std::string dir, base;
  split_path(path, dir, base);
  std::string backup = backup_path(dir, base);
  struct stat st, file;
  if (::lstat(backup.c_str(), &st) != 0) return true;
  // Planted by a user who could not have rewritten the file: left alone.
  if (::stat(path.c_str(), &file) == 0 && !could_have_rewritten(st.st_uid, file)) return true;
  const std::string cut_short =
      path + ": a save was cut short; its earlier version is in " + backup;
  Fd in(::open(backup.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  std::string copy;
  if (in.fd < 0 || !S_ISREG(st.st_mode) || !read_all(in.fd, copy)) {
    error = cut_short + ", which cannot be read";
    return false;
  }
  std::size_t eol = copy.find('\n');
  std::size_t size = 0;
  unsigned long long sum = 0;
  bool ours = eol != std::string::npos &&
              std::sscanf(copy.c_str(),
                          "# vespad: the version before a rewrite in place; new %zu bytes, "
                          "checksum %llx",
                          &size, &sum) == 2;
  // The file whole: the version before (or the backup itself, copied back
  // as the refusal below says), or the one the rewrite was writing.
  if (ours && (std::string_view(copy).substr(eol + 1) == text || copy == text ||
               (text.size() == size && checksum(text) == sum))) {
    done = backup;
    return true;
  }
  error = path + ": a save was cut short and may have left it incomplete; its earlier version is " +
          "whole in " + backup + " (copy it over the file to take it back, or remove it)";
  return false;
}

// check_backup, the backup of a whole file removed.
bool settle_backup(const std::string& path, const std::string& text, std::string& error) {
  std::string done;
  if (!check_backup(path, text, done, error)) return false;
  if (!done.empty()) ::unlink(done.c_str());
  return true;
}

}  // namespace

outcome::Expected<void> write_atomically(const std::string& path, std::string_view data,
                                         int mode_of_fd, bool must_not_exist, int* locked_fd) {
  std::string dir, base;
  split_path(path, dir, base);
  if (base.empty()) return outcome::Error{ErrorCode::invalid, "not a file name"};
  struct stat old;
  bool have_old = mode_of_fd >= 0 && ::fstat(mode_of_fd, &old) == 0;
  return place_new_file(path, dir, base, data, have_old ? old.st_mode : new_file_mode(),
                        have_old ? &old : nullptr, must_not_exist, locked_fd);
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
  // A file a rewrite in place may have torn is refused as an open refuses
  // it, naming the whole copy; a reader leaves the backup where it is. The
  // backup lies beside the file itself, not beside a link to it.
  std::string where = path;
  if (struct stat link; ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      where = real;
      std::free(real);
    }
  }
  std::string done;
  return check_backup(where, text, done, error);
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

// ---------------------------------------------------------------------------
// Document

std::unique_ptr<Document> Document::open(const std::string& path, vespad::Model& model,
                                         std::string& error, bool measured_loads) {
  std::unique_ptr<Document> doc(new Document(path));
  std::string dir, base;
  split_path(path, dir, base);
  // The file is locked, then checked to be still the one at the path: a save
  // by the holder renames a new file over the one we opened, and a lock won
  // on a file no longer there would guard nothing.
  for (int attempt = 0; attempt < 10; ++attempt) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.fd < 0) {
      if (errno == ENOENT) {
        remove_dead_temps(dir, base);
        model = vespad::Model{};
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
    // A file only read takes a shared lock: several may read it, none while
    // a vespad holds it to write.
    bool may_not_write = !user_may_write(st);
    if (::flock(fd.fd, (may_not_write ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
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
    // Written to while it was read: read it again.
    if (::fstat(fd.fd, &now) != 0 || now.st_size != st.st_size || mtime_ns(now) != mtime_ns(st))
      continue;
    remove_dead_temps(dir, base);
    if (!settle_backup(path, text, error)) return nullptr;
    vespad::Model read;
    if (!parse_network(text, path, read, error, measured_loads)) return nullptr;
    model = read;
    doc->fd_ = fd.release();
    doc->read_only_ = may_not_write;
    doc->remember(doc->fd_, text);
    return doc;
  }
  error = path + ": keeps being replaced; try again";
  return nullptr;
}

Document::~Document() {
  if (fd_ >= 0) ::close(fd_);
}

void Document::remember(int fd, std::string_view contents) {
  contents_stamp_ = stamp_of(contents);
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  known_set_ = true;
  known_dev_ = st.st_dev;
  known_ino_ = st.st_ino;
  known_size_ = st.st_size;
  known_mtime_ns_ = mtime_ns(st);
}

bool valid_file_stamp(std::string_view stamp) {
  if (stamp == kAbsent) return true;
  const std::size_t space = stamp.find(' ');
  if (space == std::string_view::npos || space == 0 || space > 7 || stamp.size() != space + 1 + 16)
    return false;
  const std::string_view size = stamp.substr(0, space), sum = stamp.substr(space + 1);
  if (size.find_first_not_of("0123456789") != std::string_view::npos ||
      (size.size() > 1 && size[0] == '0'))
    return false;
  return sum.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string Document::last_known() const {
  if (!expected_.empty()) return expected_;
  return contents_stamp_.empty() ? std::string(kAbsent) : contents_stamp_;
}

void Document::expect(std::string_view stamp, const vespad::Model& work) {
  if (!valid_file_stamp(stamp)) return;
  bool same;
  if (fd_ < 0)
    same = true;  // none, as expected, or removed since: made anew
  else if (stamp == kAbsent)
    same = false;  // one appeared where there was none
  else
    same = stamp == contents_stamp_ ||
           contents_stamp_ == stamp_of(format_network(rebased(work, path_)));
  if (!same) expected_ = std::string(stamp);
}

bool Document::refuse(Refusal why, std::string& error) {
  if (refusal_ == Refusal::none) {
    refusal_ = why;
    if (why == Refusal::read_only) {
      struct stat st;
      char mode[8] = "";
      if (fd_ >= 0 && ::fstat(fd_, &st) == 0)
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      refusal_text_ = std::string("it is read-only") +
                      (*mode ? " (mode " + std::string(mode) + ")" : "") + "; it is not replaced";
    } else if (refusal_text_.empty()) {
      refusal_text_ = "it was changed by another program; it is not overwritten";
    }
  }
  error = refusal_text_;
  return false;
}

outcome::Expected<void> Document::save(const vespad::Model& model) {
  std::string error;
  if (write_model(model, error)) return {};
  return outcome::Error{refusal_ != Refusal::none ? ErrorCode::refused : ErrorCode::io,
                        std::move(error)};
}

bool Document::write_model(const vespad::Model& model, std::string& error) {
  if (!expected_.empty() && refusal_ == Refusal::none) return refuse(Refusal::changed, error);
  if (refusal_ != Refusal::none || read_only_)
    return refuse(refusal_ != Refusal::none ? refusal_ : Refusal::read_only, error);
  std::string data = format_network(rebased(model, path_));
  bool must_not_exist = false;
  if (known_set_) {
    struct stat now;
    if (::lstat(path_.c_str(), &now) != 0) {
      if (errno != ENOENT) {
        error = reason(errno);
        return false;
      }
      // Removed meanwhile: made anew, and nothing that appears is overwritten.
      must_not_exist = true;
    } else if (now.st_dev != known_dev_ || now.st_ino != known_ino_ || now.st_size != known_size_ ||
               mtime_ns(now) != known_mtime_ns_) {
      return refuse(Refusal::changed, error);
    } else if (!user_may_write(now)) {
      read_only_ = true;
      return refuse(Refusal::read_only, error);
    } else if (now.st_nlink > 1 || now.st_uid != ::geteuid()) {
      return save_in_place(data, error);
    }
  } else {
    must_not_exist = fd_ < 0;
  }
  // Where the file system cannot lock, the new file is not locked either.
  int locked = -1;
  const outcome::Expected<void> written =
      write_atomically(path_, data, fd_, must_not_exist, lock_problem_ ? nullptr : &locked);
  const bool ok = written.has_value();
  if (!ok) error = written.error().text;
  if (ok && lock_problem_) {
    // Nothing locked to hand back: the new file as it is at the path now.
    locked = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }
  if (locked >= 0) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = locked;
    remember(fd_, data);
  }
  if (!ok && must_not_exist && written.error().code == ErrorCode::exists) {
    refusal_text_ = "a file of that name appeared meanwhile; it is not overwritten";
    return refuse(Refusal::changed, error);
  }
  return ok;
}

// The file keeps its inode, so its owner, group, mode and other names: a
// whole copy of it goes to the backup first (synced, and the directory too),
// then the file is rewritten and synced, then the backup goes. A kill at
// any instant leaves the file whole or the backup whole, and the next open
// tells which (settle_backup).
bool Document::save_in_place(std::string_view data, std::string& error) {
  std::string dir, base;
  split_path(path_, dir, base);
  Fd out(::open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (out.fd < 0 || ::fstat(out.fd, &st) != 0) {
    error = reason(errno);
    return false;
  }
  if (st.st_dev != known_dev_ || st.st_ino != known_ino_ || st.st_size != known_size_ ||
      mtime_ns(st) != known_mtime_ns_)
    return refuse(Refusal::changed, error);
  std::string old;
  if (::lseek(fd_, 0, SEEK_SET) < 0 || !read_all(fd_, old)) {
    error = reason(errno);
    return false;
  }
  std::string backup = backup_path(dir, base);
  // A backup still there holds the only whole copy (an earlier rewrite
  // failed and could not put the file back): it is never written over.
  if (struct stat left; ::lstat(backup.c_str(), &left) == 0) {
    error = could_have_rewritten(left.st_uid, st)
                ? "its earlier version is in " + backup + "; the file is not rewritten again"
                : backup + ", another user's (uid " + std::to_string(left.st_uid) +
                      ") who may not write the file, is in the way; the file is not rewritten";
    return false;
  }
  // The backup is the file's own: its owner (when root writes), group and
  // mode, so that whoever may read the file may read the only whole copy
  // that a kill between the write and the cut leaves.
  if (const outcome::Expected<void> backed_up = place_new_file(
          backup, dir, base, backup_header(data) + old, st.st_mode & 0777, &st, false, nullptr);
      !backed_up) {
    // Renamed into place but not synced, it would stop every later save:
    // there was no backup before, so none is left.
    ::unlink(backup.c_str());
    error = "no backup could be made (" + backed_up.error().text + "); the file is not rewritten";
    return false;
  }
  if (!rewrite(out.fd, data)) {
    int err = errno;
    error = reason(err);
    // Put the earlier version back; the backup stays if that fails too.
    if (rewrite(out.fd, old))
      ::unlink(backup.c_str());
    else
      error += "; its earlier version is in " + backup;
    remember(out.fd, old);
    return false;
  }
  ::unlink(backup.c_str());
  remember(out.fd, data);
  return true;
}

// ---------------------------------------------------------------------------
// A batch command's output file

bool write_output(const std::string& path, std::string_view data, const std::string& input,
                  std::string& error) {
  std::string dir, base;
  split_path(path, dir, base);
  if (base.empty() || base == "." || base == "..") {
    error = path + ": not a file name";
    return false;
  }
  auto failed = [&](const std::string& why) {
    error = path + ": " + why;
    return false;
  };
  bool lockable = true;
  // As Document::open does: the file is locked, then checked to be still
  // the one at the path, for a run's save renames a new file over it.
  for (int attempt = 0; attempt < 10; ++attempt) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.fd < 0 && errno != ENOENT)
      return failed(errno == ELOOP ? "is a symbolic link; name the file it leads to"
                                   : reason(errno));
    if (fd.fd >= 0) {
      struct stat st;
      if (::fstat(fd.fd, &st) != 0) return failed(reason(errno));
      if (!S_ISREG(st.st_mode)) return failed("not a regular file; it is not replaced");
      struct stat in;
      if (!input.empty() && input != "-" && ::stat(input.c_str(), &in) == 0 &&
          in.st_dev == st.st_dev && in.st_ino == st.st_ino)
        return failed("is the input FILE itself; it is not replaced by the output");
      if (!user_may_write(st)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return failed(std::string("is read-only (mode ") + mode + "); it is not replaced");
      }
      if (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
          error = path + " is open in another vespad: " + lock_holder(fd.fd);
          return false;
        }
        lockable = false;  // the file system cannot lock: written all the same
      }
      struct stat now;
      if (::lstat(path.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        continue;
    }
    // A new file is locked before it takes the path, so that no instant
    // passes with it there and unlocked; the lock goes once it is written.
    int locked = -1;
    const outcome::Expected<void> written =
        write_atomically(path, data, fd.fd, fd.fd < 0, lockable ? &locked : nullptr);
    if (locked >= 0) ::close(locked);
    if (written) return true;
    const ErrorCode code = written.error().code;
    if (fd.fd < 0 && code == ErrorCode::exists) continue;  // one appeared meanwhile: look again
    if (lockable && code == ErrorCode::lock_unsupported) {
      lockable = false;
      continue;
    }
    return failed(written.error().text);
  }
  return failed("keeps being replaced; try again");
}

}  // namespace store
