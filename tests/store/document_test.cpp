// Network files on disk: the lock, the kept mode, refusals that leave the
// file alone, failed saves, a file system without locks, and atomicity
// under kill -9.
#include "store/document.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "store/network_file.h"
#include "support/files.h"
#include "support/flock_switch.h"

namespace {

// Whether a save was done; else its words in `error`.
bool saved(const outcome::Expected<void>& result, std::string& error) {
  if (result) return true;
  error = result.error().text;
  return false;
}

namespace fs = std::filesystem;

using test::read_bytes;
using test::write_bytes;

vespad::Model network(double r) {
  vespad::Model s;
  s.loads[0] = {1, r, 10};
  s.z0 = 50;
  s.label = "test";
  return s;
}

// Opens `file` in a child process, limits the files it may write to `limit`
// bytes and saves `model`, which SIGXFSZ is to stop halfway; `first` runs in
// the child before (false: the child stops there). The child's wait status.
int save_stopped_by_size_limit(const std::string& file, const vespad::Model& model, rlim_t limit,
                               const std::function<bool()>& first = nullptr) {
  pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "no child: " << std::strerror(errno);
    return 0;
  }
  if (child == 0) {
    if (first && !first()) ::_exit(2);
    ::signal(SIGXFSZ, SIG_DFL);
    vespad::Model opened;
    std::string error;
    auto doc = store::Document::open(file, opened, error);
    struct rlimit lim = {limit, limit};
    if (!doc || ::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(3);
    saved(doc->save(model), error);
    ::_exit(4);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vespad-store-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return dir + "/" + name; }

  std::string dir;
};

TEST_F(DocumentTest, NewFileIsCreatedAtTheFirstSaveWithTheUmasksMode) {
  std::string file = path("new.toml");
  vespad::Model model = network(7);
  std::string error;
  auto doc = store::Document::open(file, model, error);
  ASSERT_TRUE(doc) << error;
  EXPECT_EQ(model, vespad::Model{}) << "a file not there yet is an empty network";
  EXPECT_FALSE(fs::exists(file));
  mode_t old = ::umask(027);
  const bool written = saved(doc->save(network(50)), error);
  ::umask(old);
  ASSERT_TRUE(written) << error;
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(read_bytes(file), store::format_network(network(50)));
  // Only the file itself is left in the directory: no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

TEST_F(DocumentTest, SaveKeepsTheModeAndTheLock) {
  std::string file = path("net.toml");
  write_bytes(file, store::format_network(network(50)));
  ::chmod(file.c_str(), 0604);
  vespad::Model model;
  std::string error;
  auto doc = store::Document::open(file, model, error);
  ASSERT_TRUE(doc) << error;
  EXPECT_EQ(model, network(50));
  ASSERT_TRUE(saved(doc->save(network(60)), error)) << error;
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  // The rename put a new file at the path; it is locked as the old one was.
  vespad::Model other;
  EXPECT_FALSE(store::Document::open(file, other, error));
  EXPECT_NE(error.find(file + " is open in another vespad: process " + std::to_string(::getpid())),
            std::string::npos)
      << error;
  doc.reset();
  EXPECT_TRUE(store::Document::open(file, other, error)) << error;
  EXPECT_EQ(other, network(60));
}

TEST_F(DocumentTest, BadFileIsRefusedAndLeftAlone) {
  std::string file = path("bad.toml");
  const std::string bytes = "format = 1\n[[load]]\npoint = 1\nfreq_mhz = 600\nr = 1\nx = 0\n";
  write_bytes(file, bytes);
  vespad::Model model = network(5);
  std::string error;
  EXPECT_FALSE(store::Document::open(file, model, error));
  EXPECT_EQ(error.substr(0, file.size() + 6), file + ":4:12:") << error;
  EXPECT_EQ(model, network(5));
  EXPECT_EQ(read_bytes(file), bytes);
}

TEST_F(DocumentTest, LinksAndOddFilesAreRefused) {
  std::string target = path("real.toml");
  write_bytes(target, store::format_network(network(50)));
  std::string link = path("link.toml");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  vespad::Model model;
  std::string error;
  EXPECT_FALSE(store::Document::open(link, model, error));
  EXPECT_EQ(error, link + ": is a symbolic link; open the file it names");
  std::string fifo = path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(store::Document::open(fifo, model, error)) << "must not hang either";
  EXPECT_EQ(error, fifo + ": not a regular file");
  EXPECT_FALSE(store::Document::open(dir, model, error));
}

TEST_F(DocumentTest, FailedSaveLosesNothingAndTheNextOneWorks) {
  // Root ignores permissions, so the directory is taken away instead.
  std::string sub = path("sub");
  fs::create_directory(sub);
  std::string file = sub + "/net.toml";
  vespad::Model model;
  std::string error;
  auto doc = store::Document::open(file, model, error);
  ASSERT_TRUE(doc);
  fs::remove(sub);
  const outcome::Expected<void> failed = doc->save(network(50));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, store::ErrorCode::io) << "tried again at the next save";
  EXPECT_EQ(failed.error().text, "No such file or directory");
  fs::create_directory(sub);
  ASSERT_TRUE(saved(doc->save(network(50)), error)) << error;
  EXPECT_EQ(read_bytes(file), store::format_network(network(50)));
}

TEST_F(DocumentTest, FileThatAppearsMeanwhileIsNotOverwritten) {
  std::string file = path("net.toml");
  vespad::Model model;
  std::string error;
  auto doc = store::Document::open(file, model, error);
  ASSERT_TRUE(doc);
  write_bytes(file, "someone else's\n");
  const outcome::Expected<void> refused = doc->save(network(50));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, store::ErrorCode::refused);
  EXPECT_EQ(doc->refusal(), store::Refusal::changed);
  EXPECT_EQ(refused.error().text, "a file of that name appeared meanwhile; it is not overwritten");
  EXPECT_EQ(read_bytes(file), "someone else's\n");
}

