#include "store/session_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "store/document.h"
#include "store/network_file.h"
#include "text/escape.h"

namespace store {
namespace {

constexpr std::string_view kOwedLine = "# vespad session: owed save of \"";
constexpr std::string_view kStampLine = "# vespad session: owed file as last known: ";

std::string reason(int err) {
  return std::strerror(err);
}

struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

int open_for_lock(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// Makes `dir` (and its missing parents) with mode 0700.
bool make_private_dirs(const std::string& dir, Error& error) {
  struct stat st;
  if (dir.empty() || ::lstat(dir.c_str(), &st) == 0) return true;
  std::size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !make_private_dirs(dir.substr(0, slash), error))
    return false;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    error = {ErrorCode::io, dir + ": " + reason(errno)};
    return false;
  }
  return true;
}

// The group `gid` is this user's own: their primary group, with no other
// member named and no other user's primary group (a user private group,
// where a umask of 002 makes folders group-writable and no one else is the
// wiser).
bool private_group(gid_t gid) {
  struct passwd* pw = ::getpwuid(::geteuid());
  if (!pw || pw->pw_gid != gid) return false;
  const std::string me = pw->pw_name ? pw->pw_name : "";
  struct group* gr = ::getgrgid(gid);
  if (!gr) return false;
  for (char** m = gr->gr_mem; m && *m; ++m)
    if (me != *m) return false;
  // Nor anyone else's primary group: its members are not named in it.
  bool others = false;
  ::setpwent();
  while (struct passwd* other = ::getpwent())
    others = others || (other->pw_gid == gid && other->pw_uid != ::geteuid());
  ::endpwent();
  return !others;
}

// A directory of this user's that no one else may write, judged by the
// directory the path leads to (a symbolic link to a private folder of the
// user's is fine), as opened: not by the path, which may change meanwhile.
// `missing` (when given) is set for a path that is not there, which is then
// no fault. Else the reason it will not do.
bool own_directory(const std::string& dir, Error& error, bool* missing = nullptr) {
  if (missing) *missing = false;
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st;
  if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) {
    if (errno == ENOENT && missing) {
      *missing = true;
      return true;
    }
    error = {ErrorCode::io, dir + ": " + (errno == ENOTDIR ? "not a directory" : reason(errno))};
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    error = {ErrorCode::io, dir + ": belongs to another user"};
    return false;
  }
  if ((st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && !private_group(st.st_gid))) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    error = {ErrorCode::io, dir + ": others may write to it (mode " + mode + ")"};
    return false;
  }
  return true;
}

// A folder not there yet can be made at `dir`: the nearest folder above it
// that is there lets this user make one in it. Else the reason it will not
// do (someone else's, or a file system mounted read-only).
bool can_make(const std::string& dir, Error& error) {
  std::string at = dir;
  for (;;) {
    const std::size_t slash = at.find_last_of('/');
    if (slash == std::string::npos) return true;
    at = slash == 0 ? "/" : at.substr(0, slash);
    struct stat st;
    if (::stat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        error = {ErrorCode::io, at + ": not a directory"};
        return false;
      }
      if (::access(at.c_str(), W_OK | X_OK) == 0) return true;
      error = {ErrorCode::io,
               at + ": the folder for sessions cannot be made in it (" + reason(errno) + ")"};
      return false;
    }
    if (errno != ENOENT) {
      error = {ErrorCode::io, at + ": " + reason(errno)};
      return false;
    }
    if (at == "/") return true;
  }
}

// The file open at `fd` belongs to this user.
bool owned(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
}

