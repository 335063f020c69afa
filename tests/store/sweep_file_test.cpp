// A sweep on disk: its place kept relative to the network file, a path
// that is no regular file refused, and a file read in pieces as its text.
#include "store/sweep_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "measure/sweep.h"
#include "support/files.h"
#include "support/sweep_read.h"

namespace {

using namespace vespad;

TEST(SweepFile, ThePathIsKeptAgainstTheNetworkFilesDirectory) {
  struct Case {
    std::string measurement, network, resolved;
  } resolve[] = {
      {"tower.s1p", "sites/a/net.toml", "sites/a/tower.s1p"},
      {"../b/tower.s1p", "sites/a/net.toml", "sites/b/tower.s1p"},
      {"/data/tower.s1p", "sites/a/net.toml", "/data/tower.s1p"},
      {"tower.s1p", "net.toml", "tower.s1p"},
      {"tower.s1p", "-", "tower.s1p"},
  };
  for (const Case& c : resolve)
    EXPECT_EQ(store::resolve_measurement(c.measurement, c.network), c.resolved) << c.measurement;
  EXPECT_EQ(store::measurement_for("/site/sweeps/t.s1p", "/site/net.toml"), "sweeps/t.s1p");
  EXPECT_EQ(store::measurement_for("/elsewhere/t.s1p", "/site/net.toml"), "/elsewhere/t.s1p");
}

// A network file read through a symbolic link (batch commands read one)
// names its sweep from the folder it was saved in, where the link leads,
// not from the link's: else the sweep beside it is missing, and a fit's
// output names a sweep that is not there.
TEST(SweepFile, ANetworkFileReachedByALinkNamesItsSweepFromWhereItIs) {
  char tmpl[] = "/tmp/vespad-sweep-link-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = std::filesystem::canonical(tmpl).string();
  std::filesystem::create_directories(dir + "/job");
  std::filesystem::create_directories(dir + "/elsewhere");
  test::write_bytes(dir + "/job/net.toml", "format = 1\n");
  std::filesystem::create_symlink("../job/net.toml", dir + "/elsewhere/net.toml");
  std::filesystem::create_symlink(dir + "/elsewhere/net.toml", dir + "/chained.toml");
  struct Case {
    std::string network, resolved;
  } cases[] = {
      {dir + "/elsewhere/net.toml", dir + "/job/tower.s1p"},
      {dir + "/chained.toml", dir + "/job/tower.s1p"},
      {dir + "/job/net.toml", dir + "/job/tower.s1p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.network);
    EXPECT_EQ(store::resolve_measurement("tower.s1p", c.network), c.resolved);
  }
  EXPECT_EQ(store::resolve_measurement("../sweeps/t.s1p", dir + "/elsewhere/net.toml"),
            dir + "/sweeps/t.s1p");
  std::filesystem::remove_all(dir);
}

// A file that is missing, or not a regular file, is refused as such: its
// kind, where, the line that says it, and the system's words alone where
// they end it. A link whose file is gone is there (unreadable), not missing.
TEST(SweepFile, ASweepThatIsNotARegularFileIsRefused) {
  char tmpl[] = "/tmp/vespad-sweep-file-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::filesystem::create_symlink(dir + "/nowhere.s1p", dir + "/link.s1p");
  struct Case {
    const char* name;
    std::string path;
    outcome::ErrorCode code;
    std::string after, cause;
  } cases[] = {
      {"missing", "/nonexistent/t.s1p", outcome::ErrorCode::not_found,
       ": No such file or directory", "No such file or directory"},
      {"a link to nothing", dir + "/link.s1p", outcome::ErrorCode::io,
       ": No such file or directory", "No such file or directory"},
      {"a directory", "/tmp", outcome::ErrorCode::invalid, ": not a regular file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const outcome::Expected<measure::Sweep> read = store::read_sweep_file(c.path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, c.code);
    EXPECT_EQ(read.error().where, c.path);
    EXPECT_EQ(read.error().text, c.path + c.after);
    EXPECT_EQ(read.error().after_where(), c.after);
    EXPECT_EQ(read.error().cause, c.cause);
  }
  std::filesystem::remove_all(dir);
}

// A file larger than the pieces it is read in reads as its text does.
TEST(SweepFile, AFileReadsAsItsText) {
  char tmpl[] = "/tmp/vespad-sweep-file-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::string text = "! tower\r\n# kHz Z RI R 50\r\n";
  for (int i = 0; i < 40000; ++i)
    text += std::to_string(500 + i) + ".25 " + std::to_string(0.7 + i * 1e-5) + " -" +
            std::to_string(0.1 + i * 2e-5) + (i % 1000 == 0 ? " ! marker\r\n" : "\r\n");
  ASSERT_GT(text.size(), std::size_t{1} << 20);
  test::write_bytes(dir + "/big.s1p", text);
  test::write_bytes(dir + "/empty.s1p", "");
  measure::Sweep from_file, from_text;
  std::string error;
  ASSERT_TRUE(test::read_into(from_text, error, measure::read_sweep(text, dir + "/big.s1p")))
      << error;
  ASSERT_TRUE(test::read_into(from_file, error, store::read_sweep_file(dir + "/big.s1p"))) << error;
  EXPECT_EQ(from_file.samples.size(), 40000u);
  EXPECT_EQ(from_file.samples, from_text.samples);
  EXPECT_EQ(from_file.notices, from_text.notices);
  EXPECT_FALSE(test::read_into(from_file, error, store::read_sweep_file(dir + "/empty.s1p")));
  EXPECT_EQ(error, dir + "/empty.s1p:1:1: no samples: the sweep holds no data");
  std::filesystem::remove_all(dir);
}

}  // namespace
