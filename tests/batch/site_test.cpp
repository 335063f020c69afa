// A site's batch work: the array page's hard copy, its CSV blocks and
// --check's statuses, their figures against an independent nodal solution
// of the whole site (tests/array/site_nodal.h).
#include "batch/site.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "array/site_design.h"
#include "array/site_nodal.h"

namespace {

using namespace vespad;
using array::Site;
using test::lc;

constexpr double kDeg = 180 / std::numbers::pi;

// The two towers, designed.
Site designed() {
  Site s;
  s.label = "Day pattern";
  s.freq_mhz = 1.0;
  s.power_w = 5000;
  s.towers.resize(2);
  s.towers[1].phase_deg = -90;
  s.z = {{{36, 20}, {20.5, -15}}, {{20.5, -15}, {36, 20}}};
  s.towers[0].line = {90, 50};
  s.towers[1].line = {117.5, 75};
  array::SiteDesign d = array::design_site(s);
  EXPECT_EQ(d.why_not, "");
  return d.site;
}

std::vector<std::string> lines_of(const std::string& text, const char* end) {
  std::vector<std::string> out;
  std::size_t at = 0, next = 0;
  const std::string sep = end;
  while ((next = text.find(sep, at)) != std::string::npos) {
    out.push_back(text.substr(at, next - at));
    at = next + sep.size();
  }
  return out;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, ',');) out.push_back(f);
  if (!line.empty() && line.back() == ',') out.emplace_back();
  return out;
}

std::string fixed(int decimals, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

struct Ratio {
  double ratio, phase;
};
Ratio relative(const test::SiteNodal& ref, std::size_t t) {
  lc rel = ref.base_current[t] / ref.base_current[0];
  return {static_cast<double>(std::abs(rel)), static_cast<double>(std::arg(rel)) * kDeg};
}

TEST(SitePrint, TheArrayPageOfADesignedSite) {
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  const std::string text = site_print_text(designed(), "day.toml");
  EXPECT_EQ(text.substr(text.size() - 2), "\n\f");
  std::vector<std::string> all = lines_of(text, "\n");
  ASSERT_EQ(all.size(), 75u) << "three pages";
  std::vector<std::string> rows(all.begin(), all.begin() + 25);
  EXPECT_EQ(rows[0], "DIRECTIONAL ARRAY  Day pattern" + std::string(39, ' ') + "page 1 of 3");
  // Each tower on its target, within its window.
  EXPECT_EQ(rows[6].substr(0, 36), "   1    1.000    0.0    1.000    0.0");
  EXPECT_EQ(rows[7].substr(0, 36), "   2    1.000  -90.0    1.000  -90.0");
  EXPECT_EQ(rows[7].substr(74), "ok");
  // What the targets ask, by the figures.
  EXPECT_NE(rows[14].find("21.00 -j0.50        1458.3    171.43"), std::string::npos) << rows[14];
  EXPECT_NE(rows[15].find("51.00 +j40.50       3541.7     70.59"), std::string::npos) << rows[15];
  // The common point at 5 kW nominal: 5.4 kW, 10.392 A into 50 ohms.
  EXPECT_EQ(rows[21], "COMMON POINT  50.00 +j0.00 ohms   5000 W: 10.000 A   5400 W: 10.392 A");
  EXPECT_NE(rows[22].find("ALL WITHIN WINDOWS"), std::string::npos) << rows[22];
  EXPECT_EQ(rows[24], "vespad " VESPAD_VERSION " \u00b7 day.toml \u00b7 2023-11-14 22:13 UTC");
  ::unsetenv("SOURCE_DATE_EPOCH");
}

// Pages 2 and 3 of a site one part off its design: each part's current at
// the input power, and each part's sensitivity, against the nodal solution.
TEST(SitePrint, PartsAndSensitivityPages) {
  Site s = designed();
  s.towers[1].phasing.elements[1].react *= 1.03;
  std::vector<std::string> all = lines_of(site_print_text(s, "day.toml"), "\n");
  ASSERT_EQ(all.size(), 75u);
  // Page 2: tower 1's tuning unit, its parts first, at 5.4 kW.
  test::SiteNodal at_input = test::site_nodal(s, array::input_power_w(s.power_w));
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE("tuning part " + std::to_string(k + 1));
    const std::string& row = all[25 + 5 + k];
    EXPECT_EQ(row.rfind("T1 tuning " + std::to_string(k + 1), 0), 0u) << row;
    EXPECT_NE(
        row.find(" " + fixed(3, static_cast<double>(std::abs(at_input.tuning_current[0][k]))) +
                 " "),
        std::string::npos)
        << row;
  }
  // Page 3: tower 2's phasing network's shunt arm 1 % larger still.
  Site more = s;
  more.towers[1].phasing.elements[1].react *= 1.01;
  Ratio before = relative(test::site_nodal(s, s.power_w), 1);
  Ratio after = relative(test::site_nodal(more, s.power_w), 1);
  const std::string want_ratio = fixed(3, 100 * (after.ratio / before.ratio - 1));
  const std::string want_phase = fixed(2, after.phase - before.phase);
  bool found = false;
  for (std::size_t k = 50 + 5; k < 50 + 23; ++k)
    if (all[k].rfind("T2 phasing 2", 0) == 0) {
      found = true;
      EXPECT_NE(all[k].find(want_ratio), std::string::npos) << all[k] << " against " << want_ratio;
      EXPECT_NE(all[k].find(want_phase), std::string::npos) << all[k] << " against " << want_phase;
    }
  EXPECT_TRUE(found);
}

