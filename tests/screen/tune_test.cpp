// Tune mode, run directly on the scripted console over a drawn data screen:
// the steps, the choice of element, keep and restore, the refusals and the
// highlight.
#include "screen/tune.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/hard_copy.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"
#include "model/model.h"
#include "model/network.h"
#include "screen/data_screen.h"
#include "screen/elem_display.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "support/key_script.h"

namespace {

using namespace vespad;
using con::extended_key;
using con::keys;
using con::operator+;
using Keys = std::vector<int>;
namespace key = con::key;

// The inductance (H) or capacitance (F) that element j's reactance stands for.
double component(int j) {
  double w = 2 * M_PI * network.elem_freq[j] * 1e6;
  return network.elem_react[j] > 0 ? network.elem_react[j] / w : -1 / (w * network.elem_react[j]);
}

class TuneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_model();
    network.freq[1] = 7.1;
    network.r[1] = 20;
    network.x[1] = 0;
    network.freq[2] = 7.3;
    network.r[2] = 25;
    network.x[2] = 10;
    network.line_zo = 50;
    set_element(1, ser, 30, 7.1);
    set_element(2, par, -40, 7.1);
    set_element(3, ser, 12, 3.5);
    network.elem_no = 3;
  }
  void TearDown() override {
    con::detach();
    end_session();
  }

  static void set_element(int j, ElementType type, double react, double f) {
    network.elem_type[j] = type;
    network.elem_react[j] = react;
    network.elem_freq[j] = f;
  }

  // Commits the tables as the test set them (a session kept nowhere), draws
  // the data screen and runs tune with `codes`; what it returned.
  std::string tune(const Keys& codes) {
    begin_session(nullptr, "");
    backend_ = con::ScriptedBackend(codes);
    con::attach(backend_);
    show_data_screen(draft_model());
    bells_before_ = backend_.bells();
    return run_tune();
  }
  // Same, for keys that leave tune running: the screen when they ran out.
  con::Screen tune_until_keys_end(const Keys& codes) {
    EXPECT_THROW(tune(codes), con::InputEnded);
    return con::screen();
  }
  int bells() const { return backend_.bells() - bells_before_; }

  con::ScriptedBackend backend_;
  int bells_before_ = 0;
};

TEST_F(TuneTest, EachStepChangesTheComponentValueByItsPercentage) {
  struct Case {
    const char* name;
    int scan;
    double factor;
  };
  // A step down divides by the step up.
  const Case steps[] = {{"Up", key::kScanUp, 1.01},
                        {"Down", key::kScanDown, 1 / 1.01},
                        {"PgUp", key::kScanPgUp, 1.10},
                        {"PgDn", key::kScanPgDn, 1 / 1.10}};
  // Element 1 is a coil, element 2 a capacitor (Right once).
  for (int j : {1, 2}) {
    for (const Case& c : steps) {
      SCOPED_TRACE(std::string(c.name) + " on element " + std::to_string(j));
      SetUp();
      double before = component(j);
      double react_before = network.elem_react[j];
      Keys moves = j == 2 ? extended_key(key::kScanRight) : Keys{};
      std::string what = tune(moves + extended_key(c.scan) + keys("\r"));
      EXPECT_NEAR(component(j) / before, c.factor, 1e-14);
      EXPECT_EQ(network.elem_react[j] > 0, react_before > 0) << "the sign changed";
      // A larger capacitance is a smaller |XC|; a larger inductance a larger XL.
      bool bigger = std::fabs(network.elem_react[j]) > std::fabs(react_before);
      EXPECT_EQ(bigger, (c.factor > 1) == (react_before > 0));
      EXPECT_EQ(what, "tune element " + std::to_string(j));
      EXPECT_EQ(bells(), 0);
    }
  }
}

TEST_F(TuneTest, StepsAddUpAndOnlyTheChosenElementChanges) {
  Model start = draft_model();
  double l3 = component(3);
  std::string what = tune(extended_key(key::kScanRight) + extended_key(key::kScanRight) +
                          extended_key(key::kScanUp) + extended_key(key::kScanUp) +
                          extended_key(key::kScanPgDn) + keys("\r"));
  EXPECT_NEAR(component(3) / l3, 1.01 * 1.01 / 1.1, 1e-14);
  Model now = draft_model();
  EXPECT_EQ(now.elements[0], start.elements[0]);
  EXPECT_EQ(now.elements[1], start.elements[1]);
  EXPECT_EQ(now.elements[2].freq, start.elements[2].freq);
  EXPECT_EQ(what, "tune element 3");
}

