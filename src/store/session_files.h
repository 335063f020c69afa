// Sessions: the work of a run that has no FILE (or of a save to FILE that
// could not be made) kept in a file of its own under
// $XDG_STATE_HOME/vespad/sessions/, named by the run's start time (UTC) and
// process id: 20261230T095514.123Z-4242.toml. A session is the network file's
// text; one that holds a save still owed to a FILE starts with the line
//   # vespad session: owed save of "/home/engineer/net.toml"
// (the path absolute, bytes outside printable ASCII as \xHH). The run that
// writes a session holds its lock (flock) for as long as it runs, so no
// other run writes it, and the list can say it is in use; it is locked
// before its name leads to it. Session files are private (0600), in a
// folder no one else may write; another user's file there is never listed,
// resumed or pruned. No terminal here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "store/error.h"

namespace store {

// How many sessions are kept at start: the newest, and every one that owes
// a save to a FILE.
inline constexpr int kSessionsKept = 30;

// $XDG_STATE_HOME/vespad (by default ~/.local/state/vespad): where the
// single session.toml of earlier versions lies; the error when there is no
// home.
outcome::Expected<std::string> state_dir();
// `state`/sessions. Nothing is made here: the first session made makes it
// (0700, its parents too). The directory, or the error where it, or
// `state`, is there but not a directory of this user's that no one else may
// write (judged by the directory a symbolic link leads to, as opened), or
// cannot be written, or is not there and cannot be made (the folder above
// it that is there closed to this user, or read-only).
// `readable` (when given) is set where the only fault is that it cannot be
// written: the sessions in it may still be listed and read.
outcome::Expected<std::string> sessions_dir(const std::string& state, bool* readable = nullptr);

// A place for sessions: the folder of the legacy session.toml (`state`)
// and the sessions' folder in it; `why_not` says why it cannot be used
// (empty: usable, as sessions_dir judges it).
struct SessionPlace {
  std::string state, dir, why_not;
  // Set with why_not when the folder only cannot be written (closed, or
  // read-only): its sessions are listed, and may be resumed.
  bool readable = false;
};
// Where sessions are kept, in order: $XDG_STATE_HOME/vespad/sessions (when
// XDG_STATE_HOME is an absolute path), ~/.local/state/vespad/sessions, and,
// should neither be usable, ~/.vespad/sessions, a private folder in the
// home. A place after a usable one is listed only when its folder is there
// (an earlier run needed it). A run keeps its work in the first usable
// place; --sessions and --resume look in every usable one. The error when
// there is no home.
outcome::Expected<std::vector<SessionPlace>> session_places();

// The file name of a session started at `unix_ms` (milliseconds since the
// epoch, UTC) by process `pid`, and back. parse_session_name refuses any
// other name.
std::string session_name(std::int64_t unix_ms, long pid);
bool parse_session_name(std::string_view name, std::int64_t& unix_ms, long& pid);

// A session's text: format_network's, after the owed-save line when
// `owed_file` is not empty, and then, when `owed_stamp` is not empty, the
// line that says FILE as the run last read or wrote it
// (Document::last_known), so that a resume never writes over a FILE another
// program changed since.
std::string session_text(const vespad::Model& model, const std::string& owed_file,
                         const std::string& owed_stamp = {});
// Reads a session's text; `name` is used in the message, "NAME:LINE:COLUMN:
// what is wrong". The owed file is read even when the network is bad; its
// stamp into `owed_stamp` when given (empty for a session written before
// sessions kept one).
bool parse_session(std::string_view text, const std::string& name, vespad::Model& model,
                   std::string& owed_file, std::string& error, std::string* owed_stamp = nullptr);

// The time now, in milliseconds since the epoch.
std::int64_t clock_ms();

// `path` made absolute against the working directory (the owed save is
// tried again from wherever the session is resumed).
std::string absolute_path(const std::string& path);

// One line of the sessions' list.
struct SessionInfo {
  std::string path, name;
  std::int64_t started_ms = 0;
  bool valid = false;
  std::string why_invalid;  // "NAME:LINE:COLUMN: what" when not valid
  std::string label;        // UTF-8
  int load_points = 0, elements = 0;
  std::string owed_file;  // empty: none
  bool in_use = false;
  std::string holder;  // "process 1234 (vespad)" when in use
};

// The sessions in `dir`, newest first (by start time, one ahead of the
// clock taken as now; a later process id first within one millisecond).
// Files of other names are not sessions, nor are files of another user's.
std::vector<SessionInfo> list_sessions(const std::string& dir);
// The same over several folders, one list, newest first.
std::vector<SessionInfo> list_sessions(const std::vector<std::string>& dirs);
// The list as --sessions prints it, one line each, numbered from 1, the
// session's path last:
//   1  2026-12-30 09:55:14 UTC  Tower 2  2 load points, 1 element  owed save of /x/net.toml  in use
//   by process 4242 (vespad)  /home/u/.local/state/vespad/sessions/20261230T095514.123Z-4242.toml
// Control characters in a label or a name are shown escaped.
std::string session_list_text(const std::vector<SessionInfo>& sessions);

// At start: the session.toml of earlier versions (in `state`) is moved into
// the list, named by its modification time (unless a running vespad still
// keeps it); the temporary files of saves whose process is gone (killed in
// the middle of one) are removed; and the list is pruned to the newest
// `keep` of this user's (another user's file takes no place): a session
// that owes a save to a FILE, or one in use, stays.
// A session named after `now_ms` (0: the clock's now), by a clock that was
// once ahead, is named again by the time now, so that it cannot outrank
// the present for ever; one a run holds stays, and is taken as now in the
// order. Where the file system cannot lock, a session whose process (by its
// name) still runs counts as held. Another user's file is never touched.
void tidy_sessions(const std::string& state, const std::string& dir, int keep = kSessionsKept,
                   std::int64_t now_ms = 0);

// One session file, as the run that writes it sees it.
class SessionFile {
 public:
  // This run's own session: `dir`/session_name(started_ms, pid), not on
  // disk until the first save. `owed_file` (absolute) when it keeps a save
  // owed to that FILE.
  static std::unique_ptr<SessionFile> own(const std::string& dir, std::int64_t started_ms, long pid,
                                          const std::string& owed_file,
                                          const std::string& owed_stamp = {});
  // Takes the session at `path` over: locked, read and parsed into `model`.
  // Or the error: lock_held ("in use by process 1234 (vespad)"), not_found or
  // invalid ("NAME:LINE:COLUMN: what"). Where the file system cannot lock,
  // the session is read all the same and lock_problem() says so: the run
  // must then keep its work in a session of its own.
  static outcome::Expected<std::unique_ptr<SessionFile>> resume(const std::string& path,
                                                                vespad::Model& model);