// An atomic write that fails says of what kind, for the caller to decide
// by: the name taken where none may be, a file system that cannot lock, or
// another failure; the path is then as it was.
TEST_F(DocumentTest, AnAtomicWriteThatFailsSaysOfWhatKind) {
  const std::string taken = path("taken.toml");
  write_bytes(taken, "old");
  struct Case {
    const char* name;
    std::string path;
    bool must_not_exist, lock, no_locks;
    store::ErrorCode code;
    std::string text;
  } cases[] = {
      {"the name taken", taken, true, false, false, store::ErrorCode::exists, "File exists"},
      {"no lock to be had", taken, false, true, true, store::ErrorCode::lock_unsupported,
       "No locks available"},
      {"no such folder", path("gone/net.toml"), false, false, false, store::ErrorCode::io,
       "No such file or directory"},
      {"not a file name", path("") + "/", false, false, false, store::ErrorCode::invalid,
       "not a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int locked = -1;
    std::optional<test::FlockFails> no_locks;
    if (c.no_locks) no_locks.emplace();
    const outcome::Expected<void> written =
        store::write_atomically(c.path, "new", -1, c.must_not_exist, c.lock ? &locked : nullptr);
    no_locks.reset();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, c.code);
    EXPECT_EQ(written.error().text, c.text);
    EXPECT_EQ(locked, -1);
    EXPECT_EQ(read_bytes(taken), "old");
  }
  int locked = -1;
  EXPECT_TRUE(store::write_atomically(taken, "new", -1, false, &locked));
  EXPECT_GE(locked, 0) << "locked before it took the name";
  if (locked >= 0) ::close(locked);
  EXPECT_EQ(read_bytes(taken), "new");
}

