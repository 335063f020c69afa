// The band page: its table as the band figures give it, its limits and
// what is guessed or outside the sweep marked. (Its keys are the screen's
// tests, its CSV blocks the batch's.)
#include "pages/band_page.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "band/band.h"
#include "band/measured_load.h"
#include "band/model_band.h"
#include "console/screen.h"
#include "model/model.h"
#include "pages/band_fixture.h"
#include "pages/fixture.h"
#include "pages/page_text.h"
#include "support/sweep_read.h"

namespace {

using namespace vespad;
using pages_test::row;
using pages_test::words;

TEST(BandPage, TheTableShowsTheBandsFiguresAndMarksWhatIsGuessed) {
  vespad::Model m = pages_test::tower_model();
  con::Screen s;
  draw_band_page(s, m, false);
  band::Figures f = band::compute(band::parts_of_network(m), band::load_model_of_network(m), 1.0,
                                  50, band::settings_of_network(m));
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
  EXPECT_NE(row(s, 23).find("e: extrapolated"), std::string::npos);

  // Without load point 1 there is no carrier, and the page says how to set it.
  pages_test::load_point(m, 1).freq = pages_test::load_point(m, 1).r =
      pages_test::load_point(m, 1).x = 0;
  draw_band_page(s, m, false);
  EXPECT_NE(row(s, 12).find("load point 1's frequency"), std::string::npos);
}

TEST(BandPage, AMeasurementLeavesNoValueOutsideItsSweep) {
  vespad::Model m = pages_test::tower_model();
  measure::Sweep sweep;
  std::string error;
  ASSERT_TRUE(test::read_into(
      sweep, error, measure::read_sweep("# MHz Z RI R 1\n0.992 35 -5\n1.008 37 5\n", "tower.s1p")));
  m.sweep = test::attached(sweep, "tower.s1p");
  con::Screen s;
  draw_band_page(s, m, false);
  EXPECT_NE(row(s, 3).find("Load measured: tower.s1p"), std::string::npos) << row(s, 3);
  EXPECT_EQ(row(s, 17).find("--"), std::string::npos) << row(s, 17);  // 5 kHz lies inside
  EXPECT_NE(row(s, 18).find("--"), std::string::npos) << row(s, 18);  // 10 kHz does not
  EXPECT_NE(row(s, 23).find("--: no load"), std::string::npos);
  m.sweep = {};
}

// The row under the table keys every mark the table shows, whole within
// the 80 columns: here a quadratic through 60, 36 and 10 ohms (-10, 0 and
// +10 kHz) gives 71.25 ohms at -15 kHz, extrapolated, and -3.75 at +15 kHz,
// no load.
TEST(BandPage, TheMarksKeysFitTheRowWhole) {
  vespad::Model m =
      pages_test::network_model({}, {{1.0, 36, 0}, {0.990, 60, 0}, {1.010, 10, 0}}, 50);
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
    con::Screen s;
    draw_band_page(s, m, utf8);
    std::string notes = row(s, 23);
    EXPECT_NE(notes.find("; e: extrapolated; "), std::string::npos) << notes;
    EXPECT_TRUE(notes.size() >= 13 && notes.compare(notes.size() - 13, 13, "; --: no load") == 0)
        << notes;
    EXPECT_NE(row(s, 19).find("1.425 e"), std::string::npos) << row(s, 19);
  }
}

// The header counts the samples the sweep left out, however long its name.
TEST(BandPage, TheHeaderCountsTheSamplesLeftOut) {
  vespad::Model m = pages_test::tower_model();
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
      // A name is text from outside: its characters, each a cell (the PC's ó
      // is 0xA2), never its UTF-8 bytes.
      {"a name in UTF-8", "t\xc3\xb3wer.s1p", "# MHz Z RI R 1\n0.9 35 -5\n1.1 37 5\n",
       "Load measured: t\xa2wer.s1p; "},
      {"a long name in UTF-8 is cut at a character",
       std::string(24, 'n') + "\xc3\xb3" + std::string(24, 'n') + ".s1p",
       "# MHz Z RI R 1\n0.9 35 -5\n1.1 37 5\n",
       "Load measured: " + std::string(24, 'n') + "\xa2" + std::string(1, 'n') + "...; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    measure::Sweep sweep;
    std::string error;
    ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(c.text, c.sweep_name))) << error;
    m.sweep = test::attached(sweep, c.sweep_name);
    con::Screen s;
    draw_band_page(s, m, false);
    EXPECT_EQ(row(s, 3).rfind(c.shown, 0), 0u) << row(s, 3);
    m.sweep = {};
  }
}

