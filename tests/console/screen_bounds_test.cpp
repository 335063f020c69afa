// A cell off the 80x25 screen is a fault of the caller: debug and sanitizer
// builds stop at it instead of writing past the cells.
#include <gtest/gtest.h>

#include "console/screen.h"

namespace {

TEST(ScreenDeathTest, CellOffTheScreenIsCaught) {
#ifdef NDEBUG
  GTEST_SKIP() << "the bounds are checked in debug and sanitizer builds";
#else
  struct Case {
    int col, row;
  };
  const Case cases[] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {81, 25}, {-1, -1}};
  con::Screen s;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell (" << c.col << ", " << c.row << ")");
    EXPECT_DEATH(s.at(c.col, c.row).ch = 'x', "");
    const con::Screen& view = s;
    EXPECT_DEATH((void)view.at(c.col, c.row), "");
  }
  // The corners themselves are cells.
  s.at(1, 1).ch = 'a';
  s.at(80, 25).ch = 'z';
  EXPECT_EQ(s.cells.front().ch, 'a');
  EXPECT_EQ(s.cells.back().ch, 'z');
#endif
}

}  // namespace
