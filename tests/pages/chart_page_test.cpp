#include "pages/chart_page.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <set>

#include "console/console.h"
#include "console/hard_copy.h"
#include "model/model.h"
#include "pages/details_page.h"
#include "pages/fixture.h"
#include "pages/smith.h"

namespace {

// The fixed network of the stored pages: six alternating elements at three
// load points, the largest the layout has room for.
vespad::Model fixed_network() {
  vespad::Model m = pages_test::network_model(
      {{true, 40}, {false, -60}, {true, 25}, {false, 300}, {true, -80}, {false, -45}},
      {{1, 20, -30}, {1.1, 200, 100}, {0.9, 10, 5}}, 50);
  m.label = "Six elements, three points";
  return m;
}

bool is_braille(std::uint16_t code) {
  return code >= 0x2800 && code <= 0x28FF;
}

// In a UTF-8 locale the page is braille, in the C locale ASCII at cell
// resolution; each is the stored page, as its hard copy shows it.
TEST(ChartPage, MatchesTheStoredPageInEachLocale) {
  struct Row {
    const char* locale;
    bool utf8;
    const char* file;
  } rows[] = {{"C.UTF-8", true, "chart_utf8.txt"}, {"C", false, "chart_ascii.txt"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    if (!std::setlocale(LC_CTYPE, row.locale)) GTEST_SKIP() << "no locale " << row.locale;
    ASSERT_EQ(con::utf8_locale(), row.utf8);
    const vespad::Model m = fixed_network();
    con::Screen s;
    vespad::draw_chart_page(s, m, con::utf8_locale());
    std::string text = con::hard_copy_text(s);
    EXPECT_EQ(text, pages_test::expected_text(row.file, text));
    for (int r = 1; r <= con::kRows; ++r)
      for (int c = 1; c <= con::kCols; ++c) {
        std::uint16_t code = s.at(c, r).ch;
        if (row.utf8)
          EXPECT_TRUE(code < 127 || is_braille(code)) << c << "," << r << ": " << code;
        else
          EXPECT_LT(code, 127) << c << "," << r;
      }
  }
  std::setlocale(LC_CTYPE, "C");
}

// Each load point's path has its own colour and its number at the input end,
// where the input's reflection lands; the chart keeps to columns 1 to 48.
TEST(ChartPage, EachPathHasItsColourAndItsNumberAtTheInput) {
  const vespad::Model m = fixed_network();
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
    con::Screen s;
    vespad::draw_chart_page(s, m, utf8);
    std::set<std::uint8_t> attrs;
    for (int r = 1; r <= 24; ++r) {
      for (int c = 1; c <= 48; ++c) attrs.insert(s.at(c, r).attr);
      EXPECT_EQ(s.at(49, r), con::Cell{}) << "row " << r;
    }
    EXPECT_EQ(attrs,
              (std::set<std::uint8_t>{vespad::kGridAttr, vespad::kVswrAttr, vespad::point_attr(1),
                                      vespad::point_attr(2), vespad::point_attr(3)}));
    for (int p = 1; p <= 3; ++p) {
      vespad::Complex g = vespad::reflection(vespad::node_impedances(m, p).back() / 50.0);
      vespad::Dot d = vespad::chart_dot(g.real(), g.imag());
      EXPECT_EQ(s.at(d.x / 2 + 1, d.y / 4 + 1),
                (con::Cell{std::uint16_t('0' + p), vespad::point_attr(p)}))
          << "point " << p;
    }
    EXPECT_EQ(vespad::point_attr(1) & 0xF8, 0);  // foreground colours only
  }
}

TEST(ChartPage, ThePathFollowsTheModeOfTheCalculation) {
  // One series coil entered at 1 MHz, seen by a load point at 3 MHz: as
  // entered it is +50 ohms, following the frequency +150.
  for (bool follow : {false, true}) {
    SCOPED_TRACE(follow ? "following" : "as entered");
    vespad::Model m = pages_test::network_model({{true, 50, 1}}, {{3, 50, 0}}, 50, follow);
    con::Screen s;
    vespad::draw_chart_page(s, m, true);
    double x_in = follow ? 150 : 50;
    vespad::Complex g = vespad::reflection(vespad::Complex(50, x_in) / 50.0);
    vespad::Dot d = vespad::chart_dot(g.real(), g.imag());
    EXPECT_EQ(s.at(d.x / 2 + 1, d.y / 4 + 1).ch, '1');
    EXPECT_EQ(s.row_text(3).substr(49, 27) == "REACTANCES FOLLOW FREQUENCY", follow);
  }
}

TEST(ChartPage, WithoutZ0SaysHowToSetIt) {
  vespad::Model m = pages_test::network_model({{true, 25}}, {{1, 50, 0}}, 0);
  con::Screen s;
  s.at(1, 1) = {'x', 0x70};  // whatever was there goes
  vespad::draw_chart_page(s, m, true);
  std::string all;
  for (int r = 1; r <= con::kRows; ++r) all += s.row_text(r) + "\n";
  EXPECT_NE(all.find("Z0 is not set"), std::string::npos) << all;
  EXPECT_NE(all.find("L at the main menu for the load menu, then S"), std::string::npos) << all;
  for (const con::Cell& c : s.cells) EXPECT_LT(c.ch, 127);
  EXPECT_EQ(s.at(1, 1), con::Cell{});
}

// Extreme values keep the right-hand texts whole within columns 50 to 80.
TEST(ChartPage, ExtremeValuesFitTheirColumns) {
  vespad::Model m = pages_test::network_model({{false, -1e12}, {true, 1e12}},
                                              {{500, 10000, -10000}, {0.5, 0.01, 10000}}, 0.05);
  con::Screen s;
  vespad::draw_chart_page(s, m, true);
  for (int r = 1; r <= 24; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(s.at(49, r), con::Cell{});
    std::string text = s.row_text(r).substr(49);
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
  }
  // Point 1's input: the parallel element hardly touches the load, then
  // the series one adds 1e12 ohms.
  EXPECT_EQ(s.row_text(8).substr(49), " input  10000.00 +j 1.000e12   ");
}

}  // namespace

