// The one number prompt, by the rules of each prompt's row of the limits
// table: what an empty entry, a 0, a number out of range, one beyond a
// double and an odd text do. The texts are handed to it as typed.
#include "screen/number_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/scripted_backend.h"
#include "model/limits.h"
#include "screen/status_line.h"

namespace {

using vespad::EntryRule;
using vespad::NumberAnswer;
using Kind = NumberAnswer::Kind;

// A prompt under test needs a console for its bells and its row 25 notices, but no keys: each test
// passes the typed texts through a callback instead.
class NumberPrompt : public ::testing::Test {
 protected:
  // With the status line as the console's listener, a refusal reaches row 25, where the tests read
  // it back.
  void SetUp() override { con::attach(backend_, &vespad::attach_status_line()); }
  // Runs before backend_ is destroyed, so the console is not left attached to a backend that is
  // gone.
  void TearDown() override { con::detach(); }
  con::ScriptedBackend backend_;
};

TEST_F(NumberPrompt, EachRowKeepsItsOwnRules) {
  // The kind is what separates answers of the same value: an empty X is a value of 0, an empty Z0
  // is ended with 0, and a blank power is kept with 0.
  struct Case {
    const char* name;
    const EntryRule& rule;
    std::vector<std::string> typed;  // the texts in turn; the last is answered
    Kind kind;
    double value;
    int bells;
    bool ended;          // on_end ran (before the bell)
    std::string notice;  // the newest on row 25 ("": none)
  };
  // 1e400 is beyond the largest double, about 1.8e308, and is expected to bring the same range
  // text as any other refusal.
  const std::string react_range = vespad::kElemReactLimit.describe();
  // Every refused text costs one bell and one more read. For the load frequency, 0.4 and 600 are
  // refused and 1 is taken, which makes three reads and two bells.
  const Case cases[] = {
      {"an empty reactance gives up with the bell",
       vespad::kElemReactEntry,
       {""},
       Kind::ended,
       0,
       1,
       true,
       ""},
      {"a 0 reactance too", vespad::kElemReactEntry, {"0"}, Kind::ended, 0, 1, true, ""},
      {"1e400 asks again",
       vespad::kElemReactEntry,
       {"1e400", "-25"},
       Kind::value,
       -25,
       1,
       false,
       react_range},
      {"an odd text is read as its number, and said",
       vespad::kElemReactEntry,
       {"12,5"},
       Kind::value,
       12,
       0,
       false,
       "read 12; ignored \",5\""},
      {"an empty load frequency abandons the point",
       vespad::kLoadFreqEntry,
       {""},
       Kind::ended,
       0,
       1,
       true,
       ""},
      {"a load frequency out of range is asked again",
       vespad::kLoadFreqEntry,
       {"0.4", "600", "1"},
       Kind::value,
       1,
       2,
       false,
       vespad::kLoadFreqLimit.describe()},
      {"an empty X is 0", vespad::kLoadXEntry, {""}, Kind::value, 0, 0, false, ""},
      {"an X beyond 10k is asked again",
       vespad::kLoadXEntry,
       {"-10001", "-10000"},
       Kind::value,
       -10000,
       1,
       false,
       vespad::kLoadXLimit.describe()},
      {"an empty Z0 clears it", vespad::kZ0Entry, {""}, Kind::ended, 0, 1, true, ""},
      {"a Z0 above 1000 is asked again",
       vespad::kZ0Entry,
       {"1001", "50"},
       Kind::value,
       50,
       1,
       false,
       vespad::kZ0Limit.describe()},
      {"a blank power keeps it", vespad::kPowerEntry, {"   "}, Kind::kept, 0, 0, false, ""},
      {"a 0 power is out of range",
       vespad::kPowerEntry,
       {"0", ""},
       Kind::kept,
       0,
       1,
       false,
       vespad::kPowerLimit.describe()},
      {"a Q of 0 is none", vespad::kQEntry, {"0"}, Kind::value, 0, 0, false, ""},
      {"a Q must be one number",
       vespad::kQEntry,
       {"50x", "50 "},
       Kind::value,
       50,
       1,
       false,
       vespad::kQLimit.describe()},
      {"a Q below 1 is refused",
       vespad::kQEntry,
       {"0.5", " "},
       Kind::kept,
       0,
       1,
       false,
       vespad::kQLimit.describe()},
      {"a modulation peak of 0 is a value",
       vespad::kModulationEntry,
       {"0"},
       Kind::value,
       0,
       0,
       false,
       ""},
      {"a carrier's frequency of 0 removes it",
       vespad::kOtherFreqEntry,
       {"0"},
       Kind::value,
       0,
       0,
       false,
       ""},
      {"a new carrier's frequency takes no 0",
       vespad::kNewOtherFreqEntry,
       {"0", ""},
       Kind::kept,
       0,
       1,
       false,
       vespad::kLoadFreqLimit.describe()},
      {"a trap's 0 coil gives it up in silence",
       vespad::kTrapCoilEntry,
       {"0"},
       Kind::ended,
       0,
       0,
       true,
       ""},
      {"a VSWR limit of 1 is refused, 0 is none",
       vespad::kVswrEntry,
       {"1", "0"},
       Kind::value,
       0,
       1,
       false,
       vespad::kVswrLimit.describe()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one fixture, so the status line is attached afresh for each, to keep a notice
    // of the row before from passing for this one's.
    vespad::attach_status_line();
    con::attach(backend_, &vespad::attach_status_line());
    // The backend's count runs on through the whole table, so each row is measured as a difference
    // from here.
    const int bells_before = backend_.bells();
    std::size_t reads = 0;
    // Stays -1 if on_end never runs; otherwise it holds the bells this row had rung by then.
    int bells_at_end = -1;
    // The empty third argument names no refusal text, which leaves the limit's own describe() as
    // the notice.
    const NumberAnswer answer = vespad::ask_number(
        c.rule,
        [&] {
          // This expectation does not stop the test, so the next line must still guard the index
          // and hands back an empty text once the typed ones are used up.
          EXPECT_LT(reads, c.typed.size()) << "asked once too often";
          return reads < c.typed.size() ? c.typed[reads++] : std::string();
        },
        {}, [&] { bells_at_end = backend_.bells() - bells_before; });
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(answer.value, c.value);
    // Catches a text accepted too early: taking 0.4 as the load frequency would leave reads at 1
    // instead of 3.
    EXPECT_EQ(reads, c.typed.size());
    EXPECT_EQ(backend_.bells() - bells_before, c.bells);
    EXPECT_EQ(bells_at_end, c.ended ? 0 : -1);  // the screen first, then the bell
    const std::string row = con::screen().row_text(25);
    if (!c.notice.empty()) {
      // row_text gives the full 80 columns padded with blanks, so only the notice's own length is
      // compared.
      EXPECT_EQ(row.substr(0, c.notice.size()), c.notice);
    }
  }
}

// The refusal a prompt names instead of the limit's own text, and a rule
// whose end is silent.
TEST_F(NumberPrompt, SaysItsOwnRefusalAndEndsQuietlyWhereTold) {
  // Built here and not taken from the table, to join a 0 that ends the entry with an end that
  // rings no bell.
  const EntryRule quiet{&vespad::kCoilLimit, vespad::ZeroEntry::ends_entry, false, true};
  // The first text is refused and asked again, the second ends the entry; a third question would
  // make at() throw.
  std::vector<std::string> typed = {"0.0001", "0"};
  std::size_t at = 0;
  const NumberAnswer answer = vespad::ask_number(
      quiet, [&] { return typed.at(at++); }, "the coil is 1 nH to 100 mH");
  EXPECT_EQ(answer.kind, Kind::ended);
  EXPECT_EQ(backend_.bells(), 1);  // the refusal's alone
  // The notice is 26 characters long and must still stand after the 0 has ended the entry.
  EXPECT_EQ(con::screen().row_text(25).substr(0, 26), "the coil is 1 nH to 100 mH");
}

}  // namespace
