// The function-key commands through the whole program: where F2 to F7 work
// (the main menu and the element sub-menu), where they do nothing (the load
// sub-menu, inside a typed value), and that each change is one undo step.
#include "screen/commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"
#include "model/network.h"
#include "screen/main_menu.h"
#include "screen/modes.h"
#include "screen/session.h"
#include "support/run_program.h"

namespace {

namespace key = con::key;
using con::extended_key;
using con::keys;
using con::operator+;
using Keys = std::vector<int>;

// Load point 1 (1 MHz, 25 + j10 ohms), Z0 = 50 and one series element of
// 100 ohms: ends at the element sub-menu.
const Keys kNetwork = keys("l11\r25\r10\rs50\r\rees100\r1\r");
const Keys kAtMain = kNetwork + keys("\r");
const Keys kAtLoads = kAtMain + keys("l");

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct Command {
  const char* name;
  int scan;
  // What shows once the key has acted (the keys then run out).
  std::function<bool(const test::Run&)> acted;
};

const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"F2 chart", key::kScanF2,
       [](const test::Run& r) { return r.row(25).rfind("Esc back   F3 details", 0) == 0; }},
      {"F3 details", key::kScanF3,
       [](const test::Run& r) { return r.row(25).rfind("Esc  P power", 0) == 0; }},
      {"F4 tune", key::kScanF4,
       [](const test::Run& r) { return r.row(24).rfind("TUNE #1", 0) == 0; }},
      {"F5 follow", key::kScanF5,
       [](const test::Run& r) {
         return vespad::network.follow_frequency && ends_with(r.row(2), vespad::kFollowMarker);
       }},
      {"F6 design", key::kScanF6,
       [](const test::Run& r) { return r.row(24).rfind("DESIGN for load point 1", 0) == 0; }},
      {"F7 band", key::kScanF7,
       [](const test::Run& r) {
         return r.row(1).rfind("BAND  carrier 1.0000 MHz", 0) == 0 &&
                r.row(25).rfind("Esc back  O offsets", 0) == 0;
       }},
  };
  return list;
}

TEST(Commands, F2ToF7ActAtTheMainMenuAndTheElementSubMenu) {
  for (const auto& [place, at] :
       {std::pair{"main menu", kAtMain}, {"element sub-menu", kNetwork}}) {
    for (const Command& c : commands()) {
      SCOPED_TRACE(std::string(place) + ": " + c.name);
      test::Run run = test::run_program(at + extended_key(c.scan));
      EXPECT_TRUE(c.acted(run)) << "row 24: " << run.row(24) << "\nrow 25: " << run.row(25);
    }
  }
}

// At the load sub-menu and inside a typed value the keys change nothing: the
// screen stays as it was, no bell, and what is typed next goes on as if the
// key had not come.
TEST(Commands, F2ToF7DoNothingAtTheLoadSubMenuOrInsideATypedValue) {
  for (const Command& c : commands()) {
    SCOPED_TRACE(std::string("load sub-menu: ") + c.name);
    test::Run before = test::run_program(kAtLoads);
    test::Run run = test::run_program(kAtLoads + extended_key(c.scan));
    for (int r = 1; r <= con::kRows; ++r) EXPECT_EQ(run.row(r), before.row(r)) << "row " << r;
    EXPECT_EQ(run.bells, before.bells);
    EXPECT_FALSE(vespad::network.follow_frequency);
    // The sub-menu still takes its keys: Z0 is set again.
    test::run_program(kAtLoads + extended_key(c.scan) + keys("s75\r"));
    EXPECT_EQ(vespad::network.line_zo, 75);
  }
  struct Entry {
    const char* name;
    Keys before, after;
    std::function<bool()> took;
  };
  const std::vector<Entry> entries = {
      {"element reactance", kNetwork + keys("es"), keys("-40\r2\r"),
       [] { return vespad::network.elem_no == 2 && vespad::network.elem_react[2] == -40; }},
      {"element frequency", kNetwork + keys("ep-40\r"), keys("2\r"),
       [] { return vespad::network.elem_no == 2 && vespad::network.elem_freq[2] == 2; }},
      {"load cell", kAtLoads + keys("2"), keys("3\r60\r0\r"),
       [] { return vespad::network.freq[2] == 3 && vespad::network.r[2] == 60; }},
      {"Z0", kAtLoads + keys("s"), keys("75\r"), [] { return vespad::network.line_zo == 75; }},
  };
  for (const Entry& e : entries) {
    for (const Command& c : commands()) {
      SCOPED_TRACE(std::string(e.name) + ": " + c.name);
      test::Run before = test::run_program(e.before);
      test::Run run = test::run_program(e.before + extended_key(c.scan));
      for (int r = 1; r <= 23; ++r) EXPECT_EQ(run.row(r), before.row(r)) << "row " << r;
      EXPECT_EQ(run.row(24), before.row(24));
      test::run_program(e.before + extended_key(c.scan) + e.after);
      EXPECT_TRUE(e.took());
      EXPECT_FALSE(vespad::network.follow_frequency);
    }
  }
}

