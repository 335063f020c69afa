// vespad --check: the band's table against its limits and the status, by
// hand calculations, with and without a line, and outside a sweep.
#include "batch/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "band/measured_load.h"
#include "band/model_band.h"
#include "measure/sweep.h"
#include "model/model.h"
#include "support/sweep_read.h"

namespace {

using vespad::Model;

// No parts, and a resistive load falling from 60 ohms at -10 kHz through 50
// at the carrier to 40 at +10 kHz (65 and 35 at ±15 kHz, beyond the
// points): each VSWR is max(R/50, 50/R), each ratio (VSWR - 1)/(limit - 1).
Model falling_load() {
  Model s;
  s.z0 = 50;
  s.loads[0] = {1.0, 50, 0};
  s.loads[1] = {0.990, 60, 0};
  s.loads[2] = {1.010, 40, 0};
  s.carrier_limit_vswr = 1.05;
  s.band_limits_vswr = {0, 1.22, 1.4};
  return s;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(Check, TheTableAndTheVerdictByHand) {
  vespad::CheckOutcome c = vespad::check_band(falling_load(), "site/tower 2.toml");
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.why_not, "");
  // -15: 65/50 = 1.300, 0.3/0.4 = 0.750; -10: 1.200, 0.2/0.22 = 0.909; the
  // carrier 0/0.05; +10: 1.250, 0.25/0.22 = 1.136; +15: 50/35 = 1.429,
  // 0.4286/0.4 = 1.071.
  EXPECT_EQ(lines_of(c.table),
            (std::vector<std::string>{
                ("site/tower 2.toml: carrier 1.0000 MHz (load point 1), Z0 50.0 ohms; the "
                 "transmitter at the network's input (no line)"),
                "offset_khz  freq_mhz   vswr_in  vswr_tx    limit     ratio  result",
                "     -15.0  0.985000     1.300    1.300    1.400     0.750  pass  extrapolated",
                "     -10.0  0.990000     1.200    1.200    1.220     0.909  pass",
                "      -5.0  0.995000     1.100    1.100       --        --  --",
                "       0.0  1.000000     1.000    1.000    1.050     0.000  pass",
                "       5.0  1.005000     1.111    1.111       --        --  --",
                "      10.0  1.010000     1.250    1.250    1.220     1.136  FAIL",
                "      15.0  1.015000     1.429    1.429    1.400     1.071  FAIL  extrapolated",
                ("FAIL: 2 of 5 limited frequencies fail; largest ratio 1.136 at +10.0 kHz; 2 "
                 "judged on an extrapolated load"),
            }));
}

// A sweep that went missing leaves the load points' R and X as the file
// kept them: the same figures by hand as above, each row saying the load
// is kept, and ±15 kHz, beyond the kept points, that it is extrapolated. A
// failure on them decides; a pass cannot be said on them, as with the sweep
// named by --measured missing.
TEST(Check, AJudgementOnKeptLoadsSaysSo) {
  Model s = falling_load();
  s.measurement = "gone.s1p";
  // The model's sweep, missing.
  s.sweep.why =
      outcome::Error::at(outcome::ErrorCode::not_found, "gone.s1p", ": No such file or directory");
  vespad::CheckOutcome c = vespad::check_band(s, "net.toml");
  EXPECT_EQ(c.status, 1);
  std::vector<std::string> lines = lines_of(c.table);
  ASSERT_EQ(lines.size(), 10u) << c.table;
  EXPECT_EQ(lines[2],
            "     -15.0  0.985000     1.300    1.300    1.400     0.750  pass  kept  extrapolated");
  EXPECT_EQ(lines[3], "     -10.0  0.990000     1.200    1.200    1.220     0.909  pass  kept");
  EXPECT_EQ(lines[4], "      -5.0  0.995000     1.100    1.100       --        --  --  kept");
  EXPECT_EQ(lines[8],
            "      15.0  1.015000     1.429    1.429    1.400     1.071  FAIL  kept  extrapolated");
  EXPECT_EQ(lines[9],
            "FAIL: 2 of 5 limited frequencies fail; largest ratio 1.136 at +10.0 kHz; 2 judged on "
            "an extrapolated load; 5 judged on a load kept in the file, not the sweep");

  s.band_limits_vswr = {0, 1.3, 1.5};  // every one holds: 0.857 the largest ratio
  c = vespad::check_band(s, "net.toml");
  EXPECT_EQ(c.status, 2);
  EXPECT_EQ(c.why_not,
            "no measured value at -15.0 kHz (gone.s1p: No such file or directory); on the loads "
            "the file kept every limit holds");
  lines = lines_of(c.table);
  ASSERT_EQ(lines.size(), 10u) << c.table;
  EXPECT_EQ(lines[9], "cannot say: " + c.why_not);

  // The sweep's name is text from outside: no control character of it
  // reaches standard output.
  s.sweep.why = outcome::Error::at(outcome::ErrorCode::not_found, "\x1b]52;c;eA==\x07.s1p",
                                   ": No such file or directory");
  c = vespad::check_band(s, "net.toml");
  EXPECT_EQ(c.why_not.find('\x1b'), std::string::npos) << c.why_not;
  EXPECT_NE(c.why_not.find("\\u001B]52;c;eA==\\u0007.s1p"), std::string::npos) << c.why_not;
  EXPECT_EQ(c.table.find('\x1b'), std::string::npos);
}

// The VSWR at the far end of a lossless line of zc and `degrees` loaded
// with r ohms, against 50 ohms: the reflection against zc turns by -2θ.
double tx_vswr(double r, double zc, double degrees) {
  std::complex<long double> g = (r - zc) / static_cast<long double>(r + zc);
  g *= std::polar(1.0L, -2 * degrees * M_PIl / 180);
  std::complex<long double> z = static_cast<long double>(zc) * (1.0L + g) / (1.0L - g);
  long double m = std::abs((z - 50.0L) / (z + 50.0L));
  return static_cast<double>((1 + m) / (1 - m));
}

TEST(Check, StatusesAsCmpAndDiffGiveThem) {
  struct Case {
    const char* name;
    Model model;
    const char* sweep;  // a sweep attached (empty: the load points)
    int status;
    std::string verdict;  // the table's last line
    std::string why_not;
  };
  Model loose = falling_load();
  loose.band_limits_vswr = {0, 1.3, 1.5};
  Model line = falling_load();
  line.line_degrees = 90;
  line.tx_line_z0 = 100;
  Model unlimited = falling_load();
  unlimited.carrier_limit_vswr = 0;
  unlimited.band_limits_vswr = {};
  Model zeros = unlimited;
  zeros.band_limits_vswr = {0, 0, 0};
  Model no_carrier = falling_load();
  no_carrier.loads[0] = {};
  Model no_z0 = falling_load();
  no_z0.z0 = 0;
  Model edge = falling_load();
  edge.carrier_limit_vswr = 0;
  edge.band_limits_vswr = {0, 0, 1.4};
  Model edge_and_carrier = edge;
  edge_and_carrier.carrier_limit_vswr = 1.05;
  // A flat 55-ohm sweep from 0.980 to 1.012 MHz: 1.1 inside, +15 kHz outside.
  const char* short_sweep = "# MHz Z RI R 1\n0.980 55 0\n1.012 55 0\n";
  const Case cases[] = {
      {"every limit holds", loose, "", 0,
       "pass: every limit holds; largest ratio 0.857 at +15.0 kHz; 2 judged on an extrapolated "
       "load",
       ""},
      // Through a quarter wave of 100 ohms the carrier is 100^2/50 = 200 ohms:
      // VSWR 4, ratio 3/0.05, the largest.
      {"a line: the transmitter's VSWR is judged", line, "", 1,
       "FAIL: 5 of 5 limited frequencies fail; largest ratio 60.000 at the carrier; 2 judged on "
       "an extrapolated load",
       ""},
      {"no limits", unlimited, "", 2,
       "cannot say: no VSWR limits are set (carrier_limit_vswr, band_limits_vswr; V on the band "
       "page)",
       "no VSWR limits are set (carrier_limit_vswr, band_limits_vswr; V on the band page)"},
      {"every limit 0", zeros, "", 2,
       "cannot say: no VSWR limits are set (carrier_limit_vswr, band_limits_vswr; V on the band "
       "page)",
       "no VSWR limits are set (carrier_limit_vswr, band_limits_vswr; V on the band page)"},
      {"no carrier", no_carrier, "", 2, "", "no band: load point 1, the carrier, is empty"},
      {"no Z0", no_z0, "", 2, "", "no band: Z0 is not set, and the band's VSWR is against it"},
      // -15 kHz: 0.1/0.4 = 0.250 passes; +15 kHz has no value.
      {"a limited frequency outside the sweep, the rest passing", edge, short_sweep, 2,
       "cannot say: no value at +15.0 kHz, outside the sweep",
       "no value at +15.0 kHz, outside the sweep"},
      // The carrier's 1.1 against 1.05: 0.1/0.05 = 2 fails, which decides.
      {"outside the sweep, and a failure elsewhere", edge_and_carrier, short_sweep, 1,
       "FAIL: 1 of 3 limited frequencies fail; largest ratio 2.000 at the carrier; no value at "
       "+15.0 kHz",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    measure::Sweep sweep;
    std::string error;
    vespad::Model model = c.model;
    if (*c.sweep) {
      ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(c.sweep, "short.s1p")))
          << error;
      model.sweep.samples = std::make_shared<const measure::Sweep>(sweep);
      model.sweep.name = "short.s1p";
    }
    vespad::CheckOutcome out = vespad::check_band(model, "net.toml");
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.why_not, c.why_not);
    std::vector<std::string> lines = lines_of(out.table);
    if (c.verdict.empty()) {
      EXPECT_EQ(out.table, "") << "no band, no table";
      continue;
    }
    ASSERT_EQ(lines.size(), 10u) << out.table;
    EXPECT_EQ(lines.back(), c.verdict);
  }

  // With the line each row's transmitter VSWR and ratio, by the line
  // worked out here.
  std::vector<std::string> rows = lines_of(vespad::check_band(line, "net.toml").table);
  const double limits[] = {1.4, 1.22, 0, 1.05, 0, 1.22, 1.4};
  for (int k = 0; k < 7; ++k) {
    double offset = -15 + 5 * k;
    double tx = tx_vswr(50 - offset, 100, 90 * (1 + offset / 1000));
    std::istringstream in(rows[static_cast<std::size_t>(k + 2)]);
    std::string off, f, vin, vtx, limit, ratio;
    in >> off >> f >> vin >> vtx >> limit >> ratio;
    SCOPED_TRACE(rows[static_cast<std::size_t>(k + 2)]);
    char want[32];
    std::snprintf(want, sizeof want, "%.3f", tx);
    EXPECT_EQ(vtx, want);
    if (limits[k] == 0) continue;
    std::snprintf(want, sizeof want, "%.3f", (tx - 1) / (limits[k] - 1));
    EXPECT_EQ(ratio, want);
  }
}

