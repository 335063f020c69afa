// The design command and the follow-frequency toggle, run directly on the
// scripted console over a drawn data screen.
#include "screen/design_prompt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/hard_copy.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"
#include "model/calc.h"
#include "model/model.h"
#include "model/network.h"
#include "screen/data_screen.h"
#include "screen/main_menu.h"
#include "screen/modes.h"
#include "screen/session.h"
#include "support/key_script.h"
#include "support/run_program.h"

namespace {

using namespace vespad;
using con::extended_key;
using con::keys;
using con::operator+;
using Keys = std::vector<int>;
namespace key = con::key;

class DesignPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_model();
    set_load(1, 7.1, 20, 35);
    set_load(2, 7.3, 22, 38);
    network.line_zo = 50;
    // A network to be replaced, with more elements than any design has.
    network.elem_no = 4;
    for (int j = 1; j <= 4; ++j) {
      network.elem_type[j] = j % 2 ? ser : par;
      network.elem_react[j] = 10.0 * j;
      network.elem_freq[j] = 3.5;
    }
  }
  void TearDown() override {
    con::detach();
    end_session();
  }

  static void set_load(int p, double f, double rr, double xx) {
    network.freq[p] = f;
    network.r[p] = rr;
    network.x[p] = xx;
  }
  // Commits the tables as the test set them (a session kept nowhere), draws
  // the data screen and runs the design with `codes`; what it returned.
  std::string design(const Keys& codes) {
    begin_session(nullptr, "");
    backend_ = con::ScriptedBackend(codes);
    con::attach(backend_);
    show_data_screen(draft_model());
    bells_before_ = backend_.bells();
    return run_design();
  }
  int bells() const { return backend_.bells() - bells_before_; }
  std::string row(int r) const { return con::screen().row_text(r); }

  con::ScriptedBackend backend_;
  int bells_before_ = 0;
};

