// Sessions on disk: their names, their text, the list --sessions prints,
// tidying at start, and a session file's life (made at the first save,
// locked while in use, removed once its owed save is written).
#include "store/session_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "store/network_file.h"
#include "support/files.h"
#include "support/flock_switch.h"
#include "support/move_switch.h"

namespace {

// A folder found, or "" with why in `error`.
std::string found(const outcome::Expected<std::string>& got, store::Error& error) {
  if (got) return *got;
  error = got.error();
  return {};
}

// The session at `path` taken over, or null with why in `error`.
std::unique_ptr<store::SessionFile> resumed(const std::string& path, vespad::Model& model,
                                            store::Error& error) {
  auto taken = store::SessionFile::resume(path, model);
  if (!taken) {
    error = taken.error();
    return nullptr;
  }
  return std::move(*taken);
}

// Work done, or the failure with its words for the assertion's message.
::testing::AssertionResult done(const outcome::Expected<void>& result) {
  if (result) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << result.error().text;
}

namespace fs = std::filesystem;

using test::read_bytes;
using test::write_bytes;

vespad::Model network(double r, int elements = 0, const std::string& label = "") {
  vespad::Model s;
  s.loads[0] = {1, r, 10};
  s.elem_count = elements;
  for (int k = 0; k < elements; ++k)
    s.elements[static_cast<std::size_t>(k)] = {vespad::ser, 10.0 * (k + 1), 1};
  s.label = label;
  return s;
}

// 2026-12-30 09:55:14.123 UTC
constexpr std::int64_t kStart = 1798624514123;

class SessionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vespad-sessions-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    state = root + "/state/vespad";
    store::Error error;
    dir = found(store::sessions_dir(state), error);
    ASSERT_EQ(dir, state + "/sessions") << error.text;
    EXPECT_FALSE(fs::exists(root + "/state")) << "made with the first session only";
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all);  // whatever the umask
  }
  void TearDown() override { fs::remove_all(root); }

  // A session started `minutes` after kStart, holding `text`.
  std::string put(int minutes, const std::string& text, long pid = 100) {
    std::string path = dir + "/" + store::session_name(kStart + minutes * 60000LL, pid);
    write_bytes(path, text);
    return path;
  }

  std::string root, state, dir;
};

// Someone else, for files and folders of another user's (the tests run as
// root where they can give one away; else they are skipped).
constexpr uid_t kNobody = 65534;
bool give_away(const std::string& path) {
  return ::geteuid() == 0 && ::lchown(path.c_str(), kNobody, kNobody) == 0;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(SessionName, RoundTripAndForeignNames) {
  EXPECT_EQ(store::session_name(kStart, 4242), "20261230T095514.123Z-4242.toml");
  std::int64_t ms = 0;
  long pid = 0;
  ASSERT_TRUE(store::parse_session_name("20261230T095514.123Z-4242.toml", ms, pid));
  EXPECT_EQ(ms, kStart);
  EXPECT_EQ(pid, 4242);
  ASSERT_TRUE(store::parse_session_name(store::session_name(0, 1), ms, pid));
  EXPECT_EQ(ms, 0);
  const char* foreign[] = {
      "session.toml",
      ".20261230T095514.123Z-4242.toml.4242.0.tmp",  // a save's temporary file
      "20261230T095514.123Z-4242.toml~",
      "20261230T095514.123Z-.toml",
      "20261230T095514.123Z-42a.toml",
      "20260231T095514.123Z-4242.toml",  // a 31st of February
      "20261230T255514.123Z-4242.toml",  // hour 25
      "20261230 095514.123Z-4242.toml",
      "20261230T095514.123Z-1234567890.toml",
      "20261230T095514.123Z-042.toml",  // one name a session
      "19691231T235959.999Z-1.toml",    // before the epoch
  };
  for (const char* name : foreign) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(store::parse_session_name(name, ms, pid));
  }
}