namespace {

// Reactances at the ends of a double's range: the pages draw without a
// fault, and show no "nan" or "inf" anywhere.
TEST(Pages, ReactancesBeyondReasonDrawWithoutFault) {
  for (double big : {1e300, -1e300, 1e-300, -1e-300, 1.7e308}) {
    SCOPED_TRACE(big);
    vespad::Model m =
        pages_test::network_model({{true, big}, {false, big}, {true, -big}, {false, -big}},
                                  {{1, 0.01, 10000}, {500, 10000, 0}}, 1000);
    con::Screen chart, details;
    vespad::draw_chart_page(chart, m, true);
    vespad::draw_details_page(details, m);
    for (const con::Screen* s : {&chart, &details})
      for (int r = 1; r <= con::kRows; ++r) {
        std::string text = s->row_text(r);
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
      }
  }
}

}  // namespace

namespace {

TEST(ChartPage, InputsInOneCellKeepBothNumbers) {
  // Three load points of one impedance: the same input, three numbers side
  // by side.
  vespad::Model m =
      pages_test::network_model({{true, 25}}, {{1, 30, 10}, {2, 30, 10}, {3, 30, 10}}, 50);
  con::Screen s;
  vespad::draw_chart_page(s, m, true);
  vespad::Complex g = vespad::reflection(vespad::Complex(30, 35) / 50.0);
  vespad::Dot d = vespad::chart_dot(g.real(), g.imag());
  int col = d.x / 2 + 1, row = d.y / 4 + 1;
  EXPECT_EQ(s.at(col, row).ch, '1');
  EXPECT_EQ(s.at(col + 1, row).ch, '2');
  EXPECT_EQ(s.at(col - 1, row).ch, '3');
}

// Where the inputs crowd at the outer circle, the way beside the first
// number may lead off the chart: every non-empty load point's number is on
// the chart all the same, once, near the cell of its own input.
TEST(ChartPage, EveryNumberStaysOnTheChartAtTheRim) {
  struct Case {
    const char* name;
    std::initializer_list<pages_test::Load> loads;
    double z0;
  };
  const Case cases[] = {
      {"open end: 10 kohm and 9 kohm on 10", {{1, 10000, 0}, {1, 9000, 0}}, 10},
      {"open end, three", {{1, 10000, 0}, {1, 9000, 0}, {1, 9500, 0}}, 10},
      {"short end: 0.01, 0.02, 0.03 ohm", {{1, 0.01, 0}, {1, 0.02, 0}, {1, 0.03, 0}}, 50},
      {"top of the rim", {{1, 0.01, 50}, {1, 0.02, 50}, {1, 0.01, 49}}, 50},
      {"bottom of the rim", {{1, 0.01, -50}, {1, 0.02, -50}, {1, 0.01, -51}}, 50},
      {"points 1 and 3, 2 empty", {{1, 0.01, 0}, {0, 0, 0}, {1, 0.02, 0}}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vespad::Model m = pages_test::network_model({}, c.loads, c.z0);
    for (bool utf8 : {true, false}) {
      con::Screen s;
      vespad::draw_chart_page(s, m, utf8);
      for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE("load point " + std::to_string(p));
        std::vector<std::pair<int, int>> found;
        for (int row = 1; row <= 24; ++row)
          for (int col = 1; col <= 48; ++col)
            if (s.at(col, row).ch == '0' + p && s.at(col, row).attr == vespad::point_attr(p))
              found.push_back({col, row});
        if (pages_test::load_point(m, p).freq == 0) {
          EXPECT_TRUE(found.empty());
          continue;
        }
        EXPECT_EQ(found.size(), 1u);
        if (found.size() != 1) continue;
        // The input's own cell, from Γ = (Z - Z0) / (Z + Z0), 96 dots across.
        std::complex<double> z(pages_test::load_point(m, p).r, pages_test::load_point(m, p).x);
        std::complex<double> gamma = (z - c.z0) / (z + c.z0);
        int col = static_cast<int>(std::lround(47.5 + 47.5 * gamma.real())) / 2 + 1;
        int row = static_cast<int>(std::lround(47.5 - 47.5 * gamma.imag())) / 4 + 1;
        EXPECT_LE(std::abs(found[0].first - col), 1);
        EXPECT_LE(std::abs(found[0].second - row), 1);
      }
    }
  }
}

}  // namespace