// Six towers (targets 0.8 at 40, 1.2 at -70, 0.9 at 110, 0.6 at -130 and
// 1.1 at 160 degrees), coupled more weakly the further apart, designed.
Site six_towers() {
  Site s;
  s.label = "Six";
  s.freq_mhz = 1.2;
  s.power_w = 50000;
  const double ratio[6] = {1, 0.8, 1.2, 0.9, 0.6, 1.1};
  const double phase[6] = {0, 40, -70, 110, -130, 160};
  s.towers.resize(6);
  s.z.assign(6, std::vector<Complex>(6));
  for (std::size_t i = 0; i < 6; ++i) {
    s.towers[i].ratio = ratio[i];
    s.towers[i].phase_deg = phase[i];
    s.towers[i].line = {90, 50};
    for (std::size_t j = 0; j < 6; ++j) {
      const double d = std::fabs(static_cast<double>(i) - static_cast<double>(j));
      s.z[i][j] = i == j ? Complex(40, 25) : std::polar(24 / d, -1.1 * d);
    }
  }
  array::SiteDesign d = array::design_site(s);
  EXPECT_EQ(d.why_not, "");
  return d.site;
}

// A six-tower site one part off its design, printed: pages 2 and 3 run over
// more than a sheet each, every part is on one of them, the row that says
// so holds nothing else, and page 3's columns of towers 5 and 6 (a second
// set of columns) give what the nodal solution gives.
TEST(SitePrint, EveryPartAndEveryTowerOfASixTowerSite) {
  Site s = six_towers();
  s.towers[3].tuning.elements[0].react *= 1.02;
  const std::vector<std::string> all = lines_of(site_print_text(s, "six.toml"), "\n");
  ASSERT_EQ(all.size() % 25, 0u);
  std::vector<std::string> parts, names, sens_rows;
  std::vector<std::string> want;
  for (std::size_t t = 0; t < 6; ++t)
    for (const char* net : {"tuning", "phasing"}) {
      const vespad::Model& m =
          std::string(net) == "tuning" ? s.towers[t].tuning : s.towers[t].phasing;
      for (int k = 0; k < m.elem_count; ++k)
        want.push_back("T" + std::to_string(t + 1) + " " + net + " " + std::to_string(k + 1));
    }
  const std::size_t branch_parts = want.size();
  for (int k = 0; k < s.common.elem_count; ++k) want.push_back("common " + std::to_string(k + 1));
  ASSERT_GT(want.size(), 36u) << "more parts than a sheet holds";
  int parts_sheets = 0, sens_sheets = 0;
  for (std::size_t sheet = 0; sheet < all.size(); sheet += 25) {
    const std::string title = all[sheet].substr(all[sheet].rfind('\f', 0) == 0 ? 1 : 0);
    const bool is_parts = title.rfind("DIRECTIONAL ARRAY: PARTS", 0) == 0;
    const bool is_sens = title.rfind("DIRECTIONAL ARRAY: SENSITIVITY", 0) == 0;
    if (!is_parts && !is_sens) continue;
    (is_parts ? parts_sheets : sens_sheets)++;
    const std::size_t parts_before = parts.size();
    for (std::size_t r = sheet + 4; r < sheet + 22; ++r) {
      const std::string& row = all[r];
      if (row.rfind("T", 0) == 0 || row.rfind("common", 0) == 0)
        (is_parts ? parts : sens_rows).push_back(row);
    }
    // Row 23 of a sheet that runs on: the notice, and nothing of a part.
    const std::string& last = all[sheet + 22];
    SCOPED_TRACE(last);
    EXPECT_EQ(last.rfind(is_parts ? "parts " : "rows ", 0), 0u);
    if (is_parts) {
      const std::string says = "parts " + std::to_string(parts_before + 1) + "-" +
                               std::to_string(parts.size()) + " of " + std::to_string(want.size()) +
                               ":";
      EXPECT_EQ(last.rfind(says, 0), 0u) << "the parts this sheet shows";
    }
    const std::string tail = ": Up/Down PgUp/PgDn scroll, vespad --csv gives them all";
    EXPECT_EQ(last.substr(last.size() - std::min(last.size(), tail.size())), tail);
  }
  EXPECT_EQ(parts_sheets, 3);
  EXPECT_EQ(sens_sheets, 5) << "two sets of columns, each over more than two sheets";
  for (const std::string& row : parts) names.push_back(row.substr(0, row.find("  ")));
  EXPECT_EQ(names, want) << "each part once, in order";

  // Page 3, second set: towers 5 and 6 for tower 4's tuning part 1,
  // against the nodal solution of the site with that part 1 % larger.
  Site more = s;
  more.towers[3].tuning.elements[0].react *= 1.01;
  const test::SiteNodal before = test::site_nodal(s, s.power_w);
  const test::SiteNodal after = test::site_nodal(more, s.power_w);
  std::vector<std::string> found;
  for (const std::string& row : sens_rows)
    if (row.rfind("T4 tuning 1 ", 0) == 0) found.push_back(row);
  ASSERT_EQ(found.size(), 2u) << "the part in each set of columns";
  for (std::size_t set = 0; set < 2; ++set) {
    std::stringstream in(found[set].substr(14));
    std::vector<double> figures;
    for (double v = 0; in >> v;) figures.push_back(v);
    ASSERT_EQ(figures.size(), set == 0 ? 6u : 4u) << found[set];
    for (std::size_t c = 0; c < figures.size() / 2; ++c) {
      const std::size_t t = 1 + 3 * set + c;
      SCOPED_TRACE("tower " + std::to_string(t + 1));
      const Ratio b = relative(before, t), a = relative(after, t);
      EXPECT_NEAR(figures[2 * c], 100 * (a.ratio / b.ratio - 1), 0.0006);
      EXPECT_NEAR(figures[2 * c + 1], std::remainder(a.phase - b.phase, 360.0), 0.006);
    }
  }
  EXPECT_EQ(sens_rows.size(), 2 * branch_parts) << "every branch part in each set";
}

