// The hard copy Ctrl+P makes: the screen's text and the file it is added to.
#include "console/hard_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void put(con::Screen& s, int col, int row, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    s.at(col + static_cast<int>(i), row).ch = static_cast<std::uint8_t>(text[i]);
}

TEST(HardCopyText, RowsTrimmedGlyphsAsUnicodeAndAFormFeed) {
  con::Screen s;
  put(s, 1, 1, "VESPAD   title");
  put(s, 3, 2, "a  b");  // blanks inside a row stay
  s.at(10, 3).ch = 24;
  s.at(11, 3).ch = 25;
  s.at(12, 3).ch = 196;
  s.at(13, 3).ch = 0;  // shows as a blank, and is trimmed like one
  for (int c = 1; c <= con::kCols; ++c) s.at(c, 25).ch = static_cast<std::uint8_t>('0' + c % 10);
  s.at(40, 24).attr = 0x70;  // attributes do not show in text

  std::string expected = "VESPAD   title\n  a  b\n         ↑↓─\n";
  for (int r = 4; r <= 24; ++r) expected += "\n";
  for (int c = 1; c <= con::kCols; ++c) expected += static_cast<char>('0' + c % 10);
  expected += "\n\f";
  EXPECT_EQ(con::hard_copy_text(s), expected);
}

TEST(HardCopyText, BlankScreenIsTwentyFiveEmptyLines) {
  EXPECT_EQ(con::hard_copy_text(con::Screen{}), std::string(25, '\n') + "\f");
}