TEST_F(DesignPromptTest, TeeAndPiAreTakenWithThePhaseAsked) {
  struct Case {
    const char* name;
    const char* typed;
    ElementType first, middle;
    const char* phase_cell;  // columns 46 to 55 of row 20
  };
  const Case cases[] = {
      {"tee, +45", "T45\r", ser, par, "    45.00 "},
      {"tee, lower case, -120", "t-120\r", ser, par, "  -120.00 "},
      {"pi, +90", "P\r90\r", par, ser, "    90.00 "},
      {"pi, -170", "p\r-170\r", par, ser, "  -170.00 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::string what = design(keys(c.typed));
    EXPECT_FALSE(what.empty());
    EXPECT_EQ(bells(), 0);
    ASSERT_GE(network.elem_no, 2);
    ASSERT_LE(network.elem_no, 3);
    EXPECT_EQ(network.elem_type[1], c.first);
    EXPECT_EQ(network.elem_type[2], c.middle);
    for (int j = 1; j <= network.elem_no; ++j) EXPECT_EQ(network.elem_freq[j], 7.1);
    for (int j = network.elem_no + 1; j <= kMaxElements; ++j) EXPECT_EQ(network.elem_type[j], none);
    // The data screen shows the design with VSWR 1.00 at load point 1.
    EXPECT_EQ(row(20).substr(33, 12), "|     1.00 |");
    EXPECT_EQ(row(20).substr(45, 10), c.phase_cell);
    // Exactly what a fresh drawing of the model shows, rows 1 to 23.
    con::Screen got = con::screen();
    show_data_screen(draft_model());
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(got.row_text(r), row(r)) << "row " << r;
    EXPECT_NE(got.row_text(25).find("taken"), std::string::npos) << got.row_text(25);
  }
}

TEST_F(DesignPromptTest, TheLSolutionsAreShownOneByOneAndEnterTakesTheShownOne) {
  // From 20 + j35 to 50: both orders work, four solutions.
  design::Result all = design::design_l(20, 35, 50);
  ASSERT_EQ(all.networks.size(), 4u);
  for (std::size_t k = 0; k < all.networks.size(); ++k) {
    SCOPED_TRACE(k);
    SetUp();
    Keys k_right;
    for (std::size_t m = 0; m < k; ++m) k_right = k_right + extended_key(key::kScanRight);
    EXPECT_EQ(design(keys("L") + k_right + keys("\r")), "design an L network");
    ASSERT_EQ(static_cast<std::size_t>(network.elem_no), all.networks[k].size());
    for (int j = 1; j <= network.elem_no; ++j) {
      EXPECT_EQ(network.elem_type[j], all.networks[k][static_cast<std::size_t>(j - 1)].type);
      EXPECT_EQ(network.elem_react[j], all.networks[k][static_cast<std::size_t>(j - 1)].react);
    }
    EXPECT_EQ(row(20).substr(33, 12), "|     1.00 |");
  }
}

TEST_F(DesignPromptTest, TheOfferNamesEachValueAsItsCellShowsIt) {
  // A low frequency and a low R: large capacitances (tens of nF), which the
  // cells show in a larger unit rather than in e-notation.
  struct Case {
    const char* name;
    double f, rr, xx;
  };
  const Case cases[] = {{"7.1 MHz, 20 + j35", 7.1, 20, 35},
                        {"0.5 MHz, 1 ohm", 0.5, 1, 0},
                        {"0.5 MHz, 2 - j3", 0.5, 2, -3}};
  for (const Case& c : cases) {
    std::size_t count = design::design_l(c.rr, c.xx, 50).networks.size();
    ASSERT_GT(count, 0u) << c.name;
    for (std::size_t k = 0; k < count; ++k) {
      SCOPED_TRACE(std::string(c.name) + ", offer " + std::to_string(k + 1));
      SetUp();
      set_load(1, c.f, c.rr, c.xx);
      Keys k_right;
      for (std::size_t m = 0; m < k; ++m) k_right = k_right + extended_key(key::kScanRight);
      EXPECT_THROW(design(keys("L") + k_right), con::InputEnded);
      std::string offer = row(24);
      EXPECT_EQ(offer.find("e+"), std::string::npos) << offer;
      const design::Network shown = design::design_l(c.rr, c.xx, 50).networks[k];
      for (int j = 1; j <= static_cast<int>(shown.size()); ++j) {
        std::string cell = row(13).substr(static_cast<std::size_t>(11 * j + 1), 10);
        cell.erase(0, cell.find_first_not_of(' '));
        const bool series = shown[static_cast<std::size_t>(j - 1)].type == ser;
        EXPECT_NE(offer.find((series ? "ser " : "par ") + cell), std::string::npos)
            << offer << " / element " << j << ": " << cell;
      }
      EXPECT_NE(offer.find("Esc"), std::string::npos) << offer;
    }
  }
}

TEST_F(DesignPromptTest, WhileChoosingTheOfferIsShownAndEscPutsEverythingBack) {
  backend_ = con::ScriptedBackend();
  con::attach(backend_);
  show_data_screen(draft_model());
  Model start = draft_model();
  con::Screen start_screen = con::screen();
  // The second offer on screen while the keys run out.
  EXPECT_THROW(design(keys("l") + extended_key(key::kScanRight)), con::InputEnded);
  EXPECT_EQ(row(24).find("DESIGN L 2/4: "), 0u) << row(24);
  EXPECT_EQ(row(20).substr(33, 12), "|     1.00 |");
  // The second offer's elements in their columns (row 9's reactance cells),
  // none after them.
  const int offered = static_cast<int>(design::design_l(20, 35, 50).networks[1].size());
  for (int j = 1; j <= kMaxElements; ++j)
    EXPECT_EQ(row(9).substr(static_cast<std::size_t>(11 * j + 1), 10) != std::string(10, ' '),
              j <= offered)
        << "column " << j;
  // Left at the first, Right past the last, a letter: the bell; then Esc.
  SetUp();
  std::string what =
      design(keys("L") + extended_key(key::kScanLeft) + extended_key(key::kScanRight) +
             extended_key(key::kScanRight) + extended_key(key::kScanRight) +
             extended_key(key::kScanRight) + keys("x\x1b"));
  EXPECT_EQ(what, "");
  EXPECT_EQ(bells(), 3);
  EXPECT_TRUE(draft_model() == start);
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(row(r), start_screen.row_text(r)) << "row " << r;
}

TEST_F(DesignPromptTest, APhaseOutsideTheRangeIsAskedAgain) {
  struct Case {
    const char* name;
    const char* typed;
  };
  const Case cases[] = {{"above 170", "T170.5\r"},   {"below -170", "T-171\r"},
                        {"far off", "P\r1e5\r"},     {"zero", "P\r0\r"},
                        {"reads as zero", "Tabc\r"}, {"minus zero", "P\r-0.0\r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EXPECT_THROW(design(keys(c.typed)), con::InputEnded);
    EXPECT_EQ(bells(), 1);
    EXPECT_EQ(row(25).substr(0, 47), "phase shift must be -170 to 170 degrees, not 0 ");
    EXPECT_NE(row(24).find("phase shift in degrees <-170 to 170, not 0>: "), std::string::npos);
    EXPECT_EQ(network.elem_no, 4);  // nothing replaced yet
  }
  // Asked again, a good value is taken.
  SetUp();
  EXPECT_NE(design(keys("T200\r30\r")), "");
  EXPECT_EQ(bells(), 1);
  EXPECT_EQ(row(20).substr(45, 10), "    30.00 ");
}

// The tower current against the input current, walked through the element
// table from the load by Kirchhoff's laws: a load current of 1 and the load
// voltage R + jX; a series element adds j X I to the voltage, a parallel one
// V / (j X) to the current.
double tower_current_phase() {
  std::complex<double> i = 1, v(network.r[1], network.x[1]);
  for (int j = 1; j <= network.elem_no; ++j) {
    if (network.elem_type[j] == ser)
      v += std::complex<double>(0, network.elem_react[j]) * i;
    else
      i += v / std::complex<double>(0, network.elem_react[j]);
  }
  return std::arg(1.0 / i) * 180 / M_PI;
}

// On 22 - j35 (an angle of -57.85 degrees) the pi asks which phase to design
// for. The classic phase shift of -90 leaves the tower current lagging by
// 32.15 degrees; the current phase of -90 makes it lag by 90, which the
// data screen shows as a phase shift of -147.85.
TEST_F(DesignPromptTest, ThePiOnAReactiveLoadIsDesignedForThePhaseChosen) {
  struct Case {
    const char* name;
    const char* typed;
    double current;
    const char* phase_cell;
    const char* what;
  };
  const Case cases[] = {
      {"classic, Enter", "P\r-90\r", -32.15, "   -90.00 ", "design a pi, phase shift -90"},
      {"current", "PC-90\r", -90, "  -147.85 ", "design a pi, current phase -90"},
      {"current, 360 more", "pc270\r", -90, "  -147.85 ", "design a pi, current phase -90"},
      {"current, 360 less", "PC-160\r", -160, "   142.15 ", "design a pi, current phase -160"},
      {"the lowest shown", "PC-112.15\r", -112.15, "  -170.00 ",
       "design a pi, current phase -112.15"},
      {"the highest shown", "PC227.84\r", -132.16, "   169.99 ",
       "design a pi, current phase -132.16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    set_load(1, 1, 22, -35);
    EXPECT_EQ(design(keys(c.typed)), c.what);
    EXPECT_EQ(bells(), 0);
    EXPECT_EQ(network.elem_no, 3);
    EXPECT_EQ(row(20).substr(33, 12), "|     1.00 |");
    EXPECT_EQ(row(20).substr(45, 10), c.phase_cell);
    EXPECT_NEAR(tower_current_phase(), c.current, 0.005);
    EXPECT_NE(row(25).find(con::format("current phase %.2f", c.current)), std::string::npos)
        << row(25);
  }
  // The questions, and the range that follows from the load's angle.
  SetUp();
  set_load(1, 1, 22, -35);
  EXPECT_THROW(design(keys("P")), con::InputEnded);
  EXPECT_EQ(test::trimmed_row(con::screen(), 24),
            "PI phase to design for: <ENTER> the PHASE SHIFT, <C> the current phase:");
  for (const char* refused : {"PC57.85\r", "PC57.849\r", "PC227.85\r", "PC-132.15\r", "PC-115\r"}) {
    SCOPED_TRACE(refused);
    SetUp();
    set_load(1, 1, 22, -35);
    EXPECT_THROW(design(keys(refused)), con::InputEnded);
    EXPECT_EQ(bells(), 1);
    EXPECT_EQ(test::trimmed_row(con::screen(), 24),
              "PI current phase in degrees <-112.15 to 227.84, not 57.85>:");
    EXPECT_EQ(test::trimmed_row(con::screen(), 25),
              "current phase must be -112.15 to 227.84 degrees, not 57.85 (or +-360)");
    EXPECT_EQ(network.elem_no, 4);
  }
  // A resistive load: the two phases are one, nothing more is asked.
  SetUp();
  set_load(1, 1, 12.5, 0);
  EXPECT_EQ(design(keys("P45\r")), "design a pi, phase shift 45");
  EXPECT_NEAR(tower_current_phase(), 45, 1e-6);
}

TEST_F(DesignPromptTest, GivingUpChangesNothing) {
  struct Case {
    const char* name;
    Keys typed;
    int bells;
  };
  const Case cases[] = {
      {"Enter at the form", keys("\r"), 0},
      {"Esc at the form", keys("\x1b"), 0},
      {"unknown keys at the form ring, then Enter",
       keys("x5") + extended_key(key::kScanF6) + keys("\r"), 3},
      {"empty phase", keys("T\r"), 1},
      {"phase of blanks", keys("P\r  \r"), 1},
      {"Esc at the pi's choice of phase", keys("P\x1b"), 0},
      {"other keys there ring, then Esc", keys("Px9\x1b"), 2},
      {"phase abandoned with S", keys("T4s"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Model start = draft_model();
    EXPECT_EQ(design(c.typed), "");
    EXPECT_EQ(bells(), c.bells);
    EXPECT_TRUE(draft_model() == start);
    EXPECT_EQ(row(24), std::string(80, ' '));
  }
}

TEST_F(DesignPromptTest, WhatIsMissingOrImpossibleIsSaidOnRow25) {
  struct Case {
    const char* name;
    void (*setup)();
    const char* typed;
    const char* notice;
  };
  const Case cases[] = {
      {"no Z0", [] { network.line_zo = 0; }, "", "set Z0 first"},
      {"no load point 1", [] { network.freq[1] = 0; }, "", "enter load point 1 first"},
      {"load already matched",
       [] {
         network.r[1] = 50;
         network.x[1] = 0;
       },
       "L", "already matches Z0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.setup();
    Model start = draft_model();
    EXPECT_EQ(design(keys(c.typed)), "");
    EXPECT_EQ(bells(), 1);
    EXPECT_TRUE(draft_model() == start);
    EXPECT_NE(row(25).find(c.notice), std::string::npos) << row(25);
  }
}

TEST(FollowFrequencyToggle, FlipsRecalculatesAndShowsTheMarker) {
  con::ScriptedBackend backend;
  reset_model();
  con::attach(backend);
  network.freq[1] = 7;
  network.r[1] = 50;
  network.freq[2] = 14;
  network.r[2] = 50;
  network.line_zo = 50;
  network.elem_no = 1;
  network.elem_type[1] = ser;
  network.elem_react[1] = 100;
  network.elem_freq[1] = 7;
  begin_session(nullptr, "");  // the network as set is the committed one
  show_data_screen(draft_model());
  con::go_to(5, 24);
  std::string classic = con::screen().row_text(21);
  EXPECT_EQ(toggle_follow_frequency(), "reactances follow frequency");
  EXPECT_TRUE(network.follow_frequency);
  EXPECT_EQ(con::screen().row_text(2).substr(53), kFollowMarker);
  EXPECT_NE(con::hard_copy_text(con::screen()).find("REACTANCES FOLLOW FREQUENCY\n"),
            std::string::npos);
  // Load point 2 at twice the coil's frequency sees 200 ohms; point 1 as before.
  EXPECT_EQ(con::screen().row_text(21).substr(55, 23), "|    50.00 |   200.00 |");
  EXPECT_EQ(con::screen().row_text(20).substr(55, 23), "|    50.00 |   100.00 |");
  EXPECT_EQ(con::screen().col, 5);
  EXPECT_EQ(con::screen().row, 24);
  EXPECT_EQ(toggle_follow_frequency(), "reactances as entered");
  EXPECT_FALSE(network.follow_frequency);
  EXPECT_EQ(con::screen().row_text(2), std::string(80, ' '));
  EXPECT_EQ(con::screen().row_text(21), classic);
  // Off, the place of the marker is left alone when it holds something else.
  con::go_to(1, 2);
  con::put_text("FILE: a-network-file-with-a-long-name-that-runs-on-past-column-54.vespad");
  std::string row2 = con::screen().row_text(2);
  draw_mode_markers(con::screen(), draft_model());
  EXPECT_EQ(con::screen().row_text(2), row2);
  con::detach();
  end_session();
}

}  // namespace
