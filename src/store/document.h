// Network files on disk: the open document with its lock, and the atomic
// and durable write. No terminal here.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "model/model.h"
#include "store/error.h"

namespace store {

// Network files are small; anything larger is refused unread.
inline constexpr std::size_t kMaxFileBytes = 1 << 20;

// Replaces the file at `path` with `data` so that, whatever instant the
// program dies at, the path holds the complete old or the complete new
// contents: a temporary file `.NAME.PID.N.tmp` in the same directory
// (created 0600 with O_EXCL and O_NOFOLLOW, so no other user can open it and
// nothing planted there is written through), written, given its mode,
// fsync'd, renamed over the path, and the directory fsync'd.
// The new file takes the mode and group of `mode_of_fd` when that is an
// open file (the file being replaced; its owner too when root writes), else
// 0666 less the umask, only as it takes the file's place; where the group
// cannot be the file's, its group bits are left out. With
// `must_not_exist`, an existing path is left alone and the write fails.
// With `locked_fd`, the new file is locked (flock, exclusive) before the
// rename and its descriptor handed back, so no instant passes with the path
// unlocked. Done, or the error in the system's words ("No space left on
// device"), of its kind: exists where `must_not_exist` found the path
// taken, lock_unsupported where the file system cannot lock, io for any
// other failure; the path is then as it was and no temporary file is left
// behind.
outcome::Expected<void> write_atomically(const std::string& path, std::string_view data,
                                         int mode_of_fd, bool must_not_exist, int* locked_fd);

// Writes `data` to the file at `path`, the output a batch command was
// given (--output): atomically, as write_atomically does, under the lock a
// run of vespad takes on a file it has open (a file open in a vespad is
// refused, naming the process), never through a symbolic link, and never
// over what is not a regular file or over a file the user has no write bit
// on. A file replaced keeps its mode (and, written by root, its owner and
// group); a new one takes 0666 less the umask. With `input` set (and not
// "-"), a path that names that same file (by device and inode, whatever
// the spelling) is refused: the command's output never replaces its input.
// False with "PATH: why" in `error`; the path is then as it was.
bool write_output(const std::string& path, std::string_view data, const std::string& input,
                  std::string& error);

// Reads a whole file ("-" is standard input) of at most kMaxFileBytes for
// printing. False with "NAME: reason" in `error`, also for a file that a
// rewrite in place cut short may have torn (its backup named, and left).
bool read_network_text(const std::string& path, std::string& text, std::string& error);

// Whether `stamp` is one that Document::last_known() makes.
bool valid_file_stamp(std::string_view stamp);

// Reads `fd` to its end, at most kMaxFileBytes. False with errno set (EFBIG
// for a file too large).
bool read_all(int fd, std::string& text);

// Who holds the lock on the open file `fd`: "process 1234 (vespad)", or
// "another program" when the system does not say.
std::string lock_holder(int fd);

// Why a save was refused, as opposed to failed: the file is not to be
// written by this run at all, and its work must be kept elsewhere.
enum class Refusal {
  none,
  changed,    // another program replaced, edited or created the file since
              // this run last read or wrote it
  read_only,  // the user has no write bit on the file (judged by its mode
              // and owner, so root too)
};

// A network file open for a run: read once, locked against a second vespad
// for as long as it is open, and written back whole by save().
//
// Before each save the file at the path is compared with what this run last
// read or wrote (device, inode, size, modification time); a file changed by
// another program is never overwritten. A file the user may write but does
// not own, or one with other hard links, keeps its inode (owner, group,
// links): it is rewritten in place after a whole copy of it is put in
// `.NAME.vespad-backup` beside it (with the file's owner, group and mode, so
// its owner may read it), which goes once the file is synced. A
// file without the user's write bit is opened for reading only.
class Document {
 public:
  // Opens and locks `path`, reads it and parses it into `model`. A path that
  // does not exist yet gives an empty network (the file is created at the
  // first save; one that appears meanwhile is never overwritten). Null with a
  // one-line error, "NAME:LINE:COLUMN: what is wrong" for a bad file or
  // "NAME is open in another vespad (process 1234 (vespad))", and the file
  // untouched. Temporary files `.NAME.PID.N.tmp` left by a process that is
  // gone are removed. A backup left by a rewrite in place that was cut short
  // is removed when the file is whole (the old or the new version); else the
  // open is refused, naming the backup that holds the whole earlier version.
  // A read-only file opens (read_only(); a shared lock, so several may read
  // it) and every save of it is refused.
  // With `measured_loads` (a sweep given on the command line), load points
  // may leave out R and X, as parse_network says.
  static std::unique_ptr<Document> open(const std::string& path, vespad::Model& model,
                                        std::string& error, bool measured_loads = false);
  // Where the file system cannot lock (ENOLCK, EOPNOTSUPP), open() reads
  // the file all the same and says so here: nothing then stops a second
  // vespad, so the run keeps its work elsewhere.
  const Error& lock_problem() const { return lock_problem_; }

  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Writes `model` to the file atomically. Done, or why not: refused (see
  // refusal(): read-only, or changed by another program), which stays so
  // for the rest of the run, or io, after which nothing is lost and the
  // next save tries again.
  outcome::Expected<void> save(const vespad::Model& model);

  // The file's contents as this run last read or wrote them, as a stamp of
  // one line ("SIZE CHECKSUM", or "absent" before the file exists), for a
  // session that keeps a save owed to it. It says nothing of where the file
  // lives (device, inode), which may change across a remount.
  std::string last_known() const;
  // Takes `stamp` (last_known() of an earlier run that owed the file a save)
  // as what the file should hold: a file whose contents have changed since,
  // or one that appeared where there was none, is refused at the first save
  // as changed, unless it holds `work` already (that run's save got there).
  // A file removed since is made anew. While refused, last_known() says
  // `stamp` still.
  void expect(std::string_view stamp, const vespad::Model& work);

  const std::string& path() const { return path_; }
  bool exists() const { return fd_ >= 0; }
  bool read_only() const { return read_only_; }
  // Why the last save was refused; none after a save that worked or merely
  // failed (no space, a directory gone), which the next save retries.
  Refusal refusal() const { return refusal_; }

 private:
  explicit Document(std::string path) : path_(std::move(path)) {}
  bool write_model(const vespad::Model& model, std::string& error);
  bool refuse(Refusal why, std::string& error);
  bool save_in_place(std::string_view data, std::string& error);
  void remember(int fd, std::string_view contents);

  std::string path_;
  int fd_ = -1;  // the locked file; -1 until the file exists
  Error lock_problem_;
  bool read_only_ = false;
  Refusal refusal_ = Refusal::none;
  std::string refusal_text_;
  // The file as this run last read or wrote it; unset before the first read
  // or write (a new file).
  bool known_set_ = false;
  dev_t known_dev_ = 0;
  ino_t known_ino_ = 0;
  off_t known_size_ = 0;
  long long known_mtime_ns_ = 0;
  // last_known() of the contents read or written; empty before any.
  std::string contents_stamp_;
  // The stamp of expect() that the file no longer matches: every save is
  // refused, and last_known() says it.
  std::string expected_;
};

}  // namespace store