// The words of `line` and the column where each ends.
std::vector<std::pair<std::string, std::size_t>> fields_of(const std::string& line) {
  std::vector<std::pair<std::string, std::size_t>> out;
  for (std::size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
    std::size_t end = std::min(line.find(' ', at), line.size());
    out.emplace_back(line.substr(at, end - at), end);
    at = line.find_first_not_of(' ', end);
  }
  return out;
}

// A script splits each row at blanks, and a reader takes each figure under
// its heading: however wide a figure (a carrier from 100 MHz, a VSWR of
// millions), it stays a field of its own, ending where its heading ends.
// A constant load: every frequency has the same VSWR, by hand from Γ.
TEST(Check, EveryFigureIsAFieldOfItsOwnUnderItsHeading) {
  struct Case {
    const char* name;
    double carrier_mhz, r, x, limit;
  } cases[] = {
      {"a carrier in the medium wave", 1.0, 75, 0, 2},
      {"a carrier from 100 MHz up", 100.0, 75, 0, 2},
      {"the top of the band", 500.0, 75, 0, 2},
      {"a VSWR of two hundred million", 1.0, 0.01, 10000, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model s;
    s.z0 = 50;
    s.loads[0] = {c.carrier_mhz, c.r, c.x};
    s.carrier_limit_vswr = c.limit;
    std::complex<long double> z(c.r, c.x);
    long double g = std::abs((z - 50.0L) / (z + 50.0L));
    double vswr = static_cast<double>((1 + g) / (1 - g));
    double ratio = (vswr - 1) / (c.limit - 1);
    std::vector<std::string> lines = lines_of(vespad::check_band(s, "net.toml").table);
    ASSERT_EQ(lines.size(), 10u);
    auto heading = fields_of(lines[1]);
    ASSERT_EQ(heading.size(), 7u) << lines[1];
    for (std::size_t k = 2; k < 9; ++k) {
      SCOPED_TRACE(lines[k]);
      auto row = fields_of(lines[k]);
      ASSERT_EQ(row.size(), 7u);
      for (std::size_t j = 0; j < 6; ++j) EXPECT_EQ(row[j].second, heading[j].second) << j;
      double offset = -15 + 5.0 * static_cast<double>(k - 2);
      EXPECT_NEAR(std::stod(row[1].first), c.carrier_mhz + offset / 1000, 5e-7);
      EXPECT_NEAR(std::stod(row[2].first), vswr, 5e-3 * vswr);
      EXPECT_NEAR(std::stod(row[3].first), vswr, 5e-3 * vswr);
      if (offset == 0) {
        EXPECT_NEAR(std::stod(row[5].first), ratio, 5e-3 * ratio);
      }
    }
  }
}

}  // namespace