// A process of that id runs (or ran until a moment ago): one that may still
// hold its session, where the file system cannot say by a lock.
bool process_alive(long pid) {
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

bool digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

long to_long(std::string_view s) {
  long v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

std::string escaped_path(const std::string& path) {
  std::string out;
  for (char ch : path) {
    auto b = static_cast<unsigned char>(ch);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += ch;
    } else if (b >= 0x20 && b < 0x7F) {
      out += ch;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    }
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The path of an owed-save line's rest (after the opening quote); false
// when it is not one written by session_text.
bool unescape_path(std::string_view rest, std::string& path) {
  path.clear();
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '"') return i + 1 == rest.size() && !path.empty();
    if (c != '\\') {
      path += c;
      continue;
    }
    if (++i >= rest.size()) return false;
    if (rest[i] == '"' || rest[i] == '\\') {
      path += rest[i];
    } else if (rest[i] == 'x' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 &&
               hex_value(rest[i + 2]) >= 0) {
      path += static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
      i += 2;
    } else {
      return false;
    }
  }
  return false;
}

// The owed file of a session's first line; empty when it owes none.
// False when the line starts as an owed-save line but is not a good one.
bool owed_file_of(std::string_view text, std::string& owed) {
  owed.clear();
  if (text.substr(0, kOwedLine.size()) != kOwedLine) return true;
  std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  return unescape_path(text.substr(kOwedLine.size(), end - kOwedLine.size()), owed);
}

// Locks `fd` (exclusive, not waiting). A lock held elsewhere may be a
// lister's look of a moment: tried again for about 50 ms.
bool lock_exclusive(int fd, Error& error) {
  for (int attempt = 0;; ++attempt) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) {
      error = {ErrorCode::lock_unsupported, reason(err)};
      return false;
    }
    if (attempt == 10) {
      error = {ErrorCode::lock_held, "in use by " + lock_holder(fd)};
      return false;
    }
    ::usleep(5000);
  }
}

// True when `fd` is still the file at `path`.
bool still_at(int fd, const std::string& path) {
  struct stat a, b;
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
         a.st_dev == b.st_dev;
}

}  // namespace

// ---------------------------------------------------------------------------
// Places and names

outcome::Expected<std::string> state_dir() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is to be ignored, as the base directory rules say.
  if (state && state[0] == '/') {
    // "/x/state/" names the place "/x/state" does: one spelling of it.
    std::string base = state;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/vespad";
  }
  const char* home = std::getenv("HOME");
  std::string h = home && home[0] == '/' ? home : "";
  if (h.empty()) {
    if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) h = pw->pw_dir;
  }
  if (h.empty()) return Error{ErrorCode::io, "no home directory for the sessions"};
  return h + "/.local/state/vespad";
}

outcome::Expected<std::string> sessions_dir(const std::string& state, bool* readable) {
  if (readable) *readable = false;
  std::string dir = state + "/sessions";
  Error error;
  for (const std::string& d : {state, dir}) {
    bool missing = false;
    if (!own_directory(d, error, &missing)) return error;
    // Made with the first session, private; one that could not be made
    // would lose the work at the first save.
    if (missing) {
      if (!can_make(d, error)) return error;
      return dir;
    }
  }
  // There, it must take the sessions (not closed, nor read-only).
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    Error refused{ErrorCode::io,
                  dir + ": sessions cannot be written in it (" + reason(errno) + ")"};
    if (readable) *readable = ::access(dir.c_str(), R_OK | X_OK) == 0;
    return refused;
  }
  return dir;
}

outcome::Expected<std::vector<SessionPlace>> session_places() {
  std::vector<SessionPlace> places;
  bool usable_before = false;
  auto add = [&](const std::string& state, const std::string& dir) {
    // The same folder by another path (XDG_STATE_HOME naming the home's own
    // place through a link) is one place: its sessions are listed once.
    struct stat here;
    const bool there = ::stat(dir.c_str(), &here) == 0;
    for (const SessionPlace& p : places) {
      struct stat st;
      if (p.dir == dir || (there && ::stat(p.dir.c_str(), &st) == 0 && st.st_dev == here.st_dev &&
                           st.st_ino == here.st_ino))
        return;
    }
    // A later place counts only where it is needed, or already holds
    // sessions of an earlier run that needed it.
    if (usable_before && !there) return;
    SessionPlace p{state, dir, ""};
    if (const outcome::Expected<std::string> usable = sessions_dir(state, &p.readable); !usable)
      p.why_not = usable.error().text;
    usable_before = usable_before || p.why_not.empty();
    places.push_back(p);
  };
  const outcome::Expected<std::string> found = state_dir();
  if (!found) return found.error();
  const std::string& state = *found;
  add(state, state + "/sessions");
  // state_dir gave XDG_STATE_HOME's, or else the home's default.
  const char* home = std::getenv("HOME");
  std::string h = home && home[0] == '/' ? home : "";
  if (h.empty())
    if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) h = pw->pw_dir;
  if (h.empty()) return places;
  add(h + "/.local/state/vespad", h + "/.local/state/vespad/sessions");
  add(h + "/.vespad", h + "/.vespad/sessions");
  return places;
}