// Where flock is refused (ENOLCK on a network file system), the file is
// read all the same and the document says it is not locked; its saves then
// need no lock either.
TEST_F(DocumentTest, FileSystemWithoutLocksIsReadAndSaysSo) {
  std::string file = path("net.toml");
  write_bytes(file, store::format_network(network(50)));
  vespad::Model model;
  std::string error;
  {
    test::FlockFails no_locks;
    auto doc = store::Document::open(file, model, error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(model, network(50));
    EXPECT_EQ(doc->lock_problem().code, store::ErrorCode::lock_unsupported);
    EXPECT_EQ(doc->lock_problem().text, file + " cannot be locked (No locks available)");
    EXPECT_TRUE(saved(doc->save(network(60)), error)) << error;
  }
  EXPECT_EQ(read_bytes(file), store::format_network(network(60)));
  auto locked = store::Document::open(file, model, error);
  ASSERT_TRUE(locked) << error;
  EXPECT_FALSE(locked->lock_problem());
}

// Another program changes the file while the run holds it: renamed over,
// edited in place (longer, or the same length with only the time changed),
// or created where there was none. The save is refused, the file keeps
// their version, and the refusal stands for the rest of the run.
TEST_F(DocumentTest, FileChangedByAnotherProgramIsNeverOverwritten) {
  const std::string theirs = store::format_network(network(99));
  struct Case {
    const char* name;
    bool exists_at_open;
    void (*change)(const std::string& file, const std::string& theirs);
  };
  const Case cases[] = {
      {"renamed over", true,
       [](const std::string& file, const std::string& text) {
         write_bytes(file + ".new", text);
         fs::rename(file + ".new", file);
       }},
      {"edited in place", true,
       [](const std::string& file, const std::string& text) {
         std::ofstream(file, std::ios::binary | std::ios::app) << "# " << text.size() << "\n";
       }},
      {"same size, a later time", true,
       [](const std::string& file, const std::string&) {
         std::string same = read_bytes(file);
         same[same.size() - 2] = same[same.size() - 2] == '0' ? '1' : '0';
         std::fstream(file, std::ios::binary | std::ios::in | std::ios::out) << same;
         struct timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
         ::utimensat(AT_FDCWD, file.c_str(), times, 0);
       }},
      {"made where there was none", false,
       [](const std::string& file, const std::string& text) { write_bytes(file, text); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = path("net.toml");
    fs::remove(file);
    if (c.exists_at_open) write_bytes(file, store::format_network(network(50)));
    vespad::Model model;
    std::string error;
    auto doc = store::Document::open(file, model, error);
    ASSERT_TRUE(doc) << error;
    // A save of its own first: what this run wrote is what it compares with.
    if (c.exists_at_open) {
      ASSERT_TRUE(saved(doc->save(network(60)), error)) << error;
    }
    EXPECT_EQ(doc->refusal(), store::Refusal::none);
    c.change(file, theirs);
    std::string before = read_bytes(file);
    EXPECT_FALSE(saved(doc->save(network(70)), error));
    EXPECT_EQ(doc->refusal(), store::Refusal::changed);
    EXPECT_EQ(error, c.exists_at_open
                         ? "it was changed by another program; it is not overwritten"
                         : "a file of that name appeared meanwhile; it is not overwritten");
    EXPECT_EQ(read_bytes(file), before);
    EXPECT_FALSE(saved(doc->save(network(70)), error)) << "refused for the rest of the run";
    EXPECT_EQ(read_bytes(file), before);
  }
}

// A later run (a resume) that owes the file a save expects it as the earlier
// run last knew it: the stamp that run kept in its session.
TEST_F(DocumentTest, ALaterRunExpectingTheFileAsItWasNeverWritesOverAChange) {
  struct Case {
    const char* name;
    bool existed;  // when the earlier run last knew it
    void (*change)(const std::string& file);
    bool saved;
  };
  const Case cases[] = {
      {"unchanged", true, [](const std::string&) {}, true},
      {"replaced by another program", true,
       [](const std::string& file) { write_bytes(file, store::format_network(network(99))); },
       false},
      {"edited in place", true,
       [](const std::string& file) { std::ofstream(file, std::ios::app) << "# theirs\n"; }, false},
      {"removed: made anew", true, [](const std::string& file) { fs::remove(file); }, true},
      {"copied back as it was (another inode, a later time)", true,
       [](const std::string& file) {
         const std::string same = read_bytes(file);
         fs::remove(file);
         write_bytes(file, same);
         struct timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
         ::utimensat(AT_FDCWD, file.c_str(), times, 0);
       },
       true},
      {"holding the work already (the earlier run's save got there)", true,
       [](const std::string& file) { write_bytes(file, store::format_network(network(70))); },
       true},
      {"still none", false, [](const std::string&) {}, true},
      {"made where there was none", false,
       [](const std::string& file) { write_bytes(file, store::format_network(network(99))); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("net.toml");
    fs::remove(file);
    std::string stamp, error;
    vespad::Model model;
    {
      if (c.existed) write_bytes(file, store::format_network(network(50)));
      auto earlier = store::Document::open(file, model, error);
      ASSERT_TRUE(earlier) << error;
      if (c.existed) {
        ASSERT_TRUE(saved(earlier->save(network(60)), error)) << error;
      }
      stamp = earlier->last_known();
      EXPECT_TRUE(store::valid_file_stamp(stamp)) << stamp;
    }
    EXPECT_EQ(stamp == "absent", !c.existed);
    c.change(file);
    const bool there = fs::exists(file);
    const std::string before = there ? read_bytes(file) : "";
    auto later = store::Document::open(file, model, error);
    ASSERT_TRUE(later) << error;
    later->expect(stamp, network(70));
    EXPECT_EQ(saved(later->save(network(70)), error), c.saved) << error;
    if (c.saved) {
      EXPECT_EQ(read_bytes(file), store::format_network(network(70)));
    } else {
      EXPECT_EQ(later->refusal(), store::Refusal::changed);
      EXPECT_EQ(read_bytes(file), before);
      // A session saved now owes FILE as the earlier run knew it, so a later
      // resume refuses it again.
      EXPECT_EQ(later->last_known(), stamp);
    }
  }
}

TEST(FileStamp, OnlyWhatLastKnownMakesIsAStamp) {
  for (const char* good : {"absent", "0 cbf29ce484222325", "310 0123456789abcdef"})
    EXPECT_TRUE(store::valid_file_stamp(good)) << good;
  for (const char* bad :
       {"", "absent ", "310", "310 0123456789abcde", "310 0123456789abcdef0",
        "310 0123456789ABCDEF", "-1 0123456789abcdef", "0310 0123456789abcdef",
        "310  123456789abcdef", "310 0123456789abcdef\n", "99999999 0123456789abcdef"})
    EXPECT_FALSE(store::valid_file_stamp(bad)) << bad;
}

TEST_F(DocumentTest, FileRemovedMeanwhileIsMadeAnew) {
  std::string file = path("net.toml");
  write_bytes(file, store::format_network(network(50)));
  vespad::Model model;
  std::string error;
  auto doc = store::Document::open(file, model, error);
  ASSERT_TRUE(doc) << error;
  fs::remove(file);
  ASSERT_TRUE(saved(doc->save(network(60)), error)) << error;
  EXPECT_EQ(read_bytes(file), store::format_network(network(60)));
  ASSERT_TRUE(saved(doc->save(network(70)), error)) << error << ": the new file is this run's";
}

// The user's write bit decides, read from the mode and the owner as the
// kernel would for an ordinary user: root too finds a 0444 file read-only.
TEST_F(DocumentTest, ReadOnlyFileOpensForReadingAndIsNeverReplaced) {
  std::string file = path("net.toml");
  const std::string text = store::format_network(network(50));
  write_bytes(file, text);
  ::chmod(file.c_str(), 0444);
  struct stat before;
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  vespad::Model model;
  std::string error;
  auto doc = store::Document::open(file, model, error);
  ASSERT_TRUE(doc) << error;
  EXPECT_EQ(model, network(50));
  EXPECT_TRUE(doc->read_only());
  EXPECT_FALSE(saved(doc->save(network(60)), error));
  EXPECT_EQ(doc->refusal(), store::Refusal::read_only);
  EXPECT_EQ(error, "it is read-only (mode 0444); it is not replaced");
  struct stat after;
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(read_bytes(file), text);
  // Only read, it may be read by another at the same time.
  vespad::Model other;
  EXPECT_TRUE(store::Document::open(file, other, error)) << error;

  // Made read-only during the run: refused at the next save.
  std::string second = path("second.toml");
  write_bytes(second, text);
  auto doc2 = store::Document::open(second, model, error);
  ASSERT_TRUE(doc2) << error;
  EXPECT_FALSE(doc2->read_only());
  ::chmod(second.c_str(), 0400);
  EXPECT_FALSE(saved(doc2->save(network(60)), error));
  EXPECT_EQ(doc2->refusal(), store::Refusal::read_only);
  EXPECT_EQ(read_bytes(second), text);
}

TEST_F(DocumentTest, WriteBitIsTheOwnersGroupsOrOthersAsTheFileSays) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of another owner need root to make";
  struct Case {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    bool read_only;
  };
  const uid_t me = ::geteuid(), other = 65534;
  const gid_t my_group = ::getegid(), other_group = 65534;
  const Case cases[] = {
      {me, other_group, 0466, true},     // the owner's bits apply, not the others'
      {me, other_group, 0644, false},    //
      {other, my_group, 0646, true},     // a member of the group: the group's bits
      {other, my_group, 0464, false},    //
      {other, other_group, 0664, true},  // the rest: the others' bits
      {other, other_group, 0442, false},
  };
  for (const Case& c : cases) {
    char name[64];
    std::snprintf(name, sizeof name, "%u:%u %04o", c.uid, c.gid, static_cast<unsigned>(c.mode));
    SCOPED_TRACE(name);
    std::string file = path("net.toml");
    fs::remove(file);
    write_bytes(file, store::format_network(network(50)));
    ASSERT_EQ(::chown(file.c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    vespad::Model model;
    std::string error;
    auto doc = store::Document::open(file, model, error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->read_only(), c.read_only);
  }
}

// A file with other names, or of another owner, is rewritten in place: its
// inode, owner, group, mode and other names stay, and they see the new
// network. Nothing is left beside it.
TEST_F(DocumentTest, LinkedOrForeignFileIsRewrittenInPlace) {
  struct Case {
    const char* name;
    bool linked;
    bool foreign;
  };
  const Case cases[] = {{"another hard link", true, false},
                        {"another owner's group-writable file", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.foreign && ::geteuid() != 0) continue;  // needs root to make
    fs::remove_all(dir);
    fs::create_directory(dir);
    std::string file = path("net.toml"), other_name = path("other.toml");
    write_bytes(file, store::format_network(network(50)));
    ::chmod(file.c_str(), 0664);
    if (c.linked) {
      ASSERT_EQ(::link(file.c_str(), other_name.c_str()), 0);
    }
    if (c.foreign) {
      ASSERT_EQ(::chown(file.c_str(), 65534, ::getegid()), 0);
    }
    struct stat before;
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    vespad::Model model;
    std::string error;
    auto doc = store::Document::open(file, model, error);
    ASSERT_TRUE(doc) << error;
    ASSERT_TRUE(saved(doc->save(network(60)), error)) << error;
    ASSERT_TRUE(saved(doc->save(network(70)), error))
        << error << ": its own write is what it knows";
    struct stat after;
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(read_bytes(file), store::format_network(network(70)));
    if (c.linked) {
      EXPECT_EQ(read_bytes(other_name), store::format_network(network(70)));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}),
              c.linked ? 2 : 1)
        << "no backup or temporary file left";
    // Changed under the run, it is refused as any file is.
    write_bytes(other_name, "edited through the other name\n");
    if (c.linked) {
      EXPECT_FALSE(saved(doc->save(network(80)), error));
      EXPECT_EQ(doc->refusal(), store::Refusal::changed);
    }
  }
}

TEST_F(DocumentTest, TemporaryFilesOfGoneProcessesAreRemovedAtTheNextOpen) {
  // A process that is gone: a child, ended and reaped.
  pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string g = std::to_string(gone), me = std::to_string(::getpid());
  for (bool file_exists : {true, false}) {
    SCOPED_TRACE(file_exists ? "the file there" : "no file yet");
    fs::remove_all(dir);
    fs::create_directory(dir);
    std::string file = path("net.toml");
    if (file_exists) write_bytes(file, store::format_network(network(50)));
    const std::vector<std::string> removed = {".net.toml." + g + ".0.tmp",
                                              ".net.toml." + g + ".17.tmp"};
    const std::vector<std::string> kept = {
        ".net.toml." + me + ".3.tmp",   // this process: its own
        ".net.toml.1.0.tmp",            // a process that lives
        ".other.toml." + g + ".0.tmp",  // another file's
        ".net.toml.x" + g + ".0.tmp",   // not of the pattern
        ".net.toml." + g + ".tmp",      //
        "net.toml." + g + ".0.tmp",     //
    };
    for (const auto& name : removed) write_bytes(path(name), "left by a kill\n");
    for (const auto& name : kept) write_bytes(path(name), "not ours to remove\n");
    // A kill between link and unlink leaves a second name of the file.
    if (file_exists) {
      ASSERT_EQ(::link(file.c_str(), path(".net.toml." + g + ".9.tmp").c_str()), 0);
    }
    vespad::Model model;
    std::string error;
    auto doc = store::Document::open(file, model, error);
    ASSERT_TRUE(doc) << error;
    for (const auto& name : removed) EXPECT_FALSE(fs::exists(path(name))) << name;
    EXPECT_FALSE(fs::exists(path(".net.toml." + g + ".9.tmp")));
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(path(name))) << name;
    if (file_exists) {
      EXPECT_EQ(read_bytes(file), store::format_network(network(50)));
    }
  }
}

// A rewrite in place of a hard-linked file is killed at random instants:
// the file or its backup is always whole, and the next open tells which:
// it opens a whole file (and the backup goes) or refuses, naming the
// backup, which holds the version before.
TEST_F(DocumentTest, KillNineDuringARewriteInPlaceLeavesTheFileOrItsBackupWhole) {
  std::string file = path("net.toml");
  std::string backup = path(".net.toml.vespad-backup");
  vespad::Model small = network(50);
  vespad::Model big = network(75);
  big.label = std::string(72, 'x');
  big.elem_count = 6;
  for (auto& e : big.elements) e = {vespad::ser, 123.456789, 1.25};
  const vespad::Model versions[2] = {small, big};
  const std::string texts[2] = {store::format_network(small), store::format_network(big)};
  write_bytes(file, texts[0]);
  ASSERT_EQ(::link(file.c_str(), path("other-name.toml").c_str()), 0);

  std::mt19937 random(54321);
  std::uniform_int_distribution<int> pause_us(0, 4000);
  int torn = 0, whole_with_backup = 0;
  // A backup copied back over a torn file (as the refusal says) is a whole
  // version too, its first line a comment; it stays until a save completes.
  std::string restored;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      vespad::Model model;
      std::string error;
      auto doc = store::Document::open(file, model, error);
      if (!doc) ::_exit(3);
      for (unsigned k = 1;; ++k)
        if (!saved(doc->save(versions[k % 2]), error)) ::_exit(4);
    }
    ::usleep(static_cast<useconds_t>(pause_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
    std::string left = read_bytes(file);
    bool whole = left == texts[0] || left == texts[1] || (!restored.empty() && left == restored);
    if (fs::exists(backup)) {
      std::string copy = read_bytes(backup);
      std::string body = copy.substr(copy.find('\n') + 1);
      ASSERT_TRUE(body == texts[0] || body == texts[1] || (!restored.empty() && body == restored))
          << "the backup is whole";
      vespad::Model back;
      std::string error;
      EXPECT_TRUE(store::parse_network(copy, backup, back, error)) << "a network file: " << error;
      whole_with_backup += whole;
      torn += !whole;
    } else {
      ASSERT_TRUE(whole) << left;
    }
    vespad::Model model;
    std::string error;
    auto doc = store::Document::open(file, model, error);
    if (whole) {
      ASSERT_TRUE(doc) << error;
      EXPECT_TRUE(model == small || model == big);
      EXPECT_FALSE(fs::exists(backup)) << "a backup of a whole file goes";
    } else {
      EXPECT_FALSE(doc);
      EXPECT_EQ(error, file +
                           ": a save was cut short and may have left it incomplete; its "
                           "earlier version is whole in " +
                           backup + " (copy it over the file to take it back, or remove it)");
      // Taken back as the message says: the file whole again, in place.
      doc.reset();
      std::string copy = read_bytes(backup);
      std::fstream(file, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc) << copy;
      restored = copy;
      fs::remove(backup);
    }
    EXPECT_EQ(read_bytes(path("other-name.toml")), read_bytes(file)) << "still one inode";
  }
  std::printf("%d of 60 kills tore the file, %d more left a backup of a whole one\n", torn,
              whole_with_backup);
}

// A rewrite in place stopped for good midway: the writer may make files of
// at most a few hundred bytes, enough for the backup of the small version
// but not for the large one, and dies of SIGXFSZ with half of it written.
TEST_F(DocumentTest, RewriteCutShortIsNamedAtTheNextOpen) {
  std::string file = path("net.toml"), backup = path(".net.toml.vespad-backup");
  const std::string small = store::format_network(network(50));
  vespad::Model big = network(75);
  big.label = std::string(72, 'x');
  big.elem_count = 6;
  for (auto& e : big.elements) e = {vespad::ser, 123.456789, 1.25};
  const std::string big_text = store::format_network(big);
  write_bytes(file, small);
  ASSERT_EQ(::link(file.c_str(), path("other.toml").c_str()), 0);
  const rlim_t limit = small.size() + 200;
  ASSERT_GT(big_text.size(), limit);
  int status = save_stopped_by_size_limit(file, big, limit);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  std::string left = read_bytes(file);
  EXPECT_EQ(left, big_text.substr(0, limit)) << "the file torn";
  std::string copy = read_bytes(backup);
  EXPECT_EQ(copy.substr(copy.find('\n') + 1), small) << "its backup whole";
  vespad::Model model = network(1);
  std::string error;
  EXPECT_FALSE(store::Document::open(file, model, error));
  EXPECT_EQ(error, file +
                       ": a save was cut short and may have left it incomplete; its earlier "
                       "version is whole in " +
                       backup + " (copy it over the file to take it back, or remove it)");
  EXPECT_EQ(model, network(1));
  // A batch command reading it refuses it alike, before any parse of it,
  // also through a link from elsewhere (the backup lies beside the file).
  std::string text, batch_error;
  EXPECT_FALSE(store::read_network_text(file, text, batch_error));
  EXPECT_EQ(batch_error, error);
  fs::create_directory(path("elsewhere"));
  fs::create_symlink(file, path("elsewhere/link.toml"));
  EXPECT_FALSE(store::read_network_text(path("elsewhere/link.toml"), text, batch_error));
  EXPECT_EQ(batch_error, error);
  EXPECT_EQ(read_bytes(file), left) << "both left as they are";
  EXPECT_EQ(read_bytes(backup), copy);
  // The backup is a network file: copied back, the file is read whole by a
  // batch command, which leaves the backup, and opens whole and in place,
  // and the backup, no longer needed, goes.
  vespad::Model back;
  ASSERT_TRUE(store::parse_network(copy, backup, back, error)) << error;
  std::fstream(file, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc) << copy;
  EXPECT_TRUE(store::read_network_text(file, text, batch_error)) << batch_error;
  EXPECT_EQ(text, copy);
  EXPECT_TRUE(fs::exists(backup));
  EXPECT_TRUE(store::Document::open(file, model, error)) << error;
  EXPECT_EQ(model, network(50));
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_EQ(read_bytes(path("other.toml")), copy);
}

// Past the file size limit with SIGXFSZ ignored (as the program runs), a
// save fails as any failed write does: the reason said, the file as it
// was, no temporary file or backup left. Both ways of saving.
TEST_F(DocumentTest, SavePastTheFileSizeLimitFailsAndLeavesNothing) {
  const std::string small = store::format_network(network(50));
  vespad::Model big = network(75);
  big.label = std::string(72, 'x');
  big.elem_count = 6;
  for (auto& e : big.elements) e = {vespad::ser, 123.456789, 1.25};
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "rewritten in place" : "replaced");
    fs::remove_all(dir);
    fs::create_directory(dir);
    std::string file = path("net.toml");
    write_bytes(file, small);
    if (linked) {
      ASSERT_EQ(::link(file.c_str(), path("other.toml").c_str()), 0);
    }
    // In place the backup (header and old text) must fit, the new text not.
    const rlim_t limit = small.size() + 200;
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      ::signal(SIGXFSZ, SIG_IGN);
      vespad::Model model;
      std::string error;
      auto doc = store::Document::open(file, model, error);
      struct rlimit lim = {limit, limit};
      if (!doc || ::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(3);
      if (saved(doc->save(big), error)) ::_exit(4);
      (void)!::write(pipe_fds[1], error.data(), error.size());
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) said.append(buf, n);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(said, std::strerror(EFBIG));
    EXPECT_EQ(read_bytes(file), small) << "the file as it was";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), linked ? 2 : 1)
        << "no temporary file or backup left";
  }
}

