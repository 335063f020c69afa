// The main of every unit test program: before any test runs, HOME and
// XDG_STATE_HOME point at a temporary directory of the program's own
// (removed at its end), so that nothing a test does reaches the user's own
// files or sessions, whether the program runs under ctest or by hand.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class OwnHome : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/vespad-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("vespad tests: a temporary HOME");
      std::abort();  // a test must never run against the user's own HOME
    }
    root_ = pattern;
    std::filesystem::create_directory(root_ + "/home");
    ::setenv("HOME", (root_ + "/home").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root_ + "/home/.local/state").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::string root_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new OwnHome);  // gtest owns it
  return RUN_ALL_TESTS();
}