std::string session_name(std::int64_t unix_ms, long pid) {
  std::time_t secs = static_cast<std::time_t>(unix_ms / 1000);
  struct tm t;
  ::gmtime_r(&secs, &t);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d.%03dZ-%ld.toml", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                static_cast<int>(unix_ms % 1000), pid);
  return buf;
}

bool parse_session_name(std::string_view name, std::int64_t& unix_ms, long& pid) {
  // 20261230T095514.123Z-4242.toml
  constexpr std::string_view kSuffix = ".toml";
  if (name.size() < 27 || name.substr(name.size() - kSuffix.size()) != kSuffix) return false;
  if (name[8] != 'T' || name[15] != '.' || name[19] != 'Z' || name[20] != '-') return false;
  std::string_view date = name.substr(0, 8), time = name.substr(9, 6), ms = name.substr(16, 3);
  std::string_view id = name.substr(21, name.size() - 21 - kSuffix.size());
  // One spelling a session: no leading zero in the process id, no year
  // before the epoch.
  if (!digits(date) || !digits(time) || !digits(ms) || !digits(id) || id.size() > 9 ||
      (id.size() > 1 && id[0] == '0') || to_long(date.substr(0, 4)) < 1970)
    return false;
  struct tm t = {};
  t.tm_year = static_cast<int>(to_long(date.substr(0, 4))) - 1900;
  t.tm_mon = static_cast<int>(to_long(date.substr(4, 2))) - 1;
  t.tm_mday = static_cast<int>(to_long(date.substr(6, 2)));
  t.tm_hour = static_cast<int>(to_long(time.substr(0, 2)));
  t.tm_min = static_cast<int>(to_long(time.substr(2, 2)));
  t.tm_sec = static_cast<int>(to_long(time.substr(4, 2)));
  struct tm check = t;
  std::time_t secs = ::timegm(&check);
  // timegm mends a 31st of February into March: such a name is not ours.
  if (check.tm_mday != t.tm_mday || check.tm_hour != t.tm_hour || check.tm_min != t.tm_min ||
      check.tm_sec != t.tm_sec || check.tm_mon != t.tm_mon)
    return false;
  unix_ms = static_cast<std::int64_t>(secs) * 1000 + to_long(ms);
  pid = to_long(id);
  return true;
}

std::int64_t clock_ms() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string absolute_path(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char buf[4096];
  if (!::getcwd(buf, sizeof buf)) return path;
  std::string dir = buf;
  std::string rest = path;
  while (rest.compare(0, 2, "./") == 0) rest.erase(0, 2);
  return (dir == "/" ? "" : dir) + "/" + rest;
}

// ---------------------------------------------------------------------------
// The text

std::string session_text(const vespad::Model& model, const std::string& owed_file,
                         const std::string& owed_stamp) {
  std::string text = format_network(model);
  if (owed_file.empty()) return text;
  std::string stamp;
  if (!owed_stamp.empty()) stamp = std::string(kStampLine) + owed_stamp + "\n";
  return std::string(kOwedLine) + escaped_path(owed_file) + "\"\n" + stamp + text;
}

