// The band page's keys: opened with B from the chart and details pages,
// its entries with their refusals, and what it changed as one undo step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"
#include "model/model.h"
#include "model/network.h"
#include "pages/band_fixture.h"
#include "screen/main_menu.h"
#include "screen/page_keys.h"
#include "screen/session.h"
#include "support/key_script.h"
#include "support/run_program.h"

namespace {

using namespace vespad;
using con::keys;
using con::operator+;
using pages_test::row;
using pages_test::set_tower;

// Runs the program from the model as set, with `k` typed.
Model run_keys(const std::vector<int>& k, std::string* status_row = nullptr) {
  const test::ProgramRun run(k, draft_model());
  if (status_row) *status_row = row(run.screen(), 25);
  return run.model();
}

TEST(BandPage, OffsetsAndTheLineAreSetOnThePageEachItsOwnUndoStep) {
  using con::extended_key;
  const std::vector<int> f2 = extended_key(con::key::kScanF2);
  const std::vector<int> esc = {con::key::kEsc};
  struct Case {
    const char* name;
    std::vector<int> typed;
    std::vector<double> offsets;
    double line_degrees;
    double line_z0 = 0;
  } cases[] = {
      {"two offsets for 9 kHz channels", keys("BO9 4.5\r"), {4.5, 9}, 0},
      {"an offset beyond 100 kHz asks again", keys("BO5 150\r\r"), {5, 10, 15}, 0},
      {"empty keeps them", keys("BO\r"), {5, 10, 15}, 0},
      {"a line of 45 degrees", keys("BL45\r"), {5, 10, 15}, 45},
      {"a line beyond 360 degrees asks again", keys("BL400\r\r"), {5, 10, 15}, 0},
      // Each is read as every typed value is: a sign allowed, no infinity
      // or not-a-number (which once read as 0, taking the line away).
      {"a plus sign is the number's", keys("BL+90\rO+5,10\r"), {5, 10}, 90},
      {"nan at the line asks again, the line kept", keys("BL45\rLnan\r\r"), {5, 10, 15}, 45},
      {"inf at the line asks again", keys("BL45\rLinf\r\r"), {5, 10, 15}, 45},
      {"nan among the offsets asks again", keys("BO5 nan\r\r"), {5, 10, 15}, 0},
      {"a line's impedance with a plus sign", keys("BZ+75\r"), {5, 10, 15}, 0, 75},
      {"nan at the line's impedance asks again, the impedance kept",
       keys("BZ75\rZnan\r"),
       {5, 10, 15},
       0,
       75},
      {"1e400 at the line's impedance asks again", keys("BZ75\rZ1e400\r"), {5, 10, 15}, 0, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_tower();
    Model s = run_keys(f2 + c.typed + esc);
    EXPECT_EQ(s.band_offsets_khz, c.offsets);
    EXPECT_EQ(s.line_degrees, c.line_degrees);
    EXPECT_EQ(s.tx_line_z0, c.line_z0);
  }
  // Each change is its own step, as on the details page: the first undo
  // takes back the line alone, the second the offsets.
  set_tower();
  std::string status;
  const std::vector<int> undo = {con::key::kCtrlU};
  Model s = run_keys(f2 + keys("BO4.5 9\rL90\r") + esc + undo, &status);
  EXPECT_EQ(s.band_offsets_khz, (std::vector<double>{4.5, 9}));
  EXPECT_EQ(s.line_degrees, 0);
  EXPECT_EQ(status, "undone: set line");
  set_tower();
  s = run_keys(f2 + keys("BO4.5 9\rL90\r") + esc + undo + undo, &status);
  EXPECT_EQ(s.band_offsets_khz, (std::vector<double>{5, 10, 15}));
  EXPECT_EQ(s.line_degrees, 0);
  EXPECT_EQ(status, "undone: set band offsets");
}

// Changing the offsets carries each remaining offset's VSWR limit along in
// the same undo step: a removed offset drops its limit, a new one has none.
TEST(BandPage, ChangingTheOffsetsCarriesTheirLimitsAlong) {
  using con::extended_key;
  const std::vector<int> f2 = extended_key(con::key::kScanF2);
  const std::vector<int> esc = {con::key::kEsc};
  struct Case {
    const char* name;
    std::vector<double> limits;  // of 5, 10 and 15 kHz
    const char* typed;
    std::vector<double> offsets, carried;
    const char* undone;
  } cases[] = {
      {"one added, one removed",
       {0, 1.2, 1.4},
       "BO20 10 15\r",
       {10, 15, 20},
       {1.2, 1.4, 0},
       "undone: set band offsets"},
      {"only an unlimited one left", {0, 1.2, 1.4}, "BO5\r", {5}, {0}, "undone: set band offsets"},
      {"without limits none appear", {}, "BO3 6\r", {3, 6}, {}, "undone: set band offsets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_tower();
    network.carrier_limit_vswr = 1.05;
    network.band_limits_vswr = c.limits;
    std::string status;
    Model s = run_keys(f2 + keys(c.typed) + esc, &status);
    EXPECT_EQ(s.band_offsets_khz, c.offsets);
    EXPECT_EQ(s.band_limits_vswr, c.carried);
    EXPECT_EQ(s.carrier_limit_vswr, 1.05);

    set_tower();
    network.carrier_limit_vswr = 1.05;
    network.band_limits_vswr = c.limits;
    s = run_keys(f2 + keys(c.typed) + esc + std::vector<int>{con::key::kCtrlU}, &status);
    EXPECT_EQ(s.band_offsets_khz, (std::vector<double>{5, 10, 15}));
    EXPECT_EQ(s.band_limits_vswr, c.limits) << "one undo step brings both back";
    EXPECT_EQ(status, c.undone);
  }
}

// V asks the carrier's limit, then each offset's ascending: 0 none, above
// 1 and at most 100, empty keeps it; all of it one undo step.
TEST(BandPage, VSetsTheLimitsAsOneUndoStep) {
  using con::extended_key;
  const std::vector<int> f2 = extended_key(con::key::kScanF2);
  const std::vector<int> esc = {con::key::kEsc};
  struct Case {
    const char* name;
    std::vector<double> before;  // of 5, 10 and 15 kHz; the carrier's 1.05 where not empty
    const char* typed;
    double carrier;
    std::vector<double> after;
    const char* undone;  // the undo step's name; empty: no step
  } cases[] = {
      {"the manual's example",
       {},
       "BV1.05\r\r1.2\r1.4\r",
       1.05,
       {0, 1.2, 1.4},
       "undone: set VSWR limits"},
      {"a limit of 0.5 is refused and asked again",
       {},
       "BV0.5\r1.05\r\r\r\r",
       1.05,
       {},
       "undone: set VSWR limits"},
      {"1 and beyond 100 are refused",
       {},
       "BV\r1\r101\r1.5\r\r\r",
       0,
       {1.5, 0, 0},
       "undone: set VSWR limits"},
      {"empty keeps them all", {0, 1.2, 1.4}, "BV\r\r\r\r", 1.05, {0, 1.2, 1.4}, ""},
      {"0 clears each; none left is no list",
       {0, 1.2, 1.4},
       "BV0\r\r0\r0\r",
       0,
       {},
       "undone: set VSWR limits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_tower();
    network.carrier_limit_vswr = c.before.empty() ? 0 : 1.05;
    network.band_limits_vswr = c.before;
    Model before = draft_model();
    Model s = run_keys(f2 + keys(c.typed) + esc);
    EXPECT_EQ(s.carrier_limit_vswr, c.carrier);
    EXPECT_EQ(s.band_limits_vswr, c.after);
    EXPECT_EQ(check_invariants(), "");

    set_tower();
    set_draft(before);
    std::string status;
    s = run_keys(f2 + keys(c.typed) + esc + std::vector<int>{con::key::kCtrlU}, &status);
    EXPECT_EQ(s, before);
    if (*c.undone) {
      EXPECT_EQ(status, c.undone);
    }
  }
}

// The prompts say what they ask and what is allowed, and fit row 24 with
// the entry's 10 columns after them, however long the offset and the limit
// they show (a long one leaves "0 none" to the refusal).
TEST(BandPage, TheLimitPromptsSayTheRange) {
  struct Case {
    const char* name;
    std::vector<double> offsets, limits;
    double carrier;
    const char* typed;  // input ends at the prompt shown
    std::string prompt;
  } cases[] = {
      {"the widest offset, no limit yet",
       {5, 100},
       {},
       0,
       "BV\r\r",
       "VSWR limit at \xf1"
       "100 kHz (now none), above 1, at most 100, 0 none:"},
      {"the carrier's, with a limit of seven digits",
       {5},
       {},
       1.2345678,
       "BV",
       "VSWR limit at the carrier (now 1.234568), above 1, at most 100:"},
      {"an offset of six digits with a limit of seven",
       {99.9999},
       {1.2345678},
       0,
       "BV\r",
       "VSWR limit at \xf1"
       "99.9999 kHz (now 1.234568), above 1, at most 100:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_tower();
    network.band_offsets_khz = c.offsets;
    network.band_limits_vswr = c.limits;
    network.carrier_limit_vswr = c.carrier;
    const test::ProgramRun run(con::extended_key(con::key::kScanF2) + keys(c.typed), draft_model());
    std::string prompt = row(run.screen(), 24);
    EXPECT_EQ(prompt, c.prompt);
    EXPECT_LE(prompt.size() + 1 + 10, 80u) << "the entry's 10 columns fit after it";
  }
}

}  // namespace