// The sweep the file names is missing: its name, as characters, says so.
TEST(BandPage, AMissingSweepIsNamedByItsCharacters) {
  vespad::Model m = pages_test::tower_model();
  m.measurement = "sweeps/g\xc3\xb3ne.s1p";
  m.sweep = test::missing("sweeps/g\xc3\xb3ne.s1p", ": No such file or directory");
  con::Screen s;
  draw_band_page(s, m, false);
  m.sweep = {};
  m.measurement.clear();
  EXPECT_EQ(row(s, 3).rfind("Load kept in the file (g\xa2ne.s1p missing); ", 0), 0u) << row(s, 3);
}

// On the loads the file kept, its sweep gone: each VSWR is marked k, the
// two beyond the kept points K (kept and extrapolated), and the notes row
// says both within the 80 columns.
TEST(BandPage, AKeptLoadBeyondTheKeptPointsIsMarkedSo) {
  vespad::Model m = pages_test::falling_load_model();
  m.measurement = "gone.s1p";
  m.sweep = test::missing("gone.s1p", ": No such file or directory");
  con::Screen s;
  draw_band_page(s, m, false);
  m.sweep = {};
  m.measurement.clear();
  std::string table;
  for (int r = 1; r <= 25; ++r) table += row(s, r) + "\n";
  EXPECT_NE(table.find("1.300 K"), std::string::npos) << table;  // -15 kHz: 65 ohms
  EXPECT_NE(table.find("1.429 K"), std::string::npos) << table;  // +15 kHz: 35 ohms
  EXPECT_NE(table.find("1.200 k"), std::string::npos) << table;  // -10 kHz: a kept point
  EXPECT_EQ(table.find("1.200 K"), std::string::npos) << table;
  EXPECT_EQ(table.find(" e "), std::string::npos) << table;
  const std::string notes = row(s, 23);
  EXPECT_NE(notes.find("k: kept, K: kept extrapolated"), std::string::npos) << notes;
  EXPECT_EQ(notes.rfind("symmetry ", 0), 0u) << notes;
  EXPECT_LE(notes.size(), 80u);
}

TEST(BandPage, EachLimitedSideIsMarkedWithItsRatio) {
  // Hand: carrier 1.000 -> 0/0.05; ±10 kHz 1.2 and 1.25 -> 0.2/0.22 = 0.909
  // and 0.25/0.22 = 1.136; ±15 kHz 1.3 and 1.4286 -> 0.3/0.4 = 0.750 and
  // 0.4286/0.4 = 1.071. Columns: offset, below, above, symmetry, limit and
  // each side's ratio with its mark.
  vespad::Model m = pages_test::falling_load_model();
  con::Screen s;
  draw_band_page(s, m, false);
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
  m.line_degrees = 90;
  m.tx_line_z0 = 100;
  draw_band_page(s, m, false);
  EXPECT_NE(row(s, 14).find("limit at TX"), std::string::npos) << row(s, 14);
  EXPECT_EQ(words(row(s, 16)),
            (std::vector<std::string>{"carrier", "1.000", "4.000", "1.050", "60.00", "FAIL"}));
  EXPECT_NE(row(s, 1).find("FAIL"), std::string::npos);

  // Loosened so that every side passes.
  m.line_degrees = 0;
  m.band_limits_vswr = {0, 1.3, 1.5};
  draw_band_page(s, m, false);
  EXPECT_NE(row(s, 1).find("limits: all pass"), std::string::npos) << row(s, 1);
  for (int k = 16; k <= 19; ++k) EXPECT_EQ(row(s, k).find("FAIL"), std::string::npos) << row(s, k);
}

TEST(BandPage, ALimitedSideOutsideTheSweepFails) {
  vespad::Model m = pages_test::falling_load_model();
  measure::Sweep sweep;
  std::string error;
  ASSERT_TRUE(test::read_into(
      sweep, error, measure::read_sweep("# MHz Z RI R 1\n0.980 55 0\n1.012 55 0\n", "short.s1p")));
  m.sweep = test::attached(sweep, "short.s1p");
  con::Screen s;
  draw_band_page(s, m, false);
  m.sweep = {};
  // 55 ohms: 1.1 everywhere inside, 0.1/0.4 = 0.250 at -15 kHz; +15 kHz
  // (1.015 MHz) has no value and fails.
  std::vector<std::string> got = words(row(s, 19));
  std::vector<std::string> want = {"15.0",  "1.100", "--", "--",  "1.400",
                                   "0.250", "ok",    "--", "FAIL"};
  EXPECT_EQ(got, want) << row(s, 19);
  EXPECT_NE(row(s, 1).find("limits: 2 FAIL"), std::string::npos) << "and the carrier's 1.05";
}

}  // namespace