// Root rewrites another user's file in place and is stopped between the
// write and the cut: the backup, the only whole copy, is the file's owner's
// with the file's group and mode, and the owner's own vespad reads it and
// names it, where a backup of root's alone could not be read at all.
TEST_F(DocumentTest, BackupOfAnotherUsersFileIsTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
  const uid_t owner = 65534;
  const gid_t group = 65533;
  std::string file = path("net.toml"), backup = path(".net.toml.vespad-backup");
  const std::string small = store::format_network(network(50));
  vespad::Model big = network(75);
  big.label = std::string(72, 'x');
  big.elem_count = 6;
  for (auto& e : big.elements) e = {vespad::ser, 123.456789, 1.25};
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);  // the owner may remove the backup
  write_bytes(file, small);
  ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
  const rlim_t limit = small.size() + 200;
  // Root, a member of the file's group, writes it by the group's bits.
  int status =
      save_stopped_by_size_limit(file, big, limit, [&] { return ::setgroups(1, &group) == 0; });
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  struct stat st;
  ASSERT_EQ(::stat(backup.c_str(), &st), 0) << "the backup left";
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  std::string copy = read_bytes(backup);
  EXPECT_EQ(copy.substr(copy.find('\n') + 1), small);
  // The owner opens the file: refused, naming the backup as whole (not as
  // one that cannot be read), and may take it back.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  pid_t as_owner = ::fork();
  ASSERT_GE(as_owner, 0);
  if (as_owner == 0) {
    ::close(pipe_fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(owner) != 0) ::_exit(3);
    vespad::Model model;
    std::string error;
    if (store::Document::open(file, model, error)) ::_exit(4);
    std::string taken = read_bytes(backup);
    error += taken == copy ? "\nread" : "\nnot read";
    (void)!::write(pipe_fds[1], error.data(), error.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) said.append(buf, n);
  ::close(pipe_fds[0]);
  ::waitpid(as_owner, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(said, file +
                      ": a save was cut short and may have left it incomplete; its earlier "
                      "version is whole in " +
                      backup + " (copy it over the file to take it back, or remove it)\nread");
}

// A "backup" planted beside the file by a user who may not write the file
// (in a directory all may write, as /tmp) is no rewrite's: the file opens
// and is read as it is, the planted file is left alone, and a rewrite in
// place says what is in its way. One whose maker may write the file (a
// member of its group, here) still stops the open, naming it.
TEST_F(DocumentTest, BackupPlantedByAUserWhoMayNotWriteTheFileIsNoBackup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
  const struct passwd* nobody = ::getpwuid(65534);
  if (nobody == nullptr) GTEST_SKIP() << "no user 65534";
  const uid_t planter = nobody->pw_uid;
  const gid_t planter_group = nobody->pw_gid;
  struct Case {
    const char* what;
    mode_t mode;
    gid_t group;
    bool trusted;
  };
  const Case cases[] = {
      {"planted by one who may not write the file", 0644, 0, false},
      {"planted by one whose group may not write it", 0644, planter_group, false},
      {"made by a member of a group that may write it", 0664, planter_group, true}};
  const std::string text = store::format_network(network(50));
  const std::string planted =
      "# vespad: the version before a rewrite in place; new 1 bytes, checksum "
      "0000000000000000\nformat = 1\nz0 = 75.0\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directory(dir);
    ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
    std::string file = path("net.toml"), backup = path(".net.toml.vespad-backup");
    write_bytes(file, text);
    ASSERT_EQ(::chown(file.c_str(), 0, c.group), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    ASSERT_EQ(::link(file.c_str(), path("other.toml").c_str()), 0);  // rewritten in place
    write_bytes(backup, planted);
    ASSERT_EQ(::chown(backup.c_str(), planter, planter_group), 0);
    const std::string refusal = file +
                                ": a save was cut short and may have left it incomplete; its "
                                "earlier version is whole in " +
                                backup + " (copy it over the file to take it back, or remove it)";
    vespad::Model model = network(1);
    std::string error, read_text, read_error;
    auto doc = store::Document::open(file, model, error);
    const bool read = store::read_network_text(file, read_text, read_error);
    if (c.trusted) {
      EXPECT_FALSE(doc);
      EXPECT_EQ(error, refusal);
      EXPECT_FALSE(read);
      EXPECT_EQ(read_error, refusal);
    } else {
      ASSERT_TRUE(doc) << error;
      EXPECT_EQ(model, network(50));
      EXPECT_TRUE(read) << read_error;
      EXPECT_EQ(read_text, text);
      EXPECT_FALSE(saved(doc->save(network(75)), error));
      EXPECT_EQ(error, backup + ", another user's (uid " + std::to_string(planter) +
                           ") who may not write the file, is in the way; the file is not "
                           "rewritten");
      EXPECT_EQ(read_bytes(file), text) << "the file as it was";
    }
    EXPECT_EQ(read_bytes(backup), planted) << "the planted file left alone";
  }
}

// A writer saving two versions by turns is killed at random instants; what
// is left at the path must always be one of them, whole.
TEST_F(DocumentTest, KillNineLeavesTheOldOrTheNewVersion) {
  std::string file = path("net.toml");
  vespad::Model small = network(50);
  vespad::Model big = network(75);
  big.label = std::string(72, 'x');
  big.elem_count = 6;
  for (auto& e : big.elements) e = {vespad::ser, 123.456789, 1.25};
  const std::string versions[2] = {store::format_network(small), store::format_network(big)};
  write_bytes(file, versions[0]);

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pause_us(0, 3000);
  for (int round = 0; round < 60; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (unsigned k = 0;; ++k)
        (void)store::write_atomically(file, versions[k % 2], -1, false, nullptr);
    }
    ::usleep(static_cast<useconds_t>(pause_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string left = read_bytes(file);
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(left == versions[0] || left == versions[1]) << left;
    vespad::Model back;
    std::string error;
    ASSERT_TRUE(store::parse_network(left, file, back, error)) << error;
    EXPECT_TRUE(back == small || back == big);
  }
  // Kills that land inside a save leave its temporary file: proof that the
  // loop above did hit writes midway (they cost a fsync each, so most do).
  int interrupted = 0;
  for (const auto& entry : fs::directory_iterator(dir))
    interrupted += entry.path().extension() == ".tmp";
  std::printf("%d of 60 kills landed inside a save\n", interrupted);
}

// A batch command's output file: written whole where a file may be
// replaced, with its mode kept; refused, and left as it was, where a run
// holds it, where it is the command's input, a link, not a regular file or
// read-only.
TEST_F(DocumentTest, OutputReplacesOnlyWhatMayBeReplaced) {
  const std::string input = path("in.toml");
  write_bytes(input, "the input\n");
  const std::string old_text = "the file before\n";
  struct Case {
    const char* name;
    std::function<std::string()> make;  // the output's path, made ready
    std::string error;                  // after the path; empty: written
  };
  std::unique_ptr<store::Document> held;
  const std::vector<Case> cases = {
      {"a new file", [&] { return path("new.out"); }, ""},
      {"a file replaced keeps its mode",
       [&] {
         write_bytes(path("old.out"), old_text);
         ::chmod(path("old.out").c_str(), 0604);
         return path("old.out");
       },
       ""},
      {"the input by another spelling", [&] { return dir + "/./in.toml"; },
       ": is the input FILE itself; it is not replaced by the output"},
      {"the input by a hard link",
       [&] {
         ::link(input.c_str(), path("hard.out").c_str());
         return path("hard.out");
       },
       ": is the input FILE itself; it is not replaced by the output"},
      {"a symbolic link",
       [&] {
         write_bytes(path("target"), old_text);
         ::symlink(path("target").c_str(), path("link.out").c_str());
         return path("link.out");
       },
       ": is a symbolic link; name the file it leads to"},
      {"a directory",
       [&] {
         fs::create_directory(path("sub.out"));
         return path("sub.out");
       },
       ": not a regular file; it is not replaced"},
      {"a fifo, without hanging",
       [&] {
         ::mkfifo(path("fifo.out").c_str(), 0600);
         return path("fifo.out");
       },
       ": not a regular file; it is not replaced"},
      {"a read-only file",
       [&] {
         write_bytes(path("ro.out"), old_text);
         ::chmod(path("ro.out").c_str(), 0444);
         return path("ro.out");
       },
       ": is read-only (mode 0444); it is not replaced"},
      {"a file open in a run",
       [&] {
         write_bytes(path("held.out"), store::format_network(network(50)));
         vespad::Model model;
         std::string error;
         held = store::Document::open(path("held.out"), model, error);
         return path("held.out");
       },
       " is open in another vespad: process " + std::to_string(::getpid())},
      {"a directory that is not there", [&] { return path("none/x.out"); },
       ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = c.make();
    struct stat before {};
    const bool existed = ::lstat(out.c_str(), &before) == 0;
    const std::string was = existed && S_ISREG(before.st_mode) ? read_bytes(out) : "";
    std::string error;
    const bool ok = store::write_output(out, "the output\n", input, error);
    EXPECT_EQ(ok, c.error.empty()) << error;
    struct stat after {};
    if (c.error.empty()) {
      EXPECT_EQ(read_bytes(out), "the output\n");
      ASSERT_EQ(::stat(out.c_str(), &after), 0);
      if (existed) {
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
      }
    } else {
      EXPECT_EQ(error.substr(0, out.size()), out);
      EXPECT_NE(error.find(c.error, out.size()), std::string::npos) << error;
      if (existed) {
        ASSERT_EQ(::lstat(out.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the path holds what it held";
        if (S_ISREG(before.st_mode)) {
          EXPECT_EQ(read_bytes(out), was);
        }
      }
    }
  }
  EXPECT_EQ(read_bytes(input), "the input\n");
  EXPECT_EQ(read_bytes(path("target")), old_text) << "nothing written through the link";
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  // Without an input to keep, the output may be the input (a fit written
  // over the network it fitted).
  std::string error;
  EXPECT_TRUE(store::write_output(input, "fitted\n", "", error)) << error;
  EXPECT_EQ(read_bytes(input), "fitted\n");
}

// Where the file system cannot lock, the output is written all the same.
TEST_F(DocumentTest, OutputIsWrittenWhereNothingCanBeLocked) {
  test::FlockFails no_locks;
  std::string error;
  for (const char* name : {"new.out", "new.out"}) {  // made, then replaced
    SCOPED_TRACE(name);
    EXPECT_TRUE(store::write_output(path(name), std::string("x") + name, "", error)) << error;
    EXPECT_EQ(read_bytes(path(name)), std::string("x") + name);
  }
}

}  // namespace
