// Pasted codes at the main menu: none of them is a key there.
#include <gtest/gtest.h>

#include <vector>

#include "console/key_codes.h"
#include "support/key_script.h"
#include "support/run_program.h"

namespace {

namespace key = con::key;
using con::keys;
using con::operator+;

// Each would end the run (Q, Enter, PgDn's scan code) or start over (S) if
// its codes reached the main menu as keys.
TEST(PastedCodes, NeverActAsKeysAtTheMainMenu) {
  const test::Run start = test::run_program(std::vector<int>{});
  struct Case {
    const char* name;
    std::vector<int> codes;
  };
  const std::vector<Case> cases = {
      {"pasted Q", {key::kPasteBegin, 'Q', key::kPasteEnd}},
      {"pasted q and S", {key::kPasteBegin, 'q', 'S', key::kPasteEnd}},
      {"pasted scan code of PgDn", {key::kPasteBegin, key::kScanPgDn, key::kPasteEnd}},
      {"empty paste", {key::kPasteBegin, key::kPasteEnd}},
      {"unshowable character", {key::kUnshowable}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::Run run = test::run_program(c.codes);
    EXPECT_FALSE(run.ended);
    EXPECT_EQ(run.screen, start.screen);
    // The menu still takes keys afterwards: q ends the run.
    EXPECT_TRUE(test::run_program(c.codes + keys("q")).ended);
  }
}

}  // namespace