// A command that changes the network is one undo step; one that changes
// nothing is none.
TEST(Commands, EachChangeIsOneUndoStep) {
  const Keys up = extended_key(key::kScanUp);
  struct Case {
    const char* name;
    Keys k;
    int steps;
    std::function<bool()> model;
  };
  const std::vector<Case> cases = {
      {"F5", extended_key(key::kScanF5), 1, [] { return vespad::network.follow_frequency; }},
      {"F5 twice", extended_key(key::kScanF5) + extended_key(key::kScanF5), 2,
       [] { return !vespad::network.follow_frequency; }},
      {"F4, a step, Enter", extended_key(key::kScanF4) + up + keys("\r"), 1,
       [] { return vespad::network.elem_react[1] > 100.5; }},
      {"F4, a step, Esc", extended_key(key::kScanF4) + up + keys("\x1b"), 0,
       [] { return vespad::network.elem_react[1] == 100; }},
      {"F6 L, Enter", extended_key(key::kScanF6) + keys("L\r"), 1,
       [] { return vespad::network.elem_no == 2; }},
      {"F6 given up", extended_key(key::kScanF6) + keys("\r"), 0,
       [] { return vespad::network.elem_no == 1; }},
      {"F3, P 2, Esc", extended_key(key::kScanF3) + keys("P2\r\x1b"), 1,
       [] { return vespad::network.power_kw == 2; }},
      {"F2, F3, P 2, Esc",
       extended_key(key::kScanF2) + extended_key(key::kScanF3) + keys("p2\r\x1b"), 1,
       [] { return vespad::network.power_kw == 2; }},
      {"F3, P the same, Esc", extended_key(key::kScanF3) + keys("P1\r\x1b"), 0,
       [] { return vespad::network.power_kw == 1; }},
      {"F2, Esc", extended_key(key::kScanF2) + keys("\x1b"), 0, [] { return true; }},
      // On the details page each change is a step of its own: the two Q
      // values of Q together, each setting apart.
      {"F3, P, Q, M, V, I, Esc",
       extended_key(key::kScanF3) + keys("P2\rQ200\r2000\rM100\rV0\rI50\r\x1b"), 5,
       [] {
         return vespad::network.power_kw == 2 && vespad::network.q_inductor == 200 &&
                vespad::network.q_capacitor == 2000 && vespad::network.modulation_peak_pct == 100 &&
                vespad::network.margin_voltage_pct == 0 && vespad::network.margin_current_pct == 50;
       }},
      {"F3, E 1 Q 300, Esc", extended_key(key::kScanF3) + keys("E1\r300\r\x1b"), 1,
       [] { return vespad::network.elem_q[1] == 300; }},
      {"F3, Q and M kept, Esc", extended_key(key::kScanF3) + keys("Q\r\rM125\rE\r\x1b"), 0,
       [] {
         return vespad::network.q_inductor == 0 && vespad::network.modulation_peak_pct == 125;
       }},
      // On the band page, whichever key opened it, each change is a step of
      // its own, as on the details page.
      {"F7, O and L, Esc", extended_key(key::kScanF7) + keys("O5 20\rL90\r\x1b"), 2,
       [] {
         return vespad::network.band_offsets_khz.size() == 2 && vespad::network.line_degrees == 90;
       }},
      {"F7, Esc", extended_key(key::kScanF7) + keys("\x1b"), 0, [] { return true; }},
  };
  for (const auto& [place, at] :
       {std::pair{"main menu", kAtMain}, {"element sub-menu", kNetwork}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(place) + ": " + c.name);
      // Steps counted in the run's own session, read before it ends, less
      // those the typing of the network itself made.
      auto steps_of = [](const Keys& k) {
        const test::ProgramRun run(k);
        return vespad::undo_steps();
      };
      int built = steps_of(at);
      EXPECT_EQ(steps_of(at + c.k) - built, c.steps);
      EXPECT_TRUE(c.model());
    }
  }
}

}  // namespace

namespace {

// F7 (or Alt+7, which the decoder makes F7) with nothing to show the band
// of opens the band page all the same, saying what is missing and how to
// set it, as B on the chart does; Esc brings back the data screen as it was.
TEST(Commands, F7WithoutACarrierOrZ0SaysWhatIsMissing) {
  struct Row {
    const char* name;
    Keys at;
    const char* says;
  };
  const Row rows[] = {
      {"nothing entered", {}, "The carrier is load point 1's frequency, and it is empty."},
      {"load point 2 alone", keys("l21\r25\r10\rs50\r\r"),
       "The carrier is load point 1's frequency, and it is empty."},
      {"no Z0", keys("l11\r25\r10\r\r"), "The band's VSWR is against Z0, and Z0 is not set."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::Run by_b = test::run_program(row.at + extended_key(key::kScanF2) + keys("B"));
    test::Run run = test::run_program(row.at + extended_key(key::kScanF7));
    EXPECT_EQ(run.row(12).find(row.says), 4u) << run.row(12);
    EXPECT_EQ(run.screen.cells, by_b.screen.cells) << "the same page as B on the chart";
    test::Run before = test::run_program(row.at);
    test::Run back = test::run_program(row.at + extended_key(key::kScanF7) + keys("\x1b"));
    // Rows 1 to 24: a notice on row 25 (results need Z0) goes at the key.
    for (int r = 1; r < con::kRows; ++r) EXPECT_EQ(back.row(r), before.row(r)) << "row " << r;
  }
}

// Ctrl+U after two changes on the details page takes back the last alone
// and names it.
TEST(Commands, TheDetailsPageChangesUndoOneByOne) {
  test::Run run =
      test::run_program(kAtMain + extended_key(key::kScanF3) + keys("Q250\r\rM90\r\x1b\x15"));
  EXPECT_EQ(vespad::network.modulation_peak_pct, 125);
  EXPECT_EQ(vespad::network.q_inductor, 250);
  EXPECT_EQ(test::trimmed_row(run.screen, 25), "undone: set modulation peak");
}

}  // namespace