bool parse_session(std::string_view text, const std::string& name, vespad::Model& model,
                   std::string& owed_file, std::string& error, std::string* owed_stamp) {
  if (owed_stamp) owed_stamp->clear();
  if (!owed_file_of(text, owed_file)) {
    owed_file.clear();
    error = name + ":1:1: the owed-save line is not whole";
    return false;
  }
  if (!owed_file.empty() && owed_stamp) {
    const std::string_view second = text.substr(text.find('\n') + 1);
    if (second.substr(0, kStampLine.size()) == kStampLine) {
      const std::size_t end = second.find('\n');
      const std::string_view stamp =
          second.substr(kStampLine.size(), end == std::string_view::npos ? std::string_view::npos
                                                                         : end - kStampLine.size());
      if (!valid_file_stamp(stamp)) {
        error = name + ":2:1: the owed file's stamp is not whole";
        return false;
      }
      *owed_stamp = std::string(stamp);
    }
  }
  return parse_network(text, name, model, error);
}

// ---------------------------------------------------------------------------
// The list

namespace {

// The sessions' names and start times in `dir`, newest first (a later name
// first within one millisecond); nothing is read. A time after `now_ms` (a
// clock that was ahead) counts as now.
std::vector<SessionInfo> session_names(const std::string& dir, std::int64_t now_ms) {
  std::vector<SessionInfo> list;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return list;
  while (struct dirent* e = ::readdir(d)) {
    SessionInfo s;
    long pid = 0;
    s.name = e->d_name;
    if (!parse_session_name(s.name, s.started_ms, pid)) continue;
    s.path = dir + "/" + s.name;
    list.push_back(s);
  }
  ::closedir(d);
  std::sort(list.begin(), list.end(), [now_ms](const SessionInfo& a, const SessionInfo& b) {
    std::int64_t ta = std::min(a.started_ms, now_ms), tb = std::min(b.started_ms, now_ms);
    if (ta != tb) return ta > tb;
    return a.name > b.name;
  });
  return list;
}

// Locks a session found in a listing, for tidying it: false when a run
// holds it. Where the file system cannot lock, a session whose run (by the
// process id in its name) is still alive counts as held.
bool lock_for_tidying(int fd, const std::string& name) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  std::int64_t ms = 0;
  long pid = 0;
  return parse_session_name(name, ms, pid) && !process_alive(pid);
}

// Moves the file at `from` to `to` unless `to` is taken (false, errno
// EEXIST then): in one step where the file system can, so that a run killed
// meanwhile leaves it under one name; else (EINVAL, or ENOSYS from an old
// kernel) by a link, which never replaces a file either, and an unlink.
bool move_unless_taken(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// Sessions named after `now_ms` (by a clock that was ahead) are named again
// by the time now, keeping their process id: named in 2099, they would
// outrank every session of the present for ever, and the pruning would take
// each new run's session at the next start. One a run holds stays as it is.
void rename_future_sessions(const std::string& dir, std::int64_t now_ms) {
  for (const SessionInfo& s : session_names(dir, now_ms)) {
    if (s.started_ms <= now_ms) continue;
    Fd fd(open_for_lock(s.path));
    std::int64_t ms = 0;
    long pid = 0;
    if (fd.fd < 0 || !owned(fd.fd) || !lock_for_tidying(fd.fd, s.name) ||
        !still_at(fd.fd, s.path) || !parse_session_name(s.name, ms, pid))
      continue;
    // A millisecond before now: a run starting now (whose tidying this is)
    // names its own session later, and so newer.
    for (int k = 1; k <= 100; ++k) {
      std::string target = dir + "/" + session_name(now_ms - k, pid);
      if (move_unless_taken(s.path, target) || errno != EEXIST) break;
    }
  }
}

// A save's temporary file left in `dir` by a process that is gone
// (.NAME.PID.N.tmp, NAME a session's): removed.
void remove_leftover_temporaries(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> gone;
  while (struct dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name.size() < 6 || name[0] != '.' || name.substr(name.size() - 4) != ".tmp") continue;
    std::string_view rest = name.substr(1, name.size() - 5);  // NAME.PID.N
    std::size_t n_dot = rest.rfind('.');
    if (n_dot == std::string_view::npos || !digits(rest.substr(n_dot + 1))) continue;
    std::size_t pid_dot = rest.rfind('.', n_dot - 1);
    if (pid_dot == std::string_view::npos) continue;
    std::string_view pid = rest.substr(pid_dot + 1, n_dot - pid_dot - 1);
    std::int64_t ms = 0;
    long ignored = 0;
    if (!digits(pid) || pid.size() > 9 || !parse_session_name(rest.substr(0, pid_dot), ms, ignored))
      continue;
    if (::kill(static_cast<pid_t>(to_long(pid)), 0) != 0 && errno == ESRCH)
      gone.emplace_back(dir + "/" + std::string(name));
  }
  ::closedir(d);
  for (const std::string& path : gone) ::unlink(path.c_str());
}

}  // namespace

