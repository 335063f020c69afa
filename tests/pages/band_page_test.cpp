// The band page: opened with B from the chart and details pages, its table
// as the band figures give it, its entries with their refusals, and what
// it changed as one undo step.
#include "pages/band_page.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "band/band.h"
#include "band/from_model.h"
#include "band/measured.h"
#include "batch/csv.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"
#include "model/network.h"
#include "pages/fixture.h"
#include "pages/page_text.h"
#include "screen/main_menu.h"
#include "screen/pages.h"
#include "screen/session.h"
#include "support/key_script.h"

namespace {

using namespace vespad;
using con::keys;
using con::operator+;

// The tower of 36 + 0.10·dk + j0.72·dk ohms behind a 90° tee and a series
// coil and capacitor, reactances following frequency.
void set_tower() {
  auto tower = [](double f) {
    double dk = (f - 1) * 1000;
    return pages_test::Load{f, 36 + 0.10 * dk, 0.72 * dk};
  };
  pages_test::set_network(
      {{true, 42.43}, {false, -42.43}, {true, 42.43}, {true, 450}, {true, -450}},
      {tower(1.0), tower(0.990), tower(1.010)}, 50, true);
}

std::string row(const con::Screen& s, int r) {
  std::string t = s.row_text(r);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

TEST(BandPage, TheTableShowsTheBandsFiguresAndMarksWhatIsGuessed) {
  set_tower();
  con::Screen s;
  draw_band_page(s, false);
  band::Figures f = band::compute(band::parts_of_network(), band::load_model_of_network(), 1.0, 50,
                                  band::settings_of_network());
  // Offsets 5, 10, 15: below and above each, 3 decimals; the ±15 kHz
  // figures lie beyond the load points, so they carry an "e".
  EXPECT_EQ(row(s, 16).substr(0, 13), "carrier " + fit_number(f.points[3].vswr, 5, 3));
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    std::string r = row(s, 17 + k);
    std::string below = fit_number(f.points[2 - k].vswr, 5, 3);
    std::string above = fit_number(f.points[4 + k].vswr, 5, 3);
    EXPECT_NE(r.find(below), std::string::npos) << r;
    EXPECT_NE(r.find(above), std::string::npos) << r;
    EXPECT_EQ(r.find(" e") != std::string::npos, k == 2) << r;
    char sym[16];
    std::snprintf(sym, sizeof sym, "%.4f", f.symmetry[k].symmetry);
    EXPECT_NE(r.find(sym), std::string::npos) << r;
    EXPECT_EQ(r.size(), 30u) << "no line, no limits: no more columns";
  }
  EXPECT_NE(row(s, 23).find("e: load extrapolated"), std::string::npos);

  // Without load point 1 there is no carrier, and the page says how to set it.
  freq[1] = r[1] = x[1] = 0;
  draw_band_page(s, false);
  EXPECT_NE(row(s, 12).find("load point 1's frequency"), std::string::npos);
}

TEST(BandPage, AMeasurementLeavesNoValueOutsideItsSweep) {
  set_tower();
  measure::Sweep sweep;
  std::string error;
  ASSERT_TRUE(
      measure::read_sweep("# MHz Z RI R 1\n0.992 35 -5\n1.008 37 5\n", "tower.s1p", sweep, error));
  band::attach_sweep(sweep, "tower.s1p");
  con::Screen s;
  draw_band_page(s, false);
  EXPECT_NE(row(s, 3).find("Load measured: tower.s1p"), std::string::npos) << row(s, 3);
  EXPECT_EQ(row(s, 17).find("--"), std::string::npos) << row(s, 17);  // 5 kHz lies inside
  EXPECT_NE(row(s, 18).find("--"), std::string::npos) << row(s, 18);  // 10 kHz does not
  EXPECT_NE(row(s, 23).find("--: outside"), std::string::npos);
  band::detach_measurement();
}

// The header counts the samples the sweep left out, however long its name.
TEST(BandPage, TheHeaderCountsTheSamplesLeftOut) {
  set_tower();
  const struct {
    const char* name;
    std::string sweep_name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"none left out", "tower.s1p", "# MHz Z RI R 1\n0.9 35 -5\n1.1 37 5\n",
       "Load measured: tower.s1p; "},
      {"two left out", "tower.s1p", "# MHz Z RI R 1\n0.9 35 -5\n0.95 -1 0\n1.05 -2 0\n1.1 37 5\n",
       "Load measured: tower.s1p (2 left out); "},
      {"a long name is cut, the count kept", std::string(50, 'n') + ".s1p",
       "# MHz Z RI R 1\n0.9 35 -5\n0.95 -1 0\n1.1 37 5\n",
       "Load measured: " + std::string(13, 'n') + "... (1 left out); "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    measure::Sweep sweep;
    std::string error;
    ASSERT_TRUE(measure::read_sweep(c.text, c.sweep_name, sweep, error)) << error;
    band::attach_sweep(sweep, c.sweep_name);
    con::Screen s;
    draw_band_page(s, false);
    EXPECT_EQ(row(s, 3).rfind(c.shown, 0), 0u) << row(s, 3);
    band::detach_measurement();
  }
}

// The words of a row, apart by blanks.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// No parts, and a resistive load falling linearly from 60 ohms at -10 kHz
// through 50 at the carrier to 40 at +10 kHz: each VSWR is max(R/50, 50/R)
// by hand, and 65 and 35 ohms at ±15 kHz lie beyond the load points.
void set_falling_load() {
  pages_test::set_network({}, {{1.0, 50, 0}, {0.990, 60, 0}, {1.010, 40, 0}}, 50);
  carrier_limit_vswr = 1.05;
  band_limits_vswr = {0, 1.22, 1.4};
}

TEST(BandPage, EachLimitedSideIsMarkedWithItsRatio) {
  // Hand: carrier 1.000 -> 0/0.05; ±10 kHz 1.2 and 1.25 -> 0.2/0.22 = 0.909
  // and 0.25/0.22 = 1.136; ±15 kHz 1.3 and 1.4286 -> 0.3/0.4 = 0.750 and
  // 0.4286/0.4 = 1.071. Columns: offset, below, above, symmetry, limit and
  // each side's ratio with its mark.
  set_falling_load();
  con::Screen s;
  draw_band_page(s, false);
  EXPECT_NE(row(s, 1).find("limits: 2 FAIL"), std::string::npos) << row(s, 1);
  EXPECT_NE(row(s, 14).find("limit, ratio <= 1 passes"), std::string::npos) << row(s, 14);
  struct Row {
    int screen_row;
    std::vector<std::string> want;  // the row's words but the symmetry
  } rows[] = {
      {16, {"carrier", "1.000", "1.050", "0.000", "ok"}},
      {17, {"5.0", "1.100", "1.111"}},
      {18, {"10.0", "1.200", "1.250", "1.220", "0.909", "ok", "1.136", "FAIL"}},
      {19, {"15.0", "1.300", "e", "1.429", "e", "1.400", "0.750", "ok", "1.071", "FAIL"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(row(s, r.screen_row));
    std::vector<std::string> got = words(row(s, r.screen_row));
    if (r.screen_row > 16) got.erase(got.begin() + (r.screen_row == 19 ? 5 : 3));  // symmetry
    EXPECT_EQ(got, r.want);
  }
  // The ratio columns start where the head says.
  EXPECT_EQ(row(s, 18).find("0.909"), row(s, 15).find("below", 20));

  // Through 90 degrees of 100 ohms the carrier is 100^2/50 = 200 ohms at
  // the transmitter: VSWR 4, ratio 3/0.05 = 60, judged there.
  line_degrees = 90;
  tx_line_z0 = 100;
  draw_band_page(s, false);
  EXPECT_NE(row(s, 14).find("limit at TX"), std::string::npos) << row(s, 14);
  EXPECT_EQ(words(row(s, 16)),
            (std::vector<std::string>{"carrier", "1.000", "4.000", "1.050", "60.00", "FAIL"}));
  EXPECT_NE(row(s, 1).find("FAIL"), std::string::npos);

  // Loosened so that every side passes.
  line_degrees = 0;
  band_limits_vswr = {0, 1.3, 1.5};
  draw_band_page(s, false);
  EXPECT_NE(row(s, 1).find("limits: all pass"), std::string::npos) << row(s, 1);
  for (int k = 16; k <= 19; ++k) EXPECT_EQ(row(s, k).find("FAIL"), std::string::npos) << row(s, k);
}

TEST(BandPage, ALimitedSideOutsideTheSweepFails) {
  set_falling_load();
  measure::Sweep sweep;
  std::string error;
  ASSERT_TRUE(
      measure::read_sweep("# MHz Z RI R 1\n0.980 55 0\n1.012 55 0\n", "short.s1p", sweep, error));
  band::attach_sweep(sweep, "short.s1p");
  con::Screen s;
  draw_band_page(s, false);
  band::detach_measurement();
  // 55 ohms: 1.1 everywhere inside, 0.1/0.4 = 0.250 at -15 kHz; +15 kHz
  // (1.015 MHz) has no value and fails.
  std::vector<std::string> got = words(row(s, 19));
  std::vector<std::string> want = {"15.0",  "1.100", "--", "--",  "1.400",
                                   "0.250", "ok",    "--", "FAIL"};
  EXPECT_EQ(got, want) << row(s, 19);
  EXPECT_NE(row(s, 1).find("limits: 2 FAIL"), std::string::npos) << "and the carrier's 1.05";
}

// Runs the program from the model as set, with `k` typed.
Snapshot run_keys(const std::vector<int>& k, std::string* status_row = nullptr) {
  con::ScriptedBackend backend(k);
  try {
    run_from(backend, true, [] { begin_session(nullptr, ""); });
  } catch (const con::InputEnded&) {
  }
  Snapshot after = take_snapshot();
  if (status_row) *status_row = row(con::screen(), 25);
  con::detach();
  end_session();
  return after;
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
  } cases[] = {
      {"two offsets for 9 kHz channels", keys("BO9 4.5\r"), {4.5, 9}, 0},
      {"an offset beyond 100 kHz asks again", keys("BO5 150\r\r"), {5, 10, 15}, 0},
      {"empty keeps them", keys("BO\r"), {5, 10, 15}, 0},
      {"a line of 45 degrees", keys("BL45\r"), {5, 10, 15}, 45},
      {"a line beyond 360 degrees asks again", keys("BL400\r\r"), {5, 10, 15}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_tower();
    Snapshot s = run_keys(f2 + c.typed + esc);
    EXPECT_EQ(s.band_offsets_khz, c.offsets);
    EXPECT_EQ(s.line_degrees, c.line_degrees);
  }
  // Each change is its own step, as on the details page: the first undo
  // takes back the line alone, the second the offsets.
  set_tower();
  std::string status;
  const std::vector<int> undo = {con::key::kCtrlU};
  Snapshot s = run_keys(f2 + keys("BO4.5 9\rL90\r") + esc + undo, &status);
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
    carrier_limit_vswr = 1.05;
    band_limits_vswr = c.limits;
    std::string status;
    Snapshot s = run_keys(f2 + keys(c.typed) + esc, &status);
    EXPECT_EQ(s.band_offsets_khz, c.offsets);
    EXPECT_EQ(s.band_limits_vswr, c.carried);
    EXPECT_EQ(s.carrier_limit_vswr, 1.05);

    set_tower();
    carrier_limit_vswr = 1.05;
    band_limits_vswr = c.limits;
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
    carrier_limit_vswr = c.before.empty() ? 0 : 1.05;
    band_limits_vswr = c.before;
    Snapshot before = take_snapshot();
    Snapshot s = run_keys(f2 + keys(c.typed) + esc);
    EXPECT_EQ(s.carrier_limit_vswr, c.carrier);
    EXPECT_EQ(s.band_limits_vswr, c.after);
    EXPECT_EQ(check_invariants(), "");

    set_tower();
    apply_snapshot(before);
    std::string status;
    s = run_keys(f2 + keys(c.typed) + esc + std::vector<int>{con::key::kCtrlU}, &status);
    EXPECT_EQ(s, before);
    if (*c.undone) {
      EXPECT_EQ(status, c.undone);
    }
  }
}

// The prompts say what they ask and what is allowed, and fit row 24.
TEST(BandPage, TheLimitPromptsSayTheRange) {
  set_tower();
  band_offsets_khz = {5, 100};
  con::ScriptedBackend backend(con::extended_key(con::key::kScanF2) + keys("BV\r\r"));
  try {
    run_from(backend, true, [] { begin_session(nullptr, ""); });
  } catch (const con::InputEnded&) {
  }
  // Input ends at the ±100 kHz prompt.
  std::string prompt = row(con::screen(), 24);
  EXPECT_EQ(prompt,
            "VSWR limit at \xf1"
            "100 kHz (now none), above 1, at most 100, 0 none:");
  EXPECT_LE(prompt.size() + 1 + 10, 80u) << "the entry's 10 columns fit after it";
  con::detach();
  end_session();
}

}  // namespace

namespace {

// The CSV's band blocks: a row for the carrier and each offset below and
// above, told apart by their headers; outside a sweep, empty figures.
TEST(BandCsv, TheBandAndItsSymmetryAsScriptsReadThem) {
  set_tower();
  line_degrees = 45;
  std::string csv = csv_text(take_snapshot());
  std::size_t at = csv.find(
      "offset_khz,freq_mhz,load_r_ohms,load_x_ohms,in_r_ohms,in_x_ohms,vswr,"
      "load_from,vswr_tx,limit_vswr,limit_ratio,pass\r\n");
  ASSERT_NE(at, std::string::npos) << csv;
  band::Figures f = band::compute(band::parts_of_network(), band::load_model_of_network(), 1.0, 50,
                                  band::settings_of_network());
  char want[200];
  std::snprintf(
      want, sizeof want, "-15.000,0.985000,34.50,-10.80,%.2f,%.2f,%.3f,extrapolated,%.3f,,,\r\n",
      f.points[0].z_in.real(), f.points[0].z_in.imag(), f.points[0].vswr, f.points[0].vswr_tx);
  EXPECT_NE(csv.find(want, at), std::string::npos) << want;
  EXPECT_NE(csv.find("\r\n0.000,1.000000,36.00,0.00,", at), std::string::npos);
  EXPECT_NE(csv.find("\r\n-10.000,0.990000,35.00,-7.20,", at), std::string::npos);
  std::snprintf(want, sizeof want, "\r\n10.000,%.3f,%.3f,%.4f,%.4f\r\n", f.symmetry[1].vswr_below,
                f.symmetry[1].vswr_above, f.symmetry[1].symmetry, f.symmetry[1].symmetry_tx);
  EXPECT_NE(csv.find("offset_khz,vswr_below,vswr_above,symmetry,symmetry_tx\r\n"),
            std::string::npos);
  EXPECT_NE(csv.find(want), std::string::npos) << want;
  // The settings stay last.
  EXPECT_LT(csv.find("offset_khz,vswr_below"), csv.find("label,z0_ohms"));

  measure::Sweep sweep;
  std::string error;
  ASSERT_TRUE(
      measure::read_sweep("# MHz Z RI R 1\n0.992 35 -5\n1.008 37 5\n", "t.s1p", sweep, error));
  band::attach_sweep(sweep, "t.s1p");
  line_degrees = 0;
  csv = csv_text(take_snapshot());
  EXPECT_NE(csv.find("\r\n-15.000,0.985000,,,,,,outside,,,,\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n15.000,,,,\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",measured,"), std::string::npos);
  band::detach_measurement();
}

}  // namespace