TEST(SessionText, OwedSaveLineKeepsAnyPath) {
  vespad::Model model = network(50, 2, "Tower 2");
  EXPECT_EQ(store::session_text(model, ""), store::format_network(model));
  const std::string paths[] = {
      "/home/engineer/net.toml",
      "/tmp/with \"quotes\" and \\ back\\slash.toml",
      "/tmp/new\nline\x1b]52;c;x\x07.toml",
      "/tmp/\xC2\xB5 and \xFF bytes.toml",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::string text = store::session_text(model, path);
    std::string first = text.substr(0, text.find('\n'));
    EXPECT_EQ(first.find_first_not_of(
                  " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                  "abcdefghijklmnopqrstuvwxyz{|}~"),
              std::string::npos)
        << "the owed-save line is printable ASCII: " << first;
    vespad::Model back;
    std::string owed, error;
    ASSERT_TRUE(store::parse_session(text, "s.toml", back, owed, error)) << error;
    EXPECT_EQ(owed, path);
    EXPECT_EQ(back, model);
  }
}

TEST(SessionText, TheOwedFilesStampGoesWithItAndOlderSessionsHaveNone) {
  const vespad::Model model;
  struct Case {
    const char* name;
    std::string owed, stamp, stamp_read;
  } cases[] = {
      {"owed, with a stamp", "/x/net.toml", "310 0123456789abcdef", "310 0123456789abcdef"},
      {"owed a file not yet made", "/x/net.toml", "absent", "absent"},
      {"owed, written before stamps", "/x/net.toml", "", ""},
      {"nothing owed: no stamp either", "", "310 0123456789abcdef", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = store::session_text(model, c.owed, c.stamp);
    EXPECT_EQ(text.find("last known") != std::string::npos, !c.stamp_read.empty()) << text;
    vespad::Model back;
    std::string owed, error, stamp = "left over";
    ASSERT_TRUE(store::parse_session(text, "s.toml", back, owed, error, &stamp)) << error;
    EXPECT_EQ(owed, c.owed);
    EXPECT_EQ(stamp, c.stamp_read);
    EXPECT_EQ(back, model);
  }
  // A stamp line that is not one is refused, naming its line.
  vespad::Model back;
  std::string owed, error, stamp;
  EXPECT_FALSE(
      store::parse_session("# vespad session: owed save of \"/x/net.toml\"\n"
                           "# vespad session: owed file as last known: 1 2 x\nformat = 1\n",
                           "s.toml", back, owed, error, &stamp));
  EXPECT_EQ(error.rfind("s.toml:2:1:", 0), 0u) << error;
}

TEST(SessionText, BadSessionsSayWhereAndWhat) {
  struct Case {
    const char* name;
    std::string text, error, owed;
  } cases[] = {
      {"owed line cut", "# vespad session: owed save of \"/x/net.toml\n", "s.toml:1:1:", ""},
      {"owed line with a bad escape", "# vespad session: owed save of \"/x\\q\"\nformat = 1\n",
       "s.toml:1:1:", ""},
      // The owed FILE is known even where the network is bad.
      {"bad network after the owed line",
       "# vespad session: owed save of \"/x/net.toml\"\nformat = 1\nz0 = 5000\n",
       "s.toml:3:", "/x/net.toml"},
      {"not a network", "hello\n", "s.toml:1:", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vespad::Model model;
    std::string owed, error;
    EXPECT_FALSE(store::parse_session(c.text, "s.toml", model, owed, error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(owed, c.owed);
  }
}

TEST_F(SessionsTest, TheListNewestFirstWithWhatEachHolds) {
  put(0, store::session_text(network(50), ""), 7);
  put(60, store::session_text(network(50, 1, "Tower 2"), "/x/net.toml"));
  put(120, "format = 1\nz0 = 5000\n");
  std::string busy = put(180, store::session_text(network(50, 3, "day"), ""));
  write_bytes(dir + "/notes.txt", "not a session");
  vespad::Model model;
  store::Error error;
  auto held = resumed(busy, model, error);
  ASSERT_TRUE(held) << error.text;

  std::vector<store::SessionInfo> list = store::list_sessions(dir);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_TRUE(list[0].in_use);
  EXPECT_FALSE(list[1].valid);
  EXPECT_EQ(list[2].owed_file, "/x/net.toml");
  std::string me = "process " + std::to_string(::getpid()) + " (store_tests)";
  // The reader's own message, as it gives it.
  std::string why;
  ASSERT_FALSE(
      store::parse_network("format = 1\nz0 = 5000\n", "20261230T115514.123Z-100.toml", model, why));
  ASSERT_EQ(why.rfind("20261230T115514.123Z-100.toml:2:", 0), 0u) << why;
  EXPECT_EQ(store::session_list_text(list),
            "1  2026-12-30 12:55:14 UTC  day  1 load point, 3 elements  in use by " + me + "  " +
                list[0].path +
                "\n"
                "2  2026-12-30 11:55:14 UTC  invalid: " +
                why + "  " + list[1].path +
                "\n"
                "3  2026-12-30 10:55:14 UTC  Tower 2  1 load point, 1 element  owed save of "
                "/x/net.toml  " +
                list[2].path +
                "\n"
                "4  2026-12-30 09:55:14 UTC  (no label)  1 load point, 0 elements  " +
                list[3].path + "\n");
  EXPECT_EQ(list[3].path, dir + "/" + store::session_name(kStart, 7));
  held.reset();
  EXPECT_FALSE(store::list_sessions(dir)[0].in_use) << "the lock goes with the run";
}

TEST_F(SessionsTest, TheListShowsControlCharactersEscaped) {
  put(0, store::session_text(network(50), "/x/\x1b]52;c;eA==\x07\xC2\x9B.toml"));
  std::string text = store::session_list_text(store::list_sessions(dir));
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_NE(text.find("owed save of /x/\\u001B]52;c;eA==\\u0007\\u009B.toml"), std::string::npos)
      << text;
}

TEST_F(SessionsTest, TidyingKeepsTheNewestOwedAndInUse) {
  const int total = 35, keep = 30;
  std::vector<std::string> paths;
  for (int k = 0; k < total; ++k) paths.push_back(put(k, store::session_text(network(50), "")));
  // Among the five oldest: one owes a save, one is in use, one is broken.
  write_bytes(paths[0], store::session_text(network(50), "/x/net.toml"));
  write_bytes(paths[2], "broken");
  vespad::Model model;
  store::Error error;
  auto held = resumed(paths[1], model, error);
  ASSERT_TRUE(held) << error.text;
  write_bytes(dir + "/notes.txt", "not a session");

  store::tidy_sessions(state, dir, keep);
  for (int k = 0; k < total; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(fs::exists(paths[static_cast<std::size_t>(k)]), k >= total - keep || k <= 1);
  }
  EXPECT_TRUE(fs::exists(dir + "/notes.txt"));
}

// A save killed midway leaves its temporary file; the next start removes
// those of processes that are gone, and nothing else.
TEST_F(SessionsTest, TidyingRemovesTemporaryFilesOfProcessesGone) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::string name = store::session_name(kStart, 100);
  std::string dead = "." + name + "." + std::to_string(child) + ".0.tmp";
  std::string alive = "." + name + "." + std::to_string(::getpid()) + ".3.tmp";
  const std::string others[] = {alive, ".notes.txt." + std::to_string(child) + ".0.tmp",
                                "." + name + ".x.0.tmp"};
  write_bytes(dir + "/" + dead, "half a save");
  for (const std::string& other : others) write_bytes(dir + "/" + other, "kept");
  store::tidy_sessions(state, dir);
  EXPECT_FALSE(fs::exists(dir + "/" + dead));
  for (const std::string& other : others) {
    SCOPED_TRACE(other);
    EXPECT_TRUE(fs::exists(dir + "/" + other));
  }
}

TEST_F(SessionsTest, TheSessionOfEarlierVersionsJoinsTheList) {
  fs::remove(dir);  // it need not be there yet
  std::string legacy = state + "/session.toml";
  write_bytes(legacy, store::session_text(network(42), ""));
  struct timespec times[2] = {{kStart / 1000, (kStart % 1000) * 1000000},
                              {kStart / 1000, (kStart % 1000) * 1000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, legacy.c_str(), times, 0), 0);
  store::tidy_sessions(state, dir);
  put(-1, store::session_text(network(50), ""));
  EXPECT_FALSE(fs::exists(legacy));
  std::vector<store::SessionInfo> list = store::list_sessions(dir);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, store::session_name(kStart, 0)) << "named by when it was written";
  vespad::Model back;
  std::string owed, why;
  ASSERT_TRUE(store::parse_session(read_bytes(list[0].path), "s", back, owed, why)) << why;
  EXPECT_EQ(back, network(42));
}
// The session of earlier versions taken in and a session named in the
// future named again are each moved in one step: a run killed at once after
// (its unlink never made, as here) leaves the session under one name, never
// two. Where the file system cannot rename without replacing (EINVAL), a
// link and an unlink move it all the same.
TEST_F(SessionsTest, ASessionMovedByTidyingHasOneNameAtEveryInstant) {
  const std::int64_t k2099 = 4070908800000;  // 2099-01-01 00:00:00 UTC
  struct Case {
    const char* name;
    bool unlink_fails, rename_unsupported;
  } cases[] = {
      {"killed after the move", true, false},
      {"no rename without replacing: link and unlink", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root + "/state");
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all);
    const std::string legacy = state + "/session.toml";
    write_bytes(legacy, store::session_text(network(42), ""));
    struct timespec times[2] = {{kStart / 1000, (kStart % 1000) * 1000000},
                                {kStart / 1000, (kStart % 1000) * 1000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, legacy.c_str(), times, 0), 0);
    const std::string future = dir + "/" + store::session_name(k2099, 4343);
    write_bytes(future, store::session_text(network(43), ""));
    {
      std::optional<test::UnlinkFails> no_unlink;
      std::optional<test::RenameFails> no_rename;
      if (c.unlink_fails) no_unlink.emplace();
      if (c.rename_unsupported) no_rename.emplace(EINVAL);
      store::tidy_sessions(state, dir, 30, kStart + 60000);
    }
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_FALSE(fs::exists(future));
    std::vector<store::SessionInfo> list = store::list_sessions(dir);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, store::session_name(kStart + 60000 - 1, 4343)) << "named by now";
    EXPECT_EQ(list[1].name, store::session_name(kStart, 0));
    vespad::Model back;
    std::string owed, why;
    ASSERT_TRUE(store::parse_session(read_bytes(list[1].path), "s", back, owed, why)) << why;
    EXPECT_EQ(back, network(42));
  }
}

TEST_F(SessionsTest, AnOwnSessionIsMadeAtItsFirstSaveAndLocked) {
  auto own = store::SessionFile::own(dir, kStart, 4242, "");
  EXPECT_FALSE(own->on_disk());
  EXPECT_TRUE(store::list_sessions(dir).empty()) << "nothing changed, nothing left behind";
  store::Error error;
  ASSERT_TRUE(done(own->save(network(50))));
  EXPECT_EQ(own->path(), dir + "/20261230T095514.123Z-4242.toml");
  ASSERT_TRUE(done(own->save(network(60))));
  EXPECT_EQ(read_bytes(own->path()), store::format_network(network(60)));

  // No other run takes it while this one holds it; once it ends, one may.
  vespad::Model model;
  EXPECT_FALSE(resumed(own->path(), model, error));
  EXPECT_EQ(error.code, store::ErrorCode::lock_held);
  EXPECT_EQ(error.text.rfind("in use by process ", 0), 0u) << error.text;
  std::string path = own->path();
  own.reset();
  auto again = resumed(path, model, error);
  ASSERT_TRUE(again) << error.text;
  EXPECT_EQ(model, network(60));
  EXPECT_FALSE(again->lock_problem());

  // A second run of the same process id in the same millisecond gets a
  // name of its own.
  auto twin = store::SessionFile::own(dir, kStart, 4242, "");
  ASSERT_TRUE(done(twin->save(network(70))));
  EXPECT_NE(twin->path(), path);
  EXPECT_EQ(read_bytes(path), store::format_network(network(60)));

  ASSERT_TRUE(done(again->remove()));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(SessionsTest, ResumeRefusesWhatIsNotASession) {
  std::string bad = put(0, "format = 1\nz0 = 5000\n");
  vespad::Model model = network(1);
  store::Error error;
  EXPECT_FALSE(resumed(bad, model, error));
  EXPECT_EQ(error.code, store::ErrorCode::invalid);
  EXPECT_EQ(error.text.rfind(bad + ":2:", 0), 0u) << error.text;
  EXPECT_EQ(model, network(1)) << "the model is left as it was";
  EXPECT_FALSE(resumed(dir + "/gone.toml", model, error));
  EXPECT_EQ(error.code, store::ErrorCode::not_found);
  fs::create_symlink(bad, dir + "/link.toml");
  EXPECT_FALSE(resumed(dir + "/link.toml", model, error));
  EXPECT_EQ(error.text, "link.toml: a symbolic link");
}

// Without locks the work is still written, and what cannot be locked says
// so, for the run to keep its work in a session of its own.
TEST_F(SessionsTest, WithoutLocksNothingIsLost) {
  std::string old = put(0, store::session_text(network(40), "/x/net.toml"));
  test::FlockFails no_locks;
  auto own = store::SessionFile::own(dir, kStart + 1, 4242, "");
  store::Error error;
  ASSERT_TRUE(done(own->save(network(50))));
  ASSERT_TRUE(done(own->save(network(60))));
  EXPECT_EQ(read_bytes(own->path()), store::format_network(network(60)));
  EXPECT_EQ(own->lock_problem().code, store::ErrorCode::lock_unsupported);
  EXPECT_EQ(own->lock_problem().text, "sessions cannot be locked (No locks available)");

  vespad::Model model;
  auto taken = resumed(old, model, error);
  ASSERT_TRUE(taken) << error.text;
  EXPECT_EQ(model, network(40));
  EXPECT_EQ(taken->owed_file(), "/x/net.toml");
  EXPECT_EQ(taken->lock_problem().text, "the session cannot be locked (No locks available)");
  // Tidying cannot tell what is in use: it keeps the newest all the same.
  store::tidy_sessions(state, dir, 1);
  EXPECT_TRUE(fs::exists(own->path()));
  EXPECT_TRUE(fs::exists(old)) << "an owed save is never pruned";
}

TEST_F(SessionsTest, PlacesFollowXdgStateHome) {
  const char* old_state = std::getenv("XDG_STATE_HOME");
  const char* old_home = std::getenv("HOME");
  std::string saved_state = old_state ? old_state : "", saved_home = old_home ? old_home : "";
  store::Error error;

  ::setenv("XDG_STATE_HOME", (root + "/xdg").c_str(), 1);
  EXPECT_EQ(found(store::state_dir(), error), root + "/xdg/vespad");
  EXPECT_FALSE(fs::exists(root + "/xdg")) << "made only when the sessions are wanted";
  // A relative XDG_STATE_HOME is ignored: the default under HOME applies.
  ::setenv("XDG_STATE_HOME", "relative", 1);
  ::setenv("HOME", (root + "/home").c_str(), 1);
  EXPECT_EQ(found(store::state_dir(), error), root + "/home/.local/state/vespad");
  std::string made = found(store::sessions_dir(found(store::state_dir(), error)), error);
  EXPECT_EQ(made, root + "/home/.local/state/vespad/sessions");
  auto own = store::SessionFile::own(made, kStart, 1, "");
  ASSERT_TRUE(done(own->save(network(50))));
  for (const char* d : {"/home/.local", "/home/.local/state/vespad/sessions"}) {
    SCOPED_TRACE(d);
    struct stat st;
    ASSERT_EQ(::stat((root + d).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }

  // Something not a directory where a directory goes.
  write_bytes(root + "/plain", "");
  EXPECT_EQ(found(store::sessions_dir(root + "/plain"), error), "");
  EXPECT_EQ(error.text, root + "/plain: not a directory");
  fs::create_directory(root + "/other");
  write_bytes(root + "/other/sessions", "");
  EXPECT_EQ(found(store::sessions_dir(root + "/other"), error), "");
  EXPECT_EQ(error.text, root + "/other/sessions: not a directory");

  if (old_state)
    ::setenv("XDG_STATE_HOME", saved_state.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
  if (old_home)
    ::setenv("HOME", saved_home.c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace

namespace {

TEST_F(SessionsTest, AFolderOthersMayWriteIsRefusedBeItReachedByALinkOrNot) {
  fs::remove_all(state);
  const std::string base = root + "/places";
  struct Case {
    const char* name;
    std::function<void(const std::string& state)> make;
    std::string error;  // after the path; empty: usable
  } cases[] = {
      {"missing: made at the first save", [](const std::string&) {}, ""},
      {"private", [](const std::string& st) { fs::create_directories(st + "/sessions"); }, ""},
      {"sessions open to all",
       [](const std::string& st) {
         fs::create_directories(st + "/sessions");
         fs::permissions(st + "/sessions", fs::perms::all);
       },
       "/sessions: others may write to it (mode 0777)"},
      {"sessions open to a group of others",
       [](const std::string& st) {
         fs::create_directories(st + "/sessions");
         fs::permissions(st + "/sessions", fs::perms::owner_all | fs::perms::group_all);
         ::chown((st + "/sessions").c_str(), static_cast<uid_t>(-1), kNobody);
       },
       ::geteuid() == 0 ? "/sessions: others may write to it (mode 0770)" : ""},
      {"sessions open to the user's private group (a umask of 002)",
       [](const std::string& st) {
         fs::create_directories(st + "/sessions");
         fs::permissions(st + "/sessions", fs::perms::owner_all | fs::perms::group_all);
       },
       ""},
      {"the state folder open to all, sticky",
       [](const std::string& st) {
         fs::create_directories(st);
         ::chmod(st.c_str(), 01777);
       },
       ": others may write to it (mode 1777)"},
      {"sessions a link to a private folder",
       [&](const std::string& st) {
         fs::create_directories(st);
         fs::create_directories(base + "/mine");
         fs::permissions(base + "/mine", fs::perms::owner_all);
         fs::create_directory_symlink(base + "/mine", st + "/sessions");
       },
       ""},
      {"sessions a link to a folder open to all",
       [&](const std::string& st) {
         fs::create_directories(st);
         fs::create_directories(base + "/open");
         fs::permissions(base + "/open", fs::perms::all);
         fs::create_directory_symlink(base + "/open", st + "/sessions");
       },
       "/sessions: others may write to it (mode 0777)"},
      {"sessions a file",
       [](const std::string& st) {
         fs::create_directories(st);
         write_bytes(st + "/sessions", "");
       },
       "/sessions: not a directory"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base);
    fs::create_directories(base);
    const std::string st = base + "/state" + std::to_string(n++);
    c.make(st);
    store::Error error;
    const std::string got = found(store::sessions_dir(st), error);
    if (c.error.empty()) {
      EXPECT_EQ(got, st + "/sessions") << error.text;
      auto own = store::SessionFile::own(got, kStart, 7, "");
      EXPECT_TRUE(done(own->save(network(50))));
    } else {
      EXPECT_EQ(got, "");
      EXPECT_EQ(error.text, st + c.error);
    }
  }
  // A folder opened to others after the run chose it is refused at its
  // first save, never written.
  fs::create_directories(dir);
  auto own = store::SessionFile::own(dir, kStart, 7, "");
  fs::permissions(dir, fs::perms::all);
  const outcome::Expected<void> saved = own->save(network(50));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, store::ErrorCode::io);
  EXPECT_EQ(saved.error().text, dir + ": others may write to it (mode 0777)");
  EXPECT_TRUE(fs::is_empty(dir));
}

// A group is the user's private one only when no one else is in it: a
// user whose primary group it is (and so is not named among its members)
// may write a folder open to it as well as the user. Here nobody's group,
// the primary group of other system users too.
TEST_F(SessionsTest, AGroupThatIsAnotherUsersPrimaryGroupIsNotPrivate) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  bool shared = false;
  ::setpwent();
  while (struct passwd* pw = ::getpwent())
    shared = shared || (pw->pw_gid == kNobody && pw->pw_uid != kNobody);
  ::endpwent();
  if (!shared) GTEST_SKIP() << "no other user has nobody's group as theirs";
  fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec);
  const std::string st = root + "/theirs/vespad";
  fs::create_directories(st + "/sessions");
  for (const std::string& d : {root + "/theirs", st, st + "/sessions"}) {
    ASSERT_TRUE(give_away(d));
    ::chmod(d.c_str(), 0770);
  }
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    store::Error error;
    const bool ok = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
                    found(store::sessions_dir(st), error).empty() &&
                    error.text == st + ": others may write to it (mode 0770)";
    ::_exit(ok ? 0 : 1);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "a folder open to nobody's group, which other users have as theirs";
}

TEST_F(SessionsTest, AnotherUsersFolderOrSessionIsNeverTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  // A session another user planted, owing a save of this user's file.
  std::string planted = put(60, store::session_text(network(99), root + "/victim.toml"), 31337);
  ASSERT_TRUE(give_away(planted));
  std::string mine = put(0, store::session_text(network(50), ""));
  std::string legacy = state + "/session.toml";
  write_bytes(legacy, store::session_text(network(42), ""));
  ASSERT_TRUE(give_away(legacy));

  std::vector<store::SessionInfo> list = store::list_sessions(dir);
  ASSERT_EQ(list.size(), 1u) << "another user's file is not listed";
  EXPECT_EQ(list[0].path, mine);
  vespad::Model model = network(1);
  store::Error error;
  EXPECT_FALSE(resumed(planted, model, error));
  EXPECT_EQ(error.text, store::session_name(kStart + 3600000, 31337) + ": belongs to another user");
  EXPECT_EQ(model, network(1));
  store::tidy_sessions(state, dir, 0);
  EXPECT_TRUE(fs::exists(planted)) << "not pruned either";
  EXPECT_TRUE(fs::exists(legacy)) << "nor taken into the list";

  // Seen by a user who may not even open it (here the other user, in a
  // folder of theirs, looking at root's), it is not listed either.
  const std::string theirs = root + "/theirs";
  fs::create_directory(theirs);
  fs::permissions(theirs, fs::perms::owner_all);
  ASSERT_TRUE(give_away(theirs));
  write_bytes(theirs + "/" + store::session_name(kStart, 1), store::session_text(network(9), ""));
  ::chmod((theirs + "/" + store::session_name(kStart, 1)).c_str(), 0600);
  fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok =
        ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && store::list_sessions(theirs).empty();
    ::_exit(ok ? 0 : 1);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "root's file, seen by another";

  // A folder of another user's, however private, is refused.
  ASSERT_TRUE(give_away(dir));
  EXPECT_EQ(found(store::sessions_dir(state), error), "");
  EXPECT_EQ(error.text, dir + ": belongs to another user");
}

// Files of another user's left in the folder (planted while it was open to
// all, or written by root) are none of this user's sessions: they take none
// of the places kept, newer or named in the future, so the user's own are
// not pruned for them; and they stay, never pruned themselves.
TEST_F(SessionsTest, AnotherUsersFilesTakeNoneOfTheSessionsKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  const std::int64_t k2099 = 4070908800000;  // 2099-01-01 00:00:00 UTC
  std::vector<std::string> mine, theirs;
  for (int k = 0; k < 3; ++k) mine.push_back(put(k, store::session_text(network(50), "")));
  for (int k = 0; k < 3; ++k) theirs.push_back(put(10 + k, store::session_text(network(9), "")));
  theirs.push_back(dir + "/" + store::session_name(k2099, 666));
  write_bytes(theirs.back(), store::session_text(network(9), ""));
  for (const std::string& path : theirs) ASSERT_TRUE(give_away(path));

  store::tidy_sessions(state, dir, 3, kStart + 3600000);
  for (const std::string& path : mine) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(fs::exists(path)) << "one of the user's newest 3";
  }
  for (const std::string& path : theirs) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(fs::exists(path)) << "another user's file is left as it is";
  }
  store::tidy_sessions(state, dir, 2, kStart + 3600000);
  EXPECT_FALSE(fs::exists(mine[0])) << "past the user's newest 2";
  EXPECT_TRUE(fs::exists(mine[1]) && fs::exists(mine[2]));
}

TEST_F(SessionsTest, SessionFilesArePrivateWhateverTheUmask) {
  mode_t old_mask = ::umask(0);
  store::Error error;
  auto own = store::SessionFile::own(dir, kStart, 7, "/x/net.toml");
  ASSERT_TRUE(done(own->save(network(50))));
  EXPECT_EQ(mode_of(own->path()), 0600u);
  ASSERT_TRUE(done(own->save(network(60))));
  EXPECT_EQ(mode_of(own->path()), 0600u) << "the next save too";
  // One written readable by an earlier version becomes private once taken.
  std::string older = put(-5, store::session_text(network(40), ""));
  ::chmod(older.c_str(), 0644);
  vespad::Model model;
  auto taken = resumed(older, model, error);
  ASSERT_TRUE(taken) << error.text;
  EXPECT_EQ(mode_of(older), 0600u);
  ASSERT_TRUE(done(taken->save(network(41))));
  EXPECT_EQ(mode_of(older), 0600u);
  ::umask(old_mask);
}

// A clock once ahead named 30 sessions in 2099: the present's sessions are
// not pruned for them, and what a run holds stays as it is.
TEST_F(SessionsTest, SessionsNamedInTheFutureDoNotPruneThePresent) {
  const std::int64_t k2099 = 4070908800000;  // 2099-01-01 00:00:00 UTC
  std::vector<std::string> future;
  for (int k = 0; k < 30; ++k) {
    future.push_back(dir + "/" + store::session_name(k2099 + k * 1000, 200 + k));
    write_bytes(future.back(), store::session_text(network(50 + k), ""));
  }
  vespad::Model model;
  store::Error error;
  auto held = resumed(future[29], model, error);
  ASSERT_TRUE(held) << error.text;

  // A run starts (tidying first), makes its session and ends; the next
  // run starts.
  const std::int64_t now = kStart;
  store::tidy_sessions(state, dir, 30, now);
  auto first = store::SessionFile::own(dir, now + 100, 4242, "");
  ASSERT_TRUE(done(first->save(network(7))));
  std::string first_path = first->path();
  first.reset();
  store::tidy_sessions(state, dir, 30, now + 60000);

  EXPECT_TRUE(fs::exists(first_path)) << "the last run's session is the newest";
  EXPECT_TRUE(fs::exists(future[29])) << "one held keeps its name";
  std::vector<store::SessionInfo> list = store::list_sessions(dir);
  ASSERT_EQ(list.size(), 30u);
  EXPECT_EQ(list[0].path, future[29]) << "held and ahead of the clock: taken as now";
  EXPECT_EQ(list[1].path, first_path);
  int renamed = 0;
  for (const store::SessionInfo& s : list) {
    SCOPED_TRACE(s.name);
    if (s.path == future[29]) continue;
    EXPECT_LE(s.started_ms, now + 100) << "named again by the time they were seen";
    renamed += s.started_ms <= now;
  }
  EXPECT_EQ(renamed, 28) << "29 renamed, the oldest of them pruned";
}

// A run's first save races a pruning run beside it: the session is locked
// before its name leads to it, so it never vanishes while the run holds it.
TEST_F(SessionsTest, AFirstSaveIsNeverPrunedByARunBeside) {
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t pruner = ::fork();
  ASSERT_GE(pruner, 0);
  if (pruner == 0) {
    ::close(go[1]);
    char c;
    (void)::read(go[0], &c, 1);
    for (;;) store::tidy_sessions(state, dir, 0);  // prunes all it can
  }
  ::close(go[0]);
  ::close(go[1]);  // go
  std::vector<std::unique_ptr<store::SessionFile>> runs;
  int vanished = 0;
  store::Error error;
  for (int k = 0; k < 200; ++k) {
    runs.push_back(store::SessionFile::own(dir, kStart + k, 1000 + k, ""));
    ASSERT_TRUE(done(runs.back()->save(network(50))));
    ::usleep(200);
    vanished += !fs::exists(runs.back()->path());
  }
  ::kill(pruner, SIGKILL);
  ::waitpid(pruner, nullptr, 0);
  EXPECT_EQ(vanished, 0) << "of 200 runs' sessions";
}

TEST_F(SessionsTest, WithoutLocksASessionOfARunAliveIsNotPruned) {
  std::string alive = put(0, store::session_text(network(50), ""), ::getpid());
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  std::string gone = put(1, store::session_text(network(50), ""), child);
  test::FlockFails no_locks;
  store::tidy_sessions(state, dir, 0);
  EXPECT_TRUE(fs::exists(alive));
  EXPECT_FALSE(fs::exists(gone));
}

}  // namespace

namespace {

// Environment variables set for one test, and put back.
class EnvIs {
 public:
  EnvIs(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvIs() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }
  EnvIs(const EnvIs&) = delete;
  EnvIs& operator=(const EnvIs&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// A place whose folder cannot be made (its parent someone else's, as
// ~/.local is after an install run as root) or is there but cannot be
// written (closed, or on a file system mounted read-only) is no place: it
// is passed over at the start, with the reason, and the private folder in
// the home takes the work, rather than the first save failing once the
// work is done. The sessions of one that only cannot be written are still
// read (listed, and resumed into a new file).
TEST_F(SessionsTest, APlaceThatCannotBeMadeOrWrittenIsPassedOver) {
  const std::string home = root + "/home";
  const std::string sessions = home + "/.local/state/vespad/sessions";
  // The other user's look, for root (who may write anywhere).
  const bool as_other = ::geteuid() == 0;
  if (as_other) fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec);
  const fs::perms closed = fs::perms::owner_read | fs::perms::owner_exec;
  struct Case {
    const char* name;
    std::function<void()> setup;  // with the home made, the user's
    std::string why;
  } cases[] = {
      {"~/.local root's and closed to the user",
       [&] {
         fs::create_directory(home + "/.local");
         if (as_other) ::lchown((home + "/.local").c_str(), 0, 0);
         fs::permissions(home + "/.local",
                         closed | fs::perms::others_read | fs::perms::others_exec);
       },
       home + "/.local: the folder for sessions cannot be made in it (Permission denied)"},
      {"the sessions folder the user's but closed",
       [&] {
         fs::create_directories(sessions);
         for (const std::string& d :
              {home + "/.local", home + "/.local/state", home + "/.local/state/vespad", sessions})
           if (as_other) {
             give_away(d);
           }
         fs::permissions(home + "/.local/state/vespad", fs::perms::owner_all);
         fs::permissions(sessions, closed);
       },
       sessions + ": sessions cannot be written in it (Permission denied) (its sessions read)"},
  };
  auto places_text = [&] {
    EnvIs home_is("HOME", home.c_str());
    EnvIs xdg_is("XDG_STATE_HOME", nullptr);
    std::string out;
    for (const store::SessionPlace& p :
         store::session_places().value_or(std::vector<store::SessionPlace>{}))
      out += p.dir + (p.why_not.empty() ? std::string(" usable") : " | " + p.why_not) +
             (p.readable ? " (its sessions read)" : "") + "\n";
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home);
    fs::create_directory(home);
    if (as_other) {
      ASSERT_TRUE(give_away(home));
    }
    c.setup();
    const std::string expected =
        sessions + " | " + c.why + "\n" + home + "/.vespad/sessions usable\n";
    if (!as_other) {
      EXPECT_EQ(places_text(), expected);
      continue;
    }
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(out[0]);
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
      const std::string text = places_text();
      ::_exit(::write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0
                                                                                             : 3);
    }
    ::close(out[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
      got.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(got, expected);
  }
  fs::permissions(home, fs::perms::owner_all);
}

// Where sessions go, in order: a place after a usable one counts only when
// it is there; an unusable one says why, and the next takes the work.
TEST_F(SessionsTest, PlacesInOrderWithAPrivateFallback) {
  const std::string home = root + "/home", xdg = root + "/xdg";
  const std::string xdg_dir = xdg + "/vespad/sessions";
  const std::string home_dir = home + "/.local/state/vespad/sessions";
  const std::string last_dir = home + "/.vespad/sessions";
  // The home's own place named by XDG_STATE_HOME in another spelling.
  const std::string home_state_slash = home + "/.local/state//";
  const std::string linked_state = root + "/linked/.local/state";
  auto make = [](const std::string& d, fs::perms perms) {
    fs::create_directories(d);
    fs::permissions(d, perms);
  };
  struct Case {
    const char* name;
    const char* xdg;  // null: unset; "xdg": the test's own folder
    std::function<void()> setup;
    std::vector<std::pair<std::string, bool>> places;  // dir, usable
  } cases[] = {
      {"XDG_STATE_HOME's alone", "xdg", [] {}, {{xdg_dir, true}}},
      {"the home's too, once it holds sessions",
       "xdg",
       [&] { make(home_dir, fs::perms::owner_all); },
       {{xdg_dir, true}, {home_dir, true}}},
      {"XDG_STATE_HOME's open to all: the home's takes the work",
       "xdg",
       [&] { make(xdg_dir, fs::perms::all); },
       {{xdg_dir, false}, {home_dir, true}}},
      {"unset, the home's open to all: the private folder",
       nullptr,
       [&] { make(home_dir, fs::perms::all); },
       {{home_dir, false}, {last_dir, true}}},
      {"relative counts as unset", "relative/state", [] {}, {{home_dir, true}}},
      {"none usable",
       "xdg",
       [&] {
         make(xdg_dir, fs::perms::all);
         make(home_dir, fs::perms::all);
         make(last_dir, fs::perms::all);
       },
       {{xdg_dir, false}, {home_dir, false}, {last_dir, false}}},
      {"the home's named with a slash after it: one place, as the home's",
       home_state_slash.c_str(),
       [&] { make(home_dir, fs::perms::owner_all); },
       {{home_dir, true}}},
      {"the home's named through a link: one place, not the same sessions twice",
       linked_state.c_str(),
       [&] {
         make(home_dir, fs::perms::owner_all);
         fs::create_directory_symlink(home, root + "/linked");
       },
       {{linked_state + "/vespad/sessions", true}}},
  };
  EnvIs home_is("HOME", home.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home);
    fs::remove_all(xdg);
    fs::remove_all(root + "/linked");
    fs::create_directories(home);
    c.setup();
    EnvIs xdg_is("XDG_STATE_HOME", c.xdg && std::string(c.xdg) == "xdg" ? xdg.c_str() : c.xdg);
    std::vector<store::SessionPlace> places =
        store::session_places().value_or(std::vector<store::SessionPlace>{});
    std::vector<std::pair<std::string, bool>> got;
    for (const store::SessionPlace& p : places) {
      got.emplace_back(p.dir, p.why_not.empty());
      EXPECT_EQ(p.why_not.empty(), p.why_not.find("others may write") == std::string::npos);
    }
    EXPECT_EQ(got, c.places);
  }
}

}  // namespace