  ~SessionFile();
  SessionFile(const SessionFile&) = delete;
  SessionFile& operator=(const SessionFile&) = delete;

  // Writes `model` atomically (the first save of an own session makes the
  // file, 0600 and locked before it is seen, and the directory when
  // missing, never over another file). Done, or why not (lock_held when
  // another run took the name first).
  outcome::Expected<void> save(const vespad::Model& model);
  // The session has done its job (its owed save is written): removed.
  outcome::Expected<void> remove();

  const std::string& path() const { return path_; }
  const std::string& dir() const { return dir_; }
  const std::string& owed_file() const { return owed_file_; }
  void set_owed_file(std::string file) {
    owed_file_ = std::move(file);
    owed_stamp_.clear();
  }
  // FILE as the run that owes it last read or wrote it; empty when not known.
  const std::string& owed_stamp() const { return owed_stamp_; }
  void set_owed_stamp(std::string stamp) { owed_stamp_ = std::move(stamp); }
  bool on_disk() const { return on_disk_; }
  // Set when the file system refused the lock: nothing stops another run
  // from taking this session.
  const Error& lock_problem() const { return lock_problem_; }

 private:
  SessionFile(std::string dir, std::string path) : dir_(std::move(dir)), path_(std::move(path)) {}
  // The first save: the file made, locked before its name leads to it.
  bool place_first(const std::string& text, int& locked, Error& error);

  std::string dir_, path_, owed_file_, owed_stamp_;
  std::int64_t started_ms_ = 0;  // an own session's name, taken again on a clash
  long pid_ = 0;
  int fd_ = -1;  // the locked file (or, unlocked, just open)
  bool on_disk_ = false;
  Error lock_problem_;
};

}  // namespace store
