// A sweep on disk: its place kept relative to the network file, and a path
// that is no regular file refused.
#include "store/sweep_file.h"

#include <gtest/gtest.h>

#include <string>

#include "measure/sweep.h"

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

TEST(SweepFile, ASweepThatIsNotARegularFileIsRefused) {
  measure::Sweep s;
  std::string error;
  EXPECT_FALSE(store::read_sweep_file("/nonexistent/t.s1p", s, error));
  EXPECT_EQ(error, "/nonexistent/t.s1p: No such file or directory");
  EXPECT_FALSE(store::read_sweep_file("/tmp", s, error));
  EXPECT_EQ(error, "/tmp: not a regular file");
}

}  // namespace