std::vector<SessionInfo> list_sessions(const std::string& dir) {
  std::vector<SessionInfo> list;
  for (SessionInfo s : session_names(dir, clock_ms())) {
    Fd fd(open_for_lock(s.path));
    struct stat st;
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) {
      // One this user may not open may be another user's: not listed.
      const int err = errno;
      struct stat link;
      if (::lstat(s.path.c_str(), &link) == 0 && link.st_uid != ::geteuid()) continue;
      errno = err;
      s.why_invalid = s.name + ": " + (errno == ELOOP ? "a symbolic link" : reason(errno));
      list.push_back(s);
      continue;
    }
    // Another user's file is none of this user's sessions: not shown, not
    // offered, never taken.
    if (st.st_uid != ::geteuid()) continue;
    if (!S_ISREG(st.st_mode)) {
      s.why_invalid = s.name + ": not a regular file";
      list.push_back(s);
      continue;
    }
    // A shared lock for a moment: taken, it is not in use.
    if (::flock(fd.fd, LOCK_SH | LOCK_NB) == 0) {
      ::flock(fd.fd, LOCK_UN);
    } else if (errno == EWOULDBLOCK) {
      s.in_use = true;
      s.holder = lock_holder(fd.fd);
    }
    std::string text;
    if (!read_all(fd.fd, text)) {
      s.why_invalid =
          s.name + ": " +
          (errno == EFBIG ? std::string("larger than 1 MiB: not a session") : reason(errno));
      list.push_back(s);
      continue;
    }
    vespad::Model model;
    std::string stamp;
    s.valid = parse_session(text, s.name, model, s.owed_file, s.why_invalid, &stamp);
    if (s.valid) {
      s.label = label_to_utf8(model.label);
      s.elements = model.elem_count;
      for (const vespad::LoadValue& l : model.loads) s.load_points += l.freq != 0;
    }
    list.push_back(s);
  }
  return list;
}

std::vector<SessionInfo> list_sessions(const std::vector<std::string>& dirs) {
  std::vector<SessionInfo> all;
  for (const std::string& dir : dirs) {
    std::vector<SessionInfo> one = list_sessions(dir);
    all.insert(all.end(), one.begin(), one.end());
  }
  const std::int64_t now_ms = clock_ms();
  std::stable_sort(all.begin(), all.end(), [now_ms](const SessionInfo& a, const SessionInfo& b) {
    std::int64_t ta = std::min(a.started_ms, now_ms), tb = std::min(b.started_ms, now_ms);
    if (ta != tb) return ta > tb;
    return a.name > b.name;
  });
  return all;
}

std::string session_list_text(const std::vector<SessionInfo>& sessions) {
  std::string out;
  int number = 0;
  for (const SessionInfo& s : sessions) {
    std::time_t secs = static_cast<std::time_t>(s.started_ms / 1000);
    struct tm t;
    ::gmtime_r(&secs, &t);
    char when[40];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &t);
    std::string line = std::to_string(++number) + "  " + when + "  ";
    if (!s.valid) {
      line += "invalid: " + text::escaped(s.why_invalid);
    } else {
      auto count = [](int n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
      };
      line += (s.label.empty() ? std::string("(no label)") : text::escaped(s.label)) + "  " +
              count(s.load_points, "load point") + ", " + count(s.elements, "element");
    }
    if (!s.owed_file.empty()) line += "  owed save of " + text::escaped(s.owed_file);
    if (s.in_use) line += "  in use by " + text::escaped(s.holder);
    out += line + "  " + text::escaped(s.path) + "\n";
  }
  return out;
}

