#include "batch/csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "band/measured_load.h"
#include "band/model_band.h"
#include "measure/sweep.h"
#include "model/model.h"
#include "model/two_part.h"
#include "pages/band_fixture.h"
#include "pages/fixture.h"
#include "support/abcd.h"
#include "support/sweep_read.h"

namespace {

using Rows = std::vector<std::string>;

// The CSV's blocks, each its lines (the header first), told apart by the
// blank lines between them.
std::vector<Rows> blocks_of(const std::string& csv) {
  std::vector<Rows> out(1);
  std::size_t at = 0;
  while (at < csv.size()) {
    std::size_t end = csv.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "every line ends in CRLF";
    if (end == std::string::npos) break;
    std::string line = csv.substr(at, end - at);
    if (line.empty())
      out.emplace_back();
    else
      out.back().push_back(line);
    at = end + 2;
  }
  return out;
}

std::string field(const std::string& line, int index) {
  std::stringstream in(line);
  std::string f;
  for (int k = 0; k <= index; ++k) std::getline(in, f, ',');
  return f;
}

// One rule for every number: its column's decimals, the sign kept however
// small the value but a trace of rounding written as zero, e-notation (the
// shortest that reads back the same) where the fixed form would pass 17
// significant digits; no value, no field.
// No field is a minus zero where the figure is zero but for rounding: a
// reactance of -1e-12 ohms and an L whose input is 50 + j0 in exact
// arithmetic (rounding leaves a trace of X) print 0.00 wherever such a
// figure lands, the input's R and X included.
TEST(Csv, NoFieldIsAMinusZero) {
  struct Net {
    const char* name;
    std::vector<pages_test::Element> elements;
    double r;
  } nets[] = {
      {"a series reactance below rounding", {{true, -1e-12}}, 50},
      {"an exact L match", {{true, 25}, {false, -50}}, 25},
      {"the L the other way", {{false, 50}, {true, -25}}, 100},
  };
  for (const Net& n : nets) {
    SCOPED_TRACE(n.name);
    vespad::Model s;
    for (const pages_test::Element& e : n.elements)
      s.elements[static_cast<std::size_t>(s.elem_count++)] = {e.series ? vespad::ser : vespad::par,
                                                              e.react, e.freq};
    s.loads[0] = {1, n.r, 0};
    s.loads[1] = {1.01, n.r, 0};
    s.loads[2] = {0.99, n.r, 0};
    s.z0 = 50;
    const std::string csv = vespad::csv_text(s);
    for (const Rows& block : blocks_of(csv))
      for (const std::string& line : block) {
        std::string f;
        std::stringstream in(line);
        while (std::getline(in, f, ','))
          EXPECT_FALSE(f[0] == '-' && f.find_first_of("123456789") == std::string::npos)
              << f << " in " << line;
      }
  }
}

TEST(Csv, EveryNumberByOneRule) {
  struct Row {
    const char* name;
    double react;
    const char* shown;  // the element's x_ohms field: two decimals
  } rows[] = {
      {"a small negative keeps its sign", -1e-5, "-0.00"},
      {"a trace of rounding is zero", -1e-12, "0.00"},
      {"the least negative that shows", -0.005001, "-0.01"},
      {"a small positive", 1e-5, "0.00"},
      {"below a half of the last decimal", 0.004, "0.00"},
      {"rounds up", 0.005001, "0.01"},
      {"negative", -38.125, "-38.12"},  // 38.125 is exact: rounds to even
      {"17 significant digits, fixed", 123456789012345.67, "123456789012345.67"},
      {"18 would be: e-notation", 1234567890123456.7, "1.2345678901234568e+15"},
      {"1e300 is a field of six", 1e300, "1e+300"},
      {"and its negative", -1e300, "-1e+300"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vespad::Model m = pages_test::network_model({{true, row.react}}, {{1, 50, 0}}, 50);
    std::vector<Rows> b = blocks_of(vespad::csv_text(m));
    ASSERT_GE(b.size(), 2U);
    ASSERT_EQ(b[1].size(), 2U);
    EXPECT_EQ(field(b[1][1], 2), row.shown);
  }
  // The power in kW has three decimals, whatever it is: 0.001 is not 0.000.
  vespad::Model m = pages_test::network_model({{true, 25}}, {{1, 50, -25}}, 50, false, 0.001);
  std::vector<Rows> b = blocks_of(vespad::csv_text(m));
  ASSERT_GE(b.size(), 6U);
  EXPECT_EQ(field(b[2][1], 7), "0.001");
  // sqrt(1 W / 50 ohms) = 0.141 A through the series element; 0.141 * 25 *
  // sqrt(2) = 5.0 V peak across it.
  EXPECT_EQ(field(b[2][2], 5), "0.141");
  EXPECT_EQ(field(b[2][2], 6), "5.0");
  // An input whose VSWR is too large for a double has no VSWR field.
  m = pages_test::network_model({{true, 1e300}}, {{1, 50, 0}}, 50);
  b = blocks_of(vespad::csv_text(m));
  EXPECT_EQ(field(b[0][1], 4), "");
}

// Each part in the unit the data screen shows it in, spelled one way: L =
// X / 2 pi f, C = 1 / (2 pi f |X|), at 1 MHz.
TEST(Csv, PartsInTheirUnits) {
  struct Row {
    double react;
    const char* value;
    const char* unit;
  } rows[] = {
      {40, "6.366", "uH"},           // 6.3662 uH
      {9424777.96, "1500.0", "mH"},  // 1.5 H: 1500000 uH does not fit its cell
      {-100, "1591.5", "pF"},        // 1591.55 pF
      {-0.1, "1591.5", "nF"},        // 1.59 uF: 1591549 pF does not fit
      {-1e-4, "1591.5", "uF"},       // 1.59 mF
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.unit);
    vespad::Model m = pages_test::network_model({{false, row.react}}, {{1, 50, 0}}, 50);
    std::vector<Rows> b = blocks_of(vespad::csv_text(m));
    ASSERT_GE(b.size(), 2U);
    EXPECT_EQ(b[1][0], "element,kind,x_ohms,freq_mhz,value,unit");
    EXPECT_EQ(field(b[1][1], 4), row.value);
    EXPECT_EQ(field(b[1][1], 5), row.unit);
  }
}

// A tank or a branch is a row for its coil and one for its capacitor, each
// in its unit, under the element's kind and its reactance there; its
// ratings as a whole leave the part's value to those rows.
TEST(Csv, ATanksCoilAndCapacitorAreRowsOfTheirOwn) {
  vespad::Model m = pages_test::network_model({{true, 40}}, {{1, 50, 0}}, 50);
  m.elements[0].two = {vespad::ElementForm::tank, 20, 1009.66, 200, 0};
  m.elements[0].react = vespad::walked_lossless_impedance(m.elements[0].two, 1).imag();
  std::vector<Rows> b = blocks_of(vespad::csv_text(m));
  ASSERT_GE(b.size(), 2U);
  ASSERT_EQ(b[1].size(), 3U);
  // wL and 1 / (wC) at 1 MHz, in parallel: Xl Xc / (Xc - Xl).
  const double w = 2 * M_PI * 1e6, xl = w * 20e-6, xc = 1 / (w * 1009.66e-12);
  for (const std::string& row : {b[1][1], b[1][2]}) {
    EXPECT_EQ(field(row, 1), "series tank");
    EXPECT_NEAR(std::stod(field(row, 2)), xl * xc / (xc - xl), 0.005);
  }
  EXPECT_EQ(field(b[1][1], 4) + field(b[1][1], 5), "20.000uH");
  EXPECT_EQ(field(b[1][2], 4) + field(b[1][2], 5), "1009.7pF");
  const std::string csv = vespad::csv_text(m);
  std::size_t parts = csv.find("element,kind,value,unit,q,");
  ASSERT_NE(parts, std::string::npos);
  EXPECT_EQ(csv.substr(csv.find("\r\n", parts) + 2, 26), "1,series tank,,,200.0 0.0,");
}

// A tank's or a branch's q in the parts block is its coil's and its
// capacitor's, each its own or the network's for its kind, 0.0 where that
// part is lossless; empty when both are.
TEST(Csv, ATanksQIsItsParts) {
  struct Row {
    const char* name;
    double own_l, own_c, network_l, network_c;
    const char* q;
  } rows[] = {
      {"the coil's own", 200, 0, 0, 0, "200.0 0.0"},
      {"the network's", 0, 0, 300, 2000, "300.0 2000.0"},
      {"own before the network's", 150, 0, 300, 2000, "150.0 2000.0"},
      {"lossless", 0, 0, 0, 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vespad::Model m = pages_test::network_model({{true, 40}, {false, -60}}, {{1, 50, 0}}, 50);
    m.q_inductor = row.network_l;
    m.q_capacitor = row.network_c;
    m.elements[0].two = {vespad::ElementForm::branch, 20, 1009.66, row.own_l, row.own_c};
    m.elements[0].react = vespad::walked_lossless_impedance(m.elements[0].two, 1).imag();
    std::vector<Rows> b = blocks_of(vespad::csv_text(m));
    ASSERT_GE(b.size(), 3U);
    const Rows& parts = b[b.size() - 3];
    ASSERT_EQ(parts.size(), 3U);
    EXPECT_EQ(field(parts[1], 1), "series branch");
    EXPECT_EQ(field(parts[1], 4), row.q);
    EXPECT_EQ(field(parts[2], 4), row.network_c > 0 ? "2000.0" : "") << "a classic capacitor";
  }
}

// The blocks scripts read keep their places; the network's own settings
// come last, the label quoted as RFC 4180 says.
TEST(Csv, TheSettingsComeLast) {
  struct Row {
    const char* name;
    double z0;
    bool follow;
    const char* label;
    const char* line;
  } rows[] = {
      {"Z0 set", 75, false, "West tower, \"day\"",
       "\"West tower, \"\"day\"\"\",75.0,as_entered,2.500,,,125.0,40.0,20.0,0.0,,5.0 10.0 15.0,,,"},
      {"no Z0, following", 0, true, "",
       "\"\",,follow_frequency,2.500,,,125.0,40.0,20.0,0.0,,5.0 10.0 15.0,,,"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vespad::Model m =
        pages_test::network_model({{true, 25}}, {{1, 50, -25}}, row.z0, row.follow, 2.5);
    m.label = row.label;
    std::vector<Rows> b = blocks_of(vespad::csv_text(m));
    ASSERT_GE(b.size(), 6U);  // and the band's two where Z0 is set
    EXPECT_EQ(b[0][0],
              "point,freq_mhz,r_ohms,x_ohms,vswr,phase_deg,r_in_ohms,x_in_ohms,current_phase_deg,"
              "voltage_phase_deg,load_from");
    EXPECT_EQ(b[2][0], "point,node,kind,r_ohms,x_ohms,i_rms_a,v_peak_v,power_kw");
    // The parts and the points with their losses just before the settings.
    const std::size_t n = b.size();
    EXPECT_EQ(b[n - 3][0],
              "element,kind,value,unit,q,loss_w,i_rms_a,i_rms_mod_a,i_rating_a,v_peak_v,"
              "v_peak_mod_v,v_rating_v,kvar");
    EXPECT_EQ(b[n - 2][0],
              "point,freq_mhz,in_r_ohms,in_x_ohms,vswr,efficiency_pct,loss_w,input_i_rms_a,"
              "load_i_rms_a,load_v_rms_v,current_phase_deg,voltage_phase_deg");
    EXPECT_EQ(b.back(), (Rows{"label,z0_ohms,reactance_mode,power_kw,q_inductor,q_capacitor,"
                              "modulation_peak_pct,margin_voltage_pct,margin_current_pct,"
                              "line_degrees,line_z0_ohms,band_offsets_khz,measurement,"
                              "carrier_limit_vswr,band_limits_vswr",
                              row.line}));
  }
}

// The settings row keeps the band's: the line, the offsets, the sweep and
// the limits, each list in one field apart by blanks.
TEST(Csv, TheSettingsKeepTheBandTheSweepAndTheLimits) {
  vespad::Model m = pages_test::network_model({{true, 25}}, {{1, 50, -25}}, 50);
  m.band_offsets_khz = {4.5, 9};
  m.line_degrees = 120;
  m.carrier_limit_vswr = 1.05;
  m.band_limits_vswr = {0, 1.25};
  m.measurement = "/site/tower \"2\".s1p";
  std::vector<Rows> b = blocks_of(vespad::csv_text(m));
  ASSERT_EQ(b.back().size(), 2U);
  EXPECT_EQ(b.back()[1],
            "\"\",50.0,as_entered,1.000,,,125.0,40.0,20.0,120.0,50.0,4.5 9.0,"
            "\"/site/tower \"\"2\"\".s1p\",1.050,0.000 1.250")
      << "a line of no impedance of its own has Z0's";
  m.tx_line_z0 = 75;
  m.carrier_limit_vswr = 0;
  m.band_limits_vswr = {};
  m.measurement.clear();
  b = blocks_of(vespad::csv_text(m));
  EXPECT_EQ(b.back()[1], "\"\",50.0,as_entered,1.000,,,125.0,40.0,20.0,120.0,75.0,4.5 9.0,,,");
}

// The band block with the VSWR at the transmitter and each frequency's
// limit, ratio and pass, by hand. No parts, and a resistive load falling
// from 60 ohms at -10 kHz through 50 to 40 at +10 kHz (65 and 35 at ±15 kHz,
// extrapolated): each VSWR is max(R/50, 50/R).
std::vector<Rows> band_of_falling_load() {
  return blocks_of(vespad::csv_text(pages_test::falling_load_model()));
}

const Rows* band_block(const std::vector<Rows>& b) {
  for (const Rows& r : b)
    if (!r.empty() && r[0].rfind("offset_khz,freq_mhz,", 0) == 0) return &r;
  ADD_FAILURE() << "no band block";
  return nullptr;
}

TEST(Csv, TheBandGivesEachFrequencysLimitRatioAndPass) {
  const std::vector<Rows> blocks = band_of_falling_load();  // kept while band points into it
  const Rows* band = band_block(blocks);
  ASSERT_NE(band, nullptr);
  // -10 kHz: 0.2/0.22 = 0.909; +10: 0.25/0.22 = 1.136; -15: 0.3/0.4 =
  // 0.750; +15: (50/35 - 1)/0.4 = 1.071; the carrier 0/0.05.
  EXPECT_EQ(
      *band,
      (Rows{("offset_khz,freq_mhz,load_r_ohms,load_x_ohms,in_r_ohms,in_x_ohms,vswr,load_from,"
             "vswr_tx,limit_vswr,limit_ratio,pass"),
            "-15.000,0.985000,65.00,0.00,65.00,0.00,1.300,extrapolated,1.300,1.400,0.750,true",
            "-10.000,0.990000,60.00,0.00,60.00,0.00,1.200,point,1.200,1.220,0.909,true",
            "-5.000,0.995000,55.00,0.00,55.00,0.00,1.100,interpolated,1.100,,,",
            "0.000,1.000000,50.00,0.00,50.00,0.00,1.000,point,1.000,1.050,0.000,true",
            "5.000,1.005000,45.00,0.00,45.00,0.00,1.111,interpolated,1.111,,,",
            "10.000,1.010000,40.00,0.00,40.00,0.00,1.250,point,1.250,1.220,1.136,false",
            ("15.000,1.015000,35.00,0.00,35.00,0.00,1.429,extrapolated,1.429,1.400,1.071,"
             "false")}));
}

// The same band on the R and X the file kept, its sweep gone: every load
// is kept, and the two beyond the kept points are extrapolations of them
// too; the typed ones keep their words.
TEST(Csv, AKeptLoadBeyondTheKeptPointsIsAlsoExtrapolated) {
  struct Case {
    const char* name;
    bool kept;
    std::vector<std::string> from;  // -15 to +15 kHz
  } cases[] = {
      {"typed",
       false,
       {"extrapolated", "point", "interpolated", "point", "interpolated", "point", "extrapolated"}},
      {"kept",
       true,
       {"kept extrapolated", "kept", "kept", "kept", "kept", "kept", "kept extrapolated"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vespad::Model s;
    s.loads[0] = {1.0, 50, 0};
    s.loads[1] = {0.990, 60, 0};
    s.loads[2] = {1.010, 40, 0};
    s.z0 = 50;
    if (c.kept) {
      s.measurement = "gone.s1p";
      s.sweep.why = outcome::Error::at(outcome::ErrorCode::not_found, "gone.s1p",
                                       ": No such file or directory");
    }
    const std::vector<Rows> blocks = blocks_of(vespad::csv_text(s));
    const Rows* band = band_block(blocks);
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->size(), 8u);
    for (std::size_t k = 0; k < c.from.size(); ++k) {
      EXPECT_EQ(field((*band)[k + 1], 7), c.from[k]) << (*band)[k + 1];
      EXPECT_EQ(field((*band)[k + 1], 6),
                (std::vector<std::string>{"1.300", "1.200", "1.100", "1.000", "1.111", "1.250",
                                          "1.429"}[k]));
    }
  }
}

// The impedance at the far end of a lossless line of zc and `degrees`
// loaded with z, by the reflection against zc turning by -2 theta.
std::complex<long double> far_end(std::complex<long double> z, long double zc,
                                  long double degrees) {
  std::complex<long double> g = (z - zc) / (z + zc);
  g *= std::polar(1.0L, -2 * degrees * M_PIl / 180);
  return zc * (1.0L + g) / (1.0L - g);
}

std::string three(long double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3Lf", v);
  return buf;
}

TEST(Csv, WithALineTheTransmittersVswrIsJudged) {
  vespad::Model m =
      pages_test::network_model({}, {{1.0, 50, 0}, {0.990, 60, 0}, {1.010, 40, 0}}, 50);
  m.carrier_limit_vswr = 1.05;
  m.band_limits_vswr = {0, 1.22, 1.4};
  m.line_degrees = 90;
  m.tx_line_z0 = 100;
  std::vector<Rows> b = blocks_of(vespad::csv_text(m));
  const Rows* band = band_block(b);
  ASSERT_NE(band, nullptr);
  ASSERT_EQ(band->size(), 8U);
  const double limits[] = {1.4, 1.22, 0, 1.05, 0, 1.22, 1.4};
  for (int k = 0; k < 7; ++k) {
    const std::string& row = (*band)[static_cast<std::size_t>(k + 1)];
    SCOPED_TRACE(row);
    double offset = -15 + 5 * k;
    long double f = 1 + offset / 1000;
    std::complex<long double> z = far_end(50 - offset, 100, 90 * f);
    long double g = std::abs((z - 50.0L) / (z + 50.0L));
    long double tx = (1 + g) / (1 - g);
    EXPECT_EQ(field(row, 6), three(std::max((50 - offset) / 50, 50 / (50 - offset))))
        << "the input's VSWR stays";
    EXPECT_EQ(field(row, 8), three(tx));
    if (limits[k] > 0) {
      long double ratio = (tx - 1) / (limits[k] - 1);
      EXPECT_EQ(field(row, 10), three(ratio));
      EXPECT_EQ(field(row, 11), ratio <= 1 ? "true" : "false");
    } else {
      EXPECT_EQ(field(row, 9), "");
    }
  }
  // The carrier by hand: 100^2 / 50 = 200 ohms, VSWR 4, ratio 3/0.05.
  EXPECT_EQ((*band)[4],
            "0.000,1.000000,50.00,0.00,50.00,0.00,1.000,point,4.000,1.050,60.000,false");
}

TEST(Csv, ALimitedFrequencyOutsideTheSweepFailsWithNoRatio) {
  vespad::Model m = pages_test::network_model({}, {{1.0, 50, 0}}, 50);
  m.band_limits_vswr = {0, 0, 1.4};
  measure::Sweep sweep;
  std::string error;
  ASSERT_TRUE(test::read_into(
      sweep, error, measure::read_sweep("# MHz Z RI R 1\n0.980 55 0\n1.012 55 0\n", "short.s1p")));
  m.sweep = test::attached(sweep, "short.s1p");
  std::vector<Rows> b = blocks_of(vespad::csv_text(m));
  m.sweep = {};
  const Rows* band = band_block(b);
  ASSERT_NE(band, nullptr);
  ASSERT_EQ(band->size(), 8U);
  EXPECT_EQ((*band)[1],
            "-15.000,0.985000,55.00,0.00,55.00,0.00,1.100,measured,1.100,1.400,0.250,true");
  EXPECT_EQ((*band)[7], "15.000,1.015000,,,,,,outside,,1.400,,false");
}

// The first block's phases are the data screen's lossless network; the
// load points with the losses end with the details page's, losses
// included. Both against an independent walk (ABCD matrices).
TEST(Csv, ThePhasesOfTheLosslessAndTheLossyNetworkAreEachInTheirBlock) {
  vespad::Model m = pages_test::network_model({{true, 50}, {false, -100}}, {{1, 30, -20}}, 50);
  m.q_inductor = 10;
  m.q_capacitor = 20;
  std::vector<Rows> b = blocks_of(vespad::csv_text(m));
  auto phases = [](long double q_l, long double q_c) {
    std::vector<test::RefPart> parts = {{true, 50, q_l > 0 ? 50 / q_l : 0},
                                        {false, -100, q_c > 0 ? 100 / q_c : 0}};
    test::RefFlow flow = test::abcd_flow(parts, {30, -20}, 1000);
    auto deg = [](std::complex<long double> ratio) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.2Lf", std::arg(ratio) * 180 / M_PIl);
      return std::string(buf);
    };
    return std::pair{deg(flow.i_load / flow.i_in), deg(flow.v_load / flow.v_in)};
  };
  auto [i_lossless, v_lossless] = phases(0, 0);
  auto [i_lossy, v_lossy] = phases(10, 20);
  ASSERT_NE(i_lossless, i_lossy) << "the example must tell the two apart";
  EXPECT_EQ(field(b[0][1], 8), i_lossless);
  EXPECT_EQ(field(b[0][1], 9), v_lossless);
  const Rows& lossy = b[b.size() - 2];
  ASSERT_EQ(lossy[0].substr(0, 6), "point,");
  EXPECT_EQ(field(lossy[1], 10), i_lossy);
  EXPECT_EQ(field(lossy[1], 11), v_lossy);
}

}  // namespace
