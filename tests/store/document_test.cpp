// Network files on disk: the lock, the kept mode, refusals that leave the
// file alone, failed saves, a file system without locks, and atomicity
// under kill -9.
#include "store/document.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "store/network_file.h"
#include "support/flock_switch.h"

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_bytes(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

vespad::Snapshot network(double r) {
  vespad::Snapshot s;
  s.loads[0] = {1, r, 10};
  s.z0 = 50;
  s.label = "test";
  return s;
}

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vespad-store-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const char* name) const { return dir + "/" + name; }

  std::string dir;
};

TEST_F(DocumentTest, NewFileIsCreatedAtTheFirstSaveWithTheUmasksMode) {
  std::string file = path("new.toml");
  vespad::Snapshot model = network(7);
  std::string error;
  auto doc = store::Document::open(file, model, error);
  ASSERT_TRUE(doc) << error;
  EXPECT_EQ(model, vespad::Snapshot{}) << "a file not there yet is an empty network";
  EXPECT_FALSE(fs::exists(file));
  mode_t old = ::umask(027);
  bool saved = doc->save(network(50), error);
  ::umask(old);
  ASSERT_TRUE(saved) << error;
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
  vespad::Snapshot model;
  std::string error;
  auto doc = store::Document::open(file, model, error);
  ASSERT_TRUE(doc) << error;
  EXPECT_EQ(model, network(50));
  ASSERT_TRUE(doc->save(network(60), error)) << error;
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  // The rename put a new file at the path; it is locked as the old one was.
  vespad::Snapshot other;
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
  vespad::Snapshot model = network(5);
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
  vespad::Snapshot model;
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
  vespad::Snapshot model;
  std::string error;
  auto doc = store::Document::open(file, model, error);
  ASSERT_TRUE(doc);
  fs::remove(sub);
  EXPECT_FALSE(doc->save(network(50), error));
  EXPECT_EQ(error, "No such file or directory");
  fs::create_directory(sub);
  ASSERT_TRUE(doc->save(network(50), error)) << error;
  EXPECT_EQ(read_bytes(file), store::format_network(network(50)));
}

TEST_F(DocumentTest, FileThatAppearsMeanwhileIsNotOverwritten) {
  std::string file = path("net.toml");
  vespad::Snapshot model;
  std::string error;
  auto doc = store::Document::open(file, model, error);
  ASSERT_TRUE(doc);
  write_bytes(file, "someone else's\n");
  EXPECT_FALSE(doc->save(network(50), error));
  EXPECT_EQ(error, "a file of that name appeared meanwhile; it is not overwritten");
  EXPECT_EQ(read_bytes(file), "someone else's\n");
}

// Where flock is refused (ENOLCK on a network file system), the file is
// read all the same and the document says it is not locked; its saves then
// need no lock either.
TEST_F(DocumentTest, FileSystemWithoutLocksIsReadAndSaysSo) {
  std::string file = path("net.toml");
  write_bytes(file, store::format_network(network(50)));
  vespad::Snapshot model;
  std::string error;
  {
    test::FlockFails no_locks;
    auto doc = store::Document::open(file, model, error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(model, network(50));
    EXPECT_EQ(doc->lock_problem().code, store::ErrorCode::lock_unsupported);
    EXPECT_EQ(doc->lock_problem().text, file + " cannot be locked (No locks available)");
    EXPECT_TRUE(doc->save(network(60), error)) << error;
  }
  EXPECT_EQ(read_bytes(file), store::format_network(network(60)));
  auto locked = store::Document::open(file, model, error);
  ASSERT_TRUE(locked) << error;
  EXPECT_FALSE(locked->lock_problem());
}

// A writer saving two versions by turns is killed at random instants; what
// is left at the path must always be one of them, whole.
TEST_F(DocumentTest, KillNineLeavesTheOldOrTheNewVersion) {
  std::string file = path("net.toml");
  vespad::Snapshot small = network(50);
  vespad::Snapshot big = network(75);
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
      std::string error;
      for (unsigned k = 0;; ++k)
        store::write_atomically(file, versions[k % 2], -1, false, nullptr, error);
    }
    ::usleep(static_cast<useconds_t>(pause_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string left = read_bytes(file);
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(left == versions[0] || left == versions[1]) << left;
    vespad::Snapshot back;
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

}  // namespace