void tidy_sessions(const std::string& state, const std::string& dir, int keep,
                   std::int64_t now_ms) {
  if (now_ms == 0) now_ms = clock_ms();
  // The single session of earlier versions joins the list, unless a
  // running vespad of theirs still keeps it, or it is not this user's.
  std::string legacy = state + "/session.toml";
  if (Fd fd(open_for_lock(legacy)); fd.fd >= 0) {
    struct stat st;
    bool held = ::flock(fd.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    Error ignored;
    if (!held && owned(fd.fd) && make_private_dirs(dir, ignored) && ::fstat(fd.fd, &st) == 0 &&
        S_ISREG(st.st_mode) && still_at(fd.fd, legacy) && ::fchmod(fd.fd, 0600) == 0) {
      std::int64_t ms =
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
      // Never over another session: another name is tried on a clash.
      for (int k = 0; k < 100; ++k) {
        std::string target = dir + "/" + session_name(ms + k, 0);
        if (move_unless_taken(legacy, target) || errno != EEXIST) break;
      }
    }
  }
  remove_leftover_temporaries(dir);
  rename_future_sessions(dir, now_ms);
  // The names and their owners are enough to know which of this user's are
  // past the newest `keep` (another user's file takes no place: planted
  // newer, or in the future, it would crowd the user's own out); each of
  // those is looked at under its lock: nothing in use, nothing owed,
  // nothing of another user's, it goes.
  const auto kept = static_cast<std::size_t>(keep < 0 ? 0 : keep);
  std::size_t own = 0;
  for (const SessionInfo& s : session_names(dir, now_ms)) {
    struct stat st;
    if (::lstat(s.path.c_str(), &st) != 0 || st.st_uid != ::geteuid() || ++own <= kept) continue;
    Fd fd(open_for_lock(s.path));
    if (fd.fd < 0 || !owned(fd.fd)) continue;
    std::string text;
    std::string owed;
    if (!lock_for_tidying(fd.fd, s.name) || !read_all(fd.fd, text) || !owed_file_of(text, owed) ||
        !owed.empty())
      continue;
    if (!still_at(fd.fd, s.path)) continue;
    ::unlink(s.path.c_str());
  }
}

// ---------------------------------------------------------------------------
// SessionFile

std::unique_ptr<SessionFile> SessionFile::own(const std::string& dir, std::int64_t started_ms,
                                              long pid, const std::string& owed_file,
                                              const std::string& owed_stamp) {
  std::unique_ptr<SessionFile> s(new SessionFile(dir, dir + "/" + session_name(started_ms, pid)));
  s->owed_file_ = owed_file;
  s->owed_stamp_ = owed_file.empty() ? std::string() : owed_stamp;
  s->started_ms_ = started_ms;
  s->pid_ = pid;
  return s;
}

outcome::Expected<std::unique_ptr<SessionFile>> SessionFile::resume(const std::string& path,
                                                                    vespad::Model& model) {
  std::size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::unique_ptr<SessionFile> s(new SessionFile(dir, path));
  Fd fd(open_for_lock(path));
  if (fd.fd < 0)
    return Error{errno == ENOENT ? ErrorCode::not_found : ErrorCode::io,
                 name + ": " + (errno == ELOOP ? "a symbolic link" : reason(errno))};
  // Another user's file named as a session (planted where others could
  // write) is never taken: its owed save would write over this user's file.
  if (!owned(fd.fd)) return Error{ErrorCode::invalid, name + ": belongs to another user"};
  Error lock;
  if (!lock_exclusive(fd.fd, lock)) {
    if (lock.code == ErrorCode::lock_held) return lock;
    s->lock_problem_ = {ErrorCode::lock_unsupported,
                        "the session cannot be locked (" + lock.text + ")"};
  }
  // A session pruned or taken over meanwhile is gone from its name.
  if (!still_at(fd.fd, path)) return Error{ErrorCode::not_found, name + ": removed meanwhile"};
  std::string text;
  if (!read_all(fd.fd, text))
    return Error{
        ErrorCode::io,
        name + ": " +
            (errno == EFBIG ? std::string("larger than 1 MiB: not a session") : reason(errno))};
  vespad::Model read;
  std::string why;
  if (!parse_session(text, path, read, s->owed_file_, why, &s->owed_stamp_))
    return Error{ErrorCode::invalid, why};
  model = read;
  // Written by an earlier version, it may be readable by others: from now
  // on it is private, as every save keeps the mode it finds.
  ::fchmod(fd.fd, 0600);
  s->fd_ = fd.release();
  s->on_disk_ = true;
  return s;
}

SessionFile::~SessionFile() {
  if (fd_ >= 0) ::close(fd_);
}

outcome::Expected<void> SessionFile::save(const vespad::Model& model) {
  std::string text = session_text(model, owed_file_, owed_stamp_);
  if (!on_disk_) {
    // The directory is made with the first session in it, private; one
    // that others may write (or in one they may) is never used.
    Error error;
    if (!make_private_dirs(dir_, error) ||
        !own_directory(dir_.substr(0, std::max<std::size_t>(dir_.find_last_of('/'), 1)), error) ||
        !own_directory(dir_, error))
      return error;
    int locked = -1;
    if (!place_first(text, locked, error)) return error;
    fd_ = locked;
    on_disk_ = true;
    return {};
  }
  int locked = -1;
  // Locked, the new file takes the lock before it takes the name.
  const outcome::Expected<void> written =
      write_atomically(path_, text, fd_, false, lock_problem_ ? nullptr : &locked);
  if (locked >= 0) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = locked;
  }
  if (!written) return Error{ErrorCode::io, written.error().text};
  return {};
}