// --check: 0 on target; a part changed far enough to leave a window, 1,
// with the figures the nodal solution gives; a site that cannot be solved,
// 2.
TEST(SiteCheck, StatusesAndTheFiguresOfTheTable) {
  Site on_target = designed();
  CheckOutcome ok = check_site(on_target, "day.toml");
  EXPECT_EQ(ok.status, 0) << ok.table;
  EXPECT_NE(ok.table.find("every tower is within its windows"), std::string::npos) << ok.table;

  const struct {
    const char* name;
    double factor;  // on tower 2's phasing network's shunt arm
  } rows[] = {{"1 % off", 1.01}, {"10 % off", 1.10}, {"20 % under", 0.8}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Site s = on_target;
    s.towers[1].phasing.elements[1].react *= row.factor;
    Ratio r = relative(test::site_nodal(s, s.power_w), 1);
    const bool within = std::fabs(100 * (r.ratio - 1)) <= 5 && std::fabs(r.phase + 90) <= 3;
    EXPECT_EQ(within, row.factor == 1.01) << "the rows span both sides of the windows";
    CheckOutcome out = check_site(s, "day.toml");
    EXPECT_EQ(out.status, within ? 0 : 1) << out.table;
    std::vector<std::string> lines = lines_of(out.table, "\n");
    ASSERT_EQ(lines.size(), 5u) << out.table;
    EXPECT_NE(lines[3].find(fixed(3, r.ratio) + " " +
                            fixed(1, r.phase).insert(0, 6 - fixed(1, r.phase).size(), ' ')),
              std::string::npos)
        << lines[3] << " against " << r.ratio << " " << r.phase;
    EXPECT_NE(lines[3].find(within ? "within" : "OUTSIDE"), std::string::npos) << lines[3];
  }
  EXPECT_EQ(check_site(on_target, "x").status, 0);

  Site reactive = on_target;  // towers that take no power at all
  reactive.z = {{{0, 20}, {0, -15}}, {{0, -15}, {0, 20}}};
  CheckOutcome none = check_site(reactive, "day.toml");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.why_not, "");
}