class HardCopyFile : public ::testing::Test {
 protected:
  void SetUp() override {
    old_umask_ = ::umask(022);
    char tmpl[] = "/tmp/vespad-hard-copy-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    put(screen_, 1, 1, "Network Input and Load Impedance:");
    screen_.at(5, 7).ch = 24;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    ::umask(old_umask_);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static void write_file(const std::string& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }

  mode_t old_umask_ = 0;
  std::string dir_;
  con::Screen screen_;
};

TEST_F(HardCopyFile, CreatedWithMode0644AndAppendedTo) {
  const std::string p = path("vespad-print.txt");
  ASSERT_TRUE(con::append_hard_copy(screen_, p));
  struct stat st;
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(contents(p), con::hard_copy_text(screen_));

  con::Screen second = screen_;
  put(second, 1, 2, "second copy");
  ASSERT_TRUE(con::append_hard_copy(second, p));
  EXPECT_EQ(contents(p), con::hard_copy_text(screen_) + con::hard_copy_text(second));
}

TEST_F(HardCopyFile, KeepsWhatTheFileHeld) {
  const std::string p = path("notes.txt");
  write_file(p, "earlier notes\n");
  ::chmod(p.c_str(), 0600);
  ASSERT_TRUE(con::append_hard_copy(screen_, p));
  EXPECT_EQ(contents(p), "earlier notes\n" + con::hard_copy_text(screen_));
  struct stat st;
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "an existing file's mode was changed";
}

TEST_F(HardCopyFile, RefusesASymbolicLink) {
  const std::string target = path("target.txt");
  write_file(target, "keep");
  const std::string link = path("vespad-print.txt");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(con::append_hard_copy(screen_, link));
  EXPECT_EQ(contents(target), "keep");

  // A link to a file that does not exist yet is not followed to create it.
  const std::string dangling = path("dangling");
  ASSERT_EQ(::symlink(path("made-through-link").c_str(), dangling.c_str()), 0);
  EXPECT_FALSE(con::append_hard_copy(screen_, dangling));
  EXPECT_NE(::access(path("made-through-link").c_str(), F_OK), 0);
}

TEST_F(HardCopyFile, FailsWhereNothingCanBeWritten) {
  SCOPED_TRACE("a directory at the path");
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  EXPECT_FALSE(con::append_hard_copy(screen_, path("sub")));

  SCOPED_TRACE("a directory that does not exist");
  EXPECT_FALSE(con::append_hard_copy(screen_, path("missing/vespad-print.txt")));

  SCOPED_TRACE("a FIFO nobody reads: refused without hanging");
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  EXPECT_FALSE(con::append_hard_copy(screen_, path("fifo")));

  SCOPED_TRACE("a directory where no file can be made, whoever asks");
  EXPECT_FALSE(con::append_hard_copy(screen_, "/proc/vespad-print.txt"));

  SCOPED_TRACE("the empty path");
  EXPECT_FALSE(con::append_hard_copy(screen_, ""));
}

// Gives up the capabilities that let the superuser past file permissions,
// so that they bind this process as any user's. False when they cannot be
// given up.
bool bind_by_permissions() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (unsigned cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    const std::uint32_t bit = 1u << (cap % 32);
    data[cap / 32].effective &= ~bit;
    data[cap / 32].permitted &= ~bit;
    data[cap / 32].inheritable &= ~bit;
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Run as root too (which is how CI runs): the append is made by a child
// that permissions bind.
TEST_F(HardCopyFile, FailsInADirectoryWithoutWritePermission) {
  const std::string sub = path("locked");
  const std::string file = sub + "/vespad-print.txt";
  ASSERT_EQ(::mkdir(sub.c_str(), 0555), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!bind_by_permissions() || ::access(sub.c_str(), W_OK) == 0) ::_exit(2);
    ::_exit(con::append_hard_copy(screen_, file) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "file permissions cannot be made to bind here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the append succeeded";
  struct stat st;
  EXPECT_NE(::stat(file.c_str(), &st), 0) << "a file was made in the locked directory";
}

// Appends in a child process whose file size limit is `limit` bytes (with
// SIGXFSZ ignored, so the write fails instead of killing it). Returns what
// append_hard_copy returned there.
bool append_with_size_limit(const con::Screen& screen, const std::string& p, rlim_t limit) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(2);
    ::_exit(con::append_hard_copy(screen, p) ? 1 : 0);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "the child died by signal " << WTERMSIG(status);
  EXPECT_NE(WEXITSTATUS(status), 2) << "setrlimit failed";
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// A full disk or the file size limit stops the append part way: the file is
// cut back to what it held, and the next copy starts on a fresh page.
TEST_F(HardCopyFile, AppendThatFailsPartWayLeavesTheFileAsItWas) {
  const std::string before = "earlier copy\n\f";
  const std::size_t page = con::hard_copy_text(screen_).size();
  struct Case {
    const char* name;
    std::size_t room;  // bytes the limit allows beyond the file's present size
  };
  const Case cases[] = {
      {"no room at all", 0},
      {"room for one byte", 1},
      {"room for half the page", page / 2},
      {"room for all but the last byte", page - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = path("vespad-print.txt");
    write_file(p, before);
    EXPECT_FALSE(append_with_size_limit(screen_, p, before.size() + c.room));
    EXPECT_EQ(contents(p), before);

    ASSERT_TRUE(con::append_hard_copy(screen_, p));
    EXPECT_EQ(contents(p), before + con::hard_copy_text(screen_));
  }

  // The first copy, failing, leaves no empty file where there was none.
  for (rlim_t room : {rlim_t{0}, rlim_t{1}}) {
    SCOPED_TRACE("no file before, room for " + std::to_string(room));
    const std::string p = path("first.txt");
    EXPECT_FALSE(append_with_size_limit(screen_, p, room));
    struct stat st;
    EXPECT_NE(::lstat(p.c_str(), &st), 0) << "a file was left";
  }

  SCOPED_TRACE("room for the whole page");
  const std::string p = path("roomy.txt");
  write_file(p, before);
  EXPECT_TRUE(append_with_size_limit(screen_, p, before.size() + page));
  EXPECT_EQ(contents(p), before + con::hard_copy_text(screen_));
}

}  // namespace
