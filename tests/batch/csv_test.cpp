#include "batch/csv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/network.h"
#include "model/snapshot.h"
#include "pages/fixture.h"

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

std::string csv_of_network() {
  return vespad::csv_text(vespad::take_snapshot());
}

// One rule for every number: its column's decimals, the sign kept however
// small the value, e-notation (the shortest that reads back the same) where
// the fixed form would pass 17 significant digits; no value, no field.
TEST(Csv, EveryNumberByOneRule) {
  struct Row {
    const char* name;
    double react;
    const char* shown;  // the element's x_ohms field: two decimals
  } rows[] = {
      {"a small negative keeps its sign", -1e-5, "-0.00"},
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
    pages_test::set_network({{true, row.react}}, {{1, 50, 0}}, 50);
    std::vector<Rows> b = blocks_of(csv_of_network());
    ASSERT_GE(b.size(), 2U);
    ASSERT_EQ(b[1].size(), 2U);
    EXPECT_EQ(field(b[1][1], 2), row.shown);
  }
  // The power in kW has three decimals, whatever it is: 0.001 is not 0.000.
  pages_test::set_network({{true, 25}}, {{1, 50, -25}}, 50, false, 0.001);
  std::vector<Rows> b = blocks_of(csv_of_network());
  ASSERT_GE(b.size(), 6U);
  EXPECT_EQ(field(b[2][1], 7), "0.001");
  // sqrt(1 W / 50 ohms) = 0.141 A through the series element; 0.141 * 25 *
  // sqrt(2) = 5.0 V peak across it.
  EXPECT_EQ(field(b[2][2], 5), "0.141");
  EXPECT_EQ(field(b[2][2], 6), "5.0");
  // An input whose VSWR is too large for a double has no VSWR field.
  pages_test::set_network({{true, 1e300}}, {{1, 50, 0}}, 50);
  b = blocks_of(csv_of_network());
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
    pages_test::set_network({{false, row.react}}, {{1, 50, 0}}, 50);
    std::vector<Rows> b = blocks_of(csv_of_network());
    ASSERT_GE(b.size(), 2U);
    EXPECT_EQ(b[1][0], "element,kind,x_ohms,freq_mhz,value,unit");
    EXPECT_EQ(field(b[1][1], 4), row.value);
    EXPECT_EQ(field(b[1][1], 5), row.unit);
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
       "\"West tower, \"\"day\"\"\",75.0,as_entered,2.500,,,125.0,40.0,20.0"},
      {"no Z0, following", 0, true, "", "\"\",,follow_frequency,2.500,,,125.0,40.0,20.0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pages_test::set_network({{true, 25}}, {{1, 50, -25}}, row.z0, row.follow, 2.5);
    std::snprintf(vespad::label, sizeof vespad::label, "%s", row.label);
    std::vector<Rows> b = blocks_of(csv_of_network());
    ASSERT_GE(b.size(), 6U);  // and the band's two where Z0 is set
    EXPECT_EQ(b[0][0],
              "point,freq_mhz,r_ohms,x_ohms,vswr,phase_deg,r_in_ohms,x_in_ohms,current_phase_deg,"
              "voltage_phase_deg");
    EXPECT_EQ(b[2][0], "point,node,kind,r_ohms,x_ohms,i_rms_a,v_peak_v,power_kw");
    // The parts and the points with their losses just before the settings.
    const std::size_t n = b.size();
    EXPECT_EQ(b[n - 3][0],
              "element,kind,value,unit,q,loss_w,i_rms_a,i_rms_mod_a,i_rating_a,v_peak_v,"
              "v_peak_mod_v,v_rating_v,kvar");
    EXPECT_EQ(b[n - 2][0],
              "point,freq_mhz,in_r_ohms,in_x_ohms,vswr,efficiency_pct,loss_w,input_i_rms_a,"
              "load_i_rms_a,load_v_rms_v");
    EXPECT_EQ(b.back(), (Rows{"label,z0_ohms,reactance_mode,power_kw,q_inductor,q_capacitor,"
                              "modulation_peak_pct,margin_voltage_pct,margin_current_pct",
                              row.line}));
  }
}

}  // namespace