// The CSV: its blocks, and the figures of a site one part off its design
// against the nodal solution: each tower's ratio and phase, and each tuning
// part's current at the regulators' input power.
TEST(SiteCsv, BlocksAndTheirFigures) {
  Site s = designed();
  s.towers[0].tuning.elements[0].react *= 1.05;
  std::vector<std::string> rows = lines_of(site_csv_text(s), "\r\n");
  // Blocks apart by one blank line each: towers, targets, the common point,
  // the parts, the sensitivity.
  std::vector<std::size_t> heads = {0};
  for (std::size_t k = 0; k + 1 < rows.size(); ++k)
    if (rows[k].empty()) heads.push_back(k + 1);
  ASSERT_EQ(heads.size(), 5u);
  EXPECT_EQ(rows[heads[0]].rfind("tower,target_ratio,target_phase_deg,ratio,phase_deg,", 0), 0u);
  EXPECT_EQ(rows[heads[1]], "tower,drive_r,drive_x,power_w,share_pct,branch_r");
  EXPECT_EQ(rows[heads[3]],
            "tower,network,element,kind,reactance,loss_w,i_rms_a,i_rms_mod_a,i_rating_a,v_peak_v,"
            "v_peak_mod_v,v_rating_v,kvar");
  EXPECT_EQ(rows[heads[4]],
            "tower,network,element,ratio_pct_1,phase_deg_1,ratio_pct_2,phase_deg_2");

  test::SiteNodal ref = test::site_nodal(s, s.power_w);
  for (std::size_t t = 0; t < 2; ++t) {
    SCOPED_TRACE("tower " + std::to_string(t + 1));
    std::vector<std::string> f = fields(rows[1 + t]);
    ASSERT_EQ(f.size(), 13u);
    Ratio r = relative(ref, t);
    EXPECT_EQ(f[3], fixed(3, r.ratio));
    EXPECT_NEAR(std::atof(f[4].c_str()), r.phase, 0.006);
    double p = static_cast<double>((ref.base_voltage[t] * std::conj(ref.base_current[t])).real());
    EXPECT_NEAR(std::atof(f[12].c_str()), p, 0.06);
  }
  // The common point's block at 5 kW nominal and 5.4 kW input.
  std::vector<std::string> cp = fields(rows[heads[2] + 1]);
  ASSERT_EQ(cp.size(), 8u);
  EXPECT_NEAR(std::atof(cp[0].c_str()), static_cast<double>(ref.common_z.real()), 0.006);
  EXPECT_EQ(cp[4], "5400.0");
  // Tower 1's tuning unit at the input power: each part's current.
  test::SiteNodal at_input = test::site_nodal(s, array::input_power_w(s.power_w));
  int seen = 0;
  for (std::size_t k = heads[3] + 1; k < heads[4] - 1; ++k) {
    std::vector<std::string> f = fields(rows[k]);
    if (f[0] != "1" || f[1] != "tuning") continue;
    const auto e = static_cast<std::size_t>(std::atoi(f[2].c_str()) - 1);
    const double i = static_cast<double>(std::abs(at_input.tuning_current[0][e]));
    const double x = s.towers[0].tuning.elements[e].react;
    EXPECT_NEAR(std::atof(f[6].c_str()), i, 0.0006);
    // The ratings by the network's settings (125 % peaks, margins 40 % and
    // 20 %): RMS current at 100 % sine modulation, sqrt(1 + 1/2) of the
    // carrier's; peak voltage at the positive peak, 2.25 times sqrt(2) I X.
    EXPECT_NEAR(std::atof(f[8].c_str()), i * std::sqrt(1.5) * 1.2, 0.0006);
    EXPECT_NEAR(std::atof(f[11].c_str()), std::sqrt(2.0) * i * std::fabs(x) * 2.25 * 1.4, 0.06);
    ++seen;
  }
  EXPECT_EQ(seen, s.towers[0].tuning.elem_count);
  // One sensitivity row for each part of each branch.
  int parts = 0;
  for (const auto& t : s.towers) parts += t.tuning.elem_count + t.phasing.elem_count;
  EXPECT_EQ(static_cast<int>(rows.size() - heads[4] - 1), parts);
}

}  // namespace