// Whatever the order, steps and their reverses bring back exactly the
// reactance the tune began with, also for values where x * 1.01 / 1.01 is not
// x in floating point (3.97 ohms is one).
TEST_F(TuneTest, StepsAndTheirReversesComeBackExactly) {
  const Keys up = extended_key(key::kScanUp), down = extended_key(key::kScanDown);
  const Keys pgup = extended_key(key::kScanPgUp), pgdn = extended_key(key::kScanPgDn);
  const Keys right = extended_key(key::kScanRight), left = extended_key(key::kScanLeft);
  const double coil = 3.97;
  ASSERT_NE(coil * 1.01 / 1.01, coil) << "the example no longer shows the fault";
  struct Case {
    const char* name;
    Keys keys;
  };
  const std::vector<Case> cases = {
      {"Up, Down", up + down},
      {"Down, Up", down + up},
      {"PgUp, Down, PgDn, Up", pgup + down + pgdn + up},
      {"ten Up, ten Down",
       [&] {
         Keys k;
         for (int n = 0; n < 10; ++n) k = k + up;
         for (int n = 0; n < 10; ++n) k = k + down;
         return k;
       }()},
      {"interleaved with the other element", up + right + pgup + left + down + right + pgdn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    set_element(1, ser, coil, 7.1);
    Model start = draft_model();
    EXPECT_EQ(tune(c.keys + keys("\r")), "");
    EXPECT_TRUE(draft_model() == start);
    EXPECT_EQ(network.elem_react[1], coil);
    EXPECT_EQ(network.elem_react[2], -40);
    EXPECT_EQ(bells(), 0);
  }
}

TEST_F(TuneTest, TheScreenAfterStepsIsWhatAFreshDrawShows) {
  // Steps large enough that the reactance and the value outgrow their cells
  // and run over the borders, and then shrink back again: every row must end
  // as a fresh drawing of the same model shows it.
  set_element(3, ser, 9000, 7.1);
  Keys up(0);
  for (int k = 0; k < 30; ++k) up = up + extended_key(key::kScanPgUp);
  Keys down;
  for (int k = 0; k < 20; ++k) down = down + extended_key(key::kScanPgDn);
  for (const Keys& path : {up, up + down}) {
    SCOPED_TRACE(path.size());
    tune(extended_key(key::kScanRight) + extended_key(key::kScanRight) + path + keys("\r"));
    con::Screen tuned = con::screen();
    show_data_screen(draft_model());
    for (int row = 1; row <= 23; ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(tuned.row_text(row), con::screen().row_text(row));
    }
    // Every cell (attributes too) but row 25's, which shows the entry's key
    // bar while tuning until the menu puts its own back.
    for (int row = 1; row <= 24; ++row)
      for (int col = 1; col <= con::kCols; ++col)
        EXPECT_TRUE(tuned.at(col, row) == con::screen().at(col, row)) << col << "," << row;
    SetUp();
    set_element(3, ser, 9000, 7.1);
  }
}

TEST_F(TuneTest, EscPutsBackTheModelAndTheScreenExactly) {
  backend_ = con::ScriptedBackend();
  con::attach(backend_);
  show_data_screen(draft_model());
  Model start = draft_model();
  con::Screen start_screen = con::screen();
  std::string what =
      tune(extended_key(key::kScanUp) + extended_key(key::kScanRight) +
           extended_key(key::kScanPgDn) + extended_key(key::kScanPgDn) +
           extended_key(key::kScanRight) + extended_key(key::kScanPgUp) + keys("\x1b"));
  EXPECT_EQ(what, "");
  EXPECT_TRUE(draft_model() == start);
  for (int row = 1; row <= 23; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(con::screen().row_text(row), start_screen.row_text(row));
  }
  EXPECT_EQ(con::screen().row_text(24), std::string(80, ' '));
}

// Steps change tune's draft alone: the committed model (what a save writes)
// is the start until Enter commits one undo step; Esc commits nothing.
TEST_F(TuneTest, OnlyEnterCommitsAndThenOneStep) {
  const Model start = draft_model();
  const Keys steps = extended_key(key::kScanPgUp) + extended_key(key::kScanRight) +
                     extended_key(key::kScanUp) + keys("f");
  con::Screen committed_drawn;
  draw_data_screen(committed_drawn, start, {});
  const con::Screen s = tune_until_keys_end(steps);
  EXPECT_TRUE(committed_model() == start);
  EXPECT_NE(s.row_text(9), committed_drawn.row_text(9)) << "the screen shows the draft";
  EXPECT_EQ(undo_steps(), 0);
  SetUp();
  EXPECT_EQ(tune(steps + keys("\x1b")), "");
  EXPECT_TRUE(committed_model() == start);
  EXPECT_EQ(undo_steps(), 0);
  SetUp();
  EXPECT_EQ(tune(steps + keys("\r")), "tune elements 1, 2");
  EXPECT_TRUE(committed_model() == draft_model());
  EXPECT_FALSE(committed_model() == start);
  EXPECT_EQ(undo_steps(), 1);
}

TEST_F(TuneTest, EnterWithoutAStepIsNoChange) {
  Model start = draft_model();
  EXPECT_EQ(tune(extended_key(key::kScanRight) + keys("\r")), "");
  EXPECT_TRUE(draft_model() == start);
  // Up then Down comes back to the value it was: no change either.
  EXPECT_EQ(tune(extended_key(key::kScanUp) + extended_key(key::kScanDown) + keys("\r")), "");
}

TEST_F(TuneTest, StepsThatWouldLeaveTheLimitsRingAndDoNothing) {
  const double kLargest = 1.7976931348623157e308;
  struct Case {
    const char* name;
    double react;
    int scan;
  };
  const Case cases[] = {
      {"coil at the largest reactance, Up", kLargest, key::kScanUp},
      {"coil near the largest reactance, PgUp", kLargest / 1.05, key::kScanPgUp},
      // A smaller capacitance is a larger |XC|.
      {"capacitor at the largest reactance, PgDn", -kLargest, key::kScanPgDn},
      {"coil at the smallest reactance, Down", 5e-324, key::kScanDown},
      {"capacitor at the smallest reactance, PgUp", -5e-324, key::kScanPgUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    set_element(1, ser, c.react, 7.1);
    Model start = draft_model();
    EXPECT_EQ(tune(extended_key(c.scan) + keys("\r")), "");
    EXPECT_EQ(bells(), 1);
    EXPECT_TRUE(draft_model() == start);
  }
}

TEST_F(TuneTest, OtherKeysAndTheEndsOfTheNetworkRing) {
  Model start = draft_model();
  // Left at element 1, Right past element 3, a letter, F1, Home, a digit.
  Keys k = extended_key(key::kScanLeft) + extended_key(key::kScanRight) +
           extended_key(key::kScanRight) + extended_key(key::kScanRight) + keys("u5 ") +
           extended_key(key::kScanF1) + extended_key(key::kScanHome) + keys("\r");
  EXPECT_EQ(tune(k), "");
  EXPECT_EQ(bells(), 7);
  EXPECT_TRUE(draft_model() == start);
}

TEST_F(TuneTest, NoElementsRingsAndSaysSo) {
  network.elem_no = 0;
  EXPECT_EQ(tune({}), "");
  EXPECT_EQ(bells(), 1);
  EXPECT_NE(con::screen().row_text(25).find("Tune needs an element"), std::string::npos);
}

TEST_F(TuneTest, TheChosenColumnIsHighlightedAndMarkedForTheHardCopy) {
  con::Screen s = tune_until_keys_end(extended_key(key::kScanRight));
  // Element 2's cells, columns 24 to 33, rows 6 to 13, in reverse video;
  // element 1's are back to normal.
  for (int row = 6; row <= 13; ++row) {
    SCOPED_TRACE(row);
    for (int col = 13; col <= 33; ++col)
      EXPECT_EQ(s.at(col, row).attr, col >= 24 ? 0x70 : 0x07) << col;
  }
  std::string hard_copy = con::hard_copy_text(s);
  EXPECT_NE(hard_copy.find("+- ELEM # -+--- 1  ---+--->2  ---+--- 3  ---+"), std::string::npos);
  // The value as its cell shows it; "par" keeps the line within 79 columns.
  EXPECT_EQ(s.row_text(24).substr(0, 23), "TUNE #2 par 560.405pf: ");
  // After Enter nothing of the highlight is left.
  tune(extended_key(key::kScanRight) + keys("\r"));
  for (int row = 6; row <= 13; ++row)
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(con::screen().at(col, row).attr, 0x07);
  EXPECT_EQ(con::screen().row_text(6).substr(0, 34), "+- ELEM # -+--- 1  ---+--- 2  ---+");
}

TEST_F(TuneTest, ResultsFollowEveryStep) {
  con::Screen s = tune_until_keys_end(extended_key(key::kScanPgUp));
  std::string row20 = s.row_text(20);
  // The screen shows the results of the network as it is after the step:
  // as the same step kept by Enter draws them afresh.
  SetUp();
  tune(extended_key(key::kScanPgUp) + keys("\r"));
  show_data_screen(committed_model());
  EXPECT_EQ(row20, con::screen().row_text(20));
  EXPECT_NE(row20, std::string(80, ' '));
}

TEST(TuneLine, FitsRow24ForEveryElementAndValue) {
  const double reacts[] = {1e-300, 0.001, 1, 12345.678, 1e12, 1e300, -1e-300, -1, -1e300};
  for (ElementType type : {ser, par}) {
    for (double react : reacts) {
      SCOPED_TRACE(std::to_string(type) + " " + std::to_string(react));
      std::string text = tune_line_text({type, react, 0.5}, 6);
      EXPECT_LE(text.size(), 79u) << text;
      EXPECT_EQ(text.find("TUNE #6 "), 0u);
      // The value as the element's cell on row 13 shows it.
      std::string cell = component_value_text(react, 0.5);
      cell.erase(0, cell.find_first_not_of(' '));
      EXPECT_NE(text.find(" " + cell + ": "), std::string::npos) << text << " / " << cell;
      EXPECT_NE(text.find("Esc restore"), std::string::npos);
    }
  }
}

}  // namespace

namespace {

// A lossless tank's reactance in SI units: jXl jXc / j(Xl + Xc).
double tank_reactance(double l_uh, double c_pf, double f_mhz) {
  double w = 2 * M_PI * f_mhz * 1e6;
  double xl = w * l_uh * 1e-6, xc = -1 / (w * c_pf * 1e-12);
  return xl * xc / (xl + xc);
}

}  // namespace

// A tank steps its capacitor; its reactance is its parts' at its own
// frequency, and the reverse steps bring back the very capacitor it had.
TEST_F(TuneTest, ATankStepsItsCapacitor) {
  network.elem_two[1] = {ElementForm::tank, 2.0, 120.0, 0, 0};
  network.elem_react[1] = tank_reactance(2.0, 120.0, 7.1);
  struct Case {
    const char* name;
    Keys keys;
    double factor;
  };
  const std::vector<Case> cases = {
      {"Up", extended_key(key::kScanUp), 1.01},
      {"PgDn", extended_key(key::kScanPgDn), 1 / 1.1},
      {"Up then Down", extended_key(key::kScanUp) + extended_key(key::kScanDown), 1},
  };
  const TwoPart start = network.elem_two[1];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    network.elem_two[1] = start;
    network.elem_react[1] = tank_reactance(2.0, 120.0, 7.1);
    std::string what = tune(c.keys + keys("\r"));
    const TwoPart& now = network.elem_two[1];
    EXPECT_EQ(now.l_uh, 2.0);
    if (c.factor == 1) {
      EXPECT_EQ(now.c_pf, 120.0);
    } else {
      EXPECT_NEAR(now.c_pf / 120.0, c.factor, 1e-14);
    }
    double want = tank_reactance(2.0, now.c_pf, 7.1);
    EXPECT_NEAR(network.elem_react[1], want, 1e-9 * std::fabs(want));
    EXPECT_EQ(bells(), 0);
    TearDown();
  }
}