bool SessionFile::place_first(const std::string& text, int& locked, Error& error) {
  // A temporary file of the name tidying knows (.NAME.PID.N.tmp), private
  // whatever the umask, locked before it is written and so before the
  // session's name leads to it: a pruning run beside this one never finds
  // the new session unlocked.
  static unsigned counter = 0;
  std::string temp;
  Fd out;
  for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
    temp = dir_ + "/." + path_.substr(dir_.size() + 1) + "." + std::to_string(::getpid()) + "." +
           std::to_string(counter++) + ".tmp";
    out.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out.fd < 0 && errno != EEXIST) {
      error = {ErrorCode::io, reason(errno)};
      return false;
    }
  }
  if (out.fd < 0) {
    error = {ErrorCode::io, "no temporary file could be made"};
    return false;
  }
  auto fail = [&](int err) {
    ::unlink(temp.c_str());
    error = {ErrorCode::io, reason(err)};
    return false;
  };
  if (::flock(out.fd, LOCK_EX | LOCK_NB) != 0)
    lock_problem_ = {ErrorCode::lock_unsupported,
                     "sessions cannot be locked (" + reason(errno) + ")"};
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(out.fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(out.fd) != 0) return fail(errno);
  // link() never replaces a file: a name taken meanwhile (a process id
  // used again) moves on a millisecond.
  for (int k = 0; ::link(temp.c_str(), path_.c_str()) != 0; ++k) {
    if (errno != EEXIST || pid_ == 0 || k == 1000) return fail(errno);
    path_ = dir_ + "/" + session_name(++started_ms_, pid_);
  }
  ::unlink(temp.c_str());
  if (Fd d(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); d.fd >= 0) ::fsync(d.fd);
  locked = out.release();
  return true;
}

outcome::Expected<void> SessionFile::remove() {
  if (!on_disk_) return {};
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
    const std::string why = reason(errno);
    return Error::at(ErrorCode::io, path_, ": " + why, why);
  }
  on_disk_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return {};
}

}  // namespace store
