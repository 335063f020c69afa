#include "help/pager.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"
#include "help/help_pages.h"
#include "help/page_checks.h"

namespace {

using help_test::expect_page;

// Called on its own, over a screen of every character and colour, with a
// small text window set: the pages take the whole screen and every cell comes
// back with its attribute.
class PagerOnItsOwn : public ::testing::Test {
 protected:
  void SetUp() override {
    con::attach(backend_);
    con::Screen& s = con::screen();
    // Codes of the whole 16-bit range, 256 and up (braille, Cyrillic) too.
    for (int n = 0; n < con::kCols * con::kRows; ++n) {
      s.cells[n].ch = static_cast<std::uint16_t>(n * 29 + 3);
      s.cells[n].attr = static_cast<std::uint8_t>(n * 13 + 1);
    }
    saved_ = s.cells;
    con::set_window(10, 5, 40, 20);
    con::go_to(3, 4);
  }
  void TearDown() override { con::detach(); }

  con::ScriptedBackend backend_;
  decltype(con::Screen::cells) saved_{};
};

// page() on its own: each call hides the cursor and keeps its shape, however
// often it runs.
TEST_F(PagerOnItsOwn, EachPageKeepsTheCursorHiddenWithItsShape) {
  con::set_window(1, 1, con::kCols, con::kRows);
  for (int pg : {0, 1, 1, 3, 4}) {
    SCOPED_TRACE("page " + std::to_string(pg + 1));
    vespad::page(pg);
    expect_page(con::screen(), pg);
    EXPECT_EQ(con::screen().shape_start, 38);
    EXPECT_EQ(con::screen().shape_end, 7);
  }
}

// The keys that turn the pages, at the first page, one inside and the
// last: a key code and a scan code alike (P is the down arrow's).
TEST(HelpKey, TurnsWithinThePagesAndLeavesAtEsc) {
  namespace key = con::key;
  using Kind = vespad::HelpTurn::Kind;
  constexpr int kLast = vespad::kHelpPages - 1;
  struct Case {
    const char* name;
    int page, code;
    Kind kind;
    int to;
  };
  const Case cases[] = {
      {"Enter on the first", 0, key::kEnter, Kind::turned, 1},
      {"down on the first", 0, key::kScanDown, Kind::turned, 1},
      {"PgDn inside", 4, key::kScanPgDn, Kind::turned, 5},
      {"Enter on the last stays", kLast, key::kEnter, Kind::turned, kLast},
      {"up inside", 4, key::kScanUp, Kind::turned, 3},
      {"PgUp on the first stays", 0, key::kScanPgUp, Kind::turned, 0},
      {"up on the last", kLast, key::kScanUp, Kind::turned, kLast - 1},
      {"Esc", 3, key::kEsc, Kind::leave, 3},
      {"a letter", 3, 'x', Kind::ignored, 3},
      {"Home", 3, key::kScanHome, Kind::ignored, 3},
      {"space", 0, ' ', Kind::ignored, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vespad::HelpTurn turn = vespad::help_key(c.page, c.code);
    EXPECT_EQ(turn.kind, c.kind);
    EXPECT_EQ(turn.page, c.to);
  }
}

}  // namespace
