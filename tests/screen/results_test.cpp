// The result cells of the data screen: the worked examples, each text in
// its cells, blanked without Z0, and the overflow texts.
#include "screen/results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/scripted_backend.h"
#include "model/calc.h"
#include "model/model.h"
#include "model/network.h"
#include "support/ladder_tables.h"

namespace {

using namespace vespad;

using test::Element;
using test::set_load;
using test::set_network;

// Runs draw_results on a blank screen and returns row 19 + point from column 34.
class DrawResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_model();
    con::attach(backend_);
  }
  void TearDown() override { con::detach(); }
  std::string results(int point) {
    draw_results(con::screen(), draft_model());
    return con::screen().row_text(19 + point).substr(33);
  }
  con::ScriptedBackend backend_;
};

TEST_F(DrawResultsTest, WorkedExamples) {
  struct Case {
    const char* name;
    std::vector<Element> network;
    const char* row;  // columns 34 to 80
  };
  const std::vector<Case> cases = {
      {"no elements", {}, "|     1.00 |     0.00 |    50.00 |     0.00 |  "},
      {"series +25", {{ser, 25}}, "|     1.64 |   -26.57 |    50.00 |    25.00 |  "},
      {"one series run", {{ser, 10}, {ser, 15}}, "|     1.64 |   -26.57 |    50.00 |    25.00 |  "},
      {"series then parallel",
       {{ser, 100}, {par, -100}},
       "|     5.05 |   -90.00 |   200.00 |  -100.00 |  "},
      {"parallel then series",
       {{par, 100}, {ser, -40}},
       "|     1.64 |    53.13 |    40.00 |   -20.00 |  "},
      {"one parallel run",
       {{par, 100}, {par, 100}},
       "|     2.62 |    45.00 |    25.00 |    25.00 |  "},
      {"both input cells overflow",
       {{ser, 5000}, {par, -4910}},
       "| 10001.00 |  -150.95 | ****OVER | FLOW**** |  "},
      {"one input value too wide for its cell",
       {{ser, 10000}, {par, -10000}},
       "| 40001.00 |   -90.00 |2.000e+06 |-10000.00 |  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_model();
    con::clear_screen();
    set_load(1, 1, 50, 0);
    network.line_zo = 50;
    set_network(c.network);
    EXPECT_EQ(results(1), c.row);
  }
}

// Every result text is exactly its cells: a wide result, then a narrow one,
// leaves the row as the narrow one alone would, borders in place.
TEST_F(DrawResultsTest, ResultsKeepToTheirCells) {
  set_load(1, 1, 50, 0);
  network.line_zo = 50;
  const std::vector<std::vector<Element>> networks = {
      {{ser, 10000}, {par, -10000}},  // input R 2000000
      {{ser, 5000}, {par, -4910}},    // both input cells overflow
      {{ser, 1e200}},                 // input X 1e200
      {{ser, 25}},
  };
  for (const auto& network : networks) {
    SCOPED_TRACE("network of " + std::to_string(network.size()) + " elements, first " +
                 std::to_string(network[0].react));
    set_network(network);
    std::string row = results(1);
    for (std::size_t col : {0u, 11u, 22u, 33u, 44u}) EXPECT_EQ(row[col], '|') << row;
    EXPECT_EQ(row.substr(45), "  ");
    EXPECT_EQ(row.find("inf"), std::string::npos) << row;
  }
  EXPECT_EQ(results(1), "|     1.64 |   -26.57 |    50.00 |    25.00 |  ");
  EXPECT_EQ(con::screen().row_text(21), std::string(80, ' '));
}

// The rows written follow from the point numbers alone: wherever the cursor
// stands before the calculation, the screen comes out the same.
TEST_F(DrawResultsTest, RowsDoNotDependOnTheCursor) {
  set_load(1, 1, 50, 0);
  set_load(3, 2, 75, -10);
  network.line_zo = 50;
  set_network({{ser, 10000}, {par, -10000}});
  draw_results(con::screen(), draft_model());
  con::Screen expected = con::screen();
  const int places[][2] = {{1, 1}, {56, 20}, {80, 20}, {34, 22}, {80, 24}, {1, 25}};
  for (const auto& place : places) {
    SCOPED_TRACE("cursor at column " + std::to_string(place[0]) + ", row " +
                 std::to_string(place[1]));
    con::clear_screen();
    con::go_to(place[0], place[1]);
    draw_results(con::screen(), draft_model());
    for (int row = 1; row <= con::kRows; ++row)
      EXPECT_EQ(con::screen().row_text(row), expected.row_text(row)) << "row " << row;
  }
}

TEST_F(DrawResultsTest, RunRuleTermsPerRun) {
  set_load(1, 1, 50, 0);
  network.line_zo = 50;
  // A term after each element would give -37.87 here.
  set_network({{ser, 10}, {ser, 15}});
  EXPECT_NEAR(calc_results(draft_model())[1].del, -26.565, 0.001);
  // Alternating types: one term per element.
  set_network({{ser, 25}, {par, 100}, {ser, -10}});
  std::complex<double> z(50, 25);
  double expected = -std::arg(z) * 180 / M_PI;
  z = 1.0 / (1.0 / z + 1.0 / std::complex<double>(0, 100));
  expected += std::arg(z) * 180 / M_PI;
  z += std::complex<double>(0, -10);
  expected -= std::arg(z) * 180 / M_PI;
  EXPECT_NEAR(calc_results(draft_model())[1].del, expected, 1e-9);
}

TEST_F(DrawResultsTest, SlotAfterTheLastElementIsNeverRead) {
  set_load(1, 1, 50, 0);
  network.line_zo = 50;
  // A series run that reaches the input while the next slot still holds a
  // series element from before: the term must still be added.
  set_network({{ser, 10}, {ser, 15}});
  std::string fresh = results(1);
  set_network({{ser, 10}, {ser, 15}, {ser, 300}});
  network.elem_no = 2;
  EXPECT_EQ(results(1), fresh);
  // The same for a parallel run.
  set_network({{par, 100}});
  fresh = results(1);
  set_network({{par, 100}, {par, 30}});
  network.elem_no = 1;
  EXPECT_EQ(results(1), fresh);
}

TEST_F(DrawResultsTest, LoadPointsAreIndependentAndEmptyOnesSkipped) {
  network.line_zo = 50;
  set_network({{ser, 25}});
  set_load(1, 1, 50, 0);
  set_load(3, 100, 50, 0);  // same R and X at another frequency
  con::go_to(1, 21);
  con::put_text("untouched row");
  draw_results(con::screen(), draft_model());
  std::string row20 = con::screen().row_text(20).substr(33);
  std::string row22 = con::screen().row_text(22).substr(33);
  EXPECT_EQ(row20, row22);
  EXPECT_EQ(row20, "|     1.64 |   -26.57 |    50.00 |    25.00 |  ");
  EXPECT_EQ(con::screen().row_text(21).substr(0, 13), "untouched row");
  EXPECT_EQ(con::screen().row_text(21).substr(13), std::string(67, ' '));
}

// Without Z0 there are no results to show: the old ones are blanked rather
// than left as if current, and draw_results says that results need Z0.
TEST_F(DrawResultsTest, WithoutZ0ResultCellsAreBlanked) {
  const std::string old_results = "|     1.64 |   -26.57 |    50.00 |    25.00 |";
  const std::string blank = "|          |          |          |          |";
  set_load(1, 1, 50, 0);
  set_load(3, 2, 75, 10);
  for (int row : {20, 21, 22}) {
    con::go_to(34, row);
    con::put_text(old_results.c_str());
  }
  EXPECT_FALSE(draw_results(con::screen(), draft_model()));
  EXPECT_EQ(con::screen().row_text(20).substr(33, 45), blank);
  EXPECT_EQ(con::screen().row_text(21).substr(33, 45), old_results) << "empty point untouched";
  EXPECT_EQ(con::screen().row_text(22).substr(33, 45), blank);
  auto res = calc_results(draft_model());
  EXPECT_TRUE(res[1].computed);
  EXPECT_FALSE(res[1].has_swr);

  // Nothing to show and nothing missing: true, and nothing written.
  reset_model();
  con::clear_screen();
  EXPECT_TRUE(draw_results(con::screen(), draft_model()));
  EXPECT_EQ(con::screen().row_text(20), std::string(80, ' '));
  // Z0 set: true, results shown.
  set_load(2, 1, 50, 0);
  network.line_zo = 50;
  EXPECT_TRUE(draw_results(con::screen(), draft_model()));
  EXPECT_EQ(con::screen().row_text(21).substr(33, 45),
            "|     1.00 |     0.00 |    50.00 |     0.00 |");
}

TEST_F(DrawResultsTest, TinyAndTheVswrOverflow) {
  struct Case {
    const char* name;
    double rr, z0;
    const char* row;
  };
  const Case cases[] = {
      {"tiny shows in the result", 0.01, 1000, "| 99900.10 |     0.00 |     0.01 |     0.00 |  "},
      {"VSWR overflow, phase still shown", 10000, 0.05,
       "| **OVER** |     0.00 | 10000.00 |     0.00 |  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    con::clear_screen();
    set_load(1, 1, c.rr, 0);
    network.line_zo = c.z0;
    EXPECT_EQ(results(1), c.row);
  }
}

TEST(CellTexts, OverflowBoundaries) {
  struct Case {
    const char* name;
    double swr, phase;
    const char* text;
  };
  const Case swr_cases[] = {
      {"exactly 100000", 100000, 1, "| **OVER** |     1.00 |"},
      {"just below", 99999.994, 1, "| 99999.99 |     1.00 |"},
      {"not a number", NAN, 1, "| **OVER** |     1.00 |"},
      {"infinite", INFINITY, -12.5, "| **OVER** |   -12.50 |"},
      {"phase not finite", 2, NAN, "|     2.00 | **OVER** |"},
      {"negative zero phase", 1, -0.001, "|     1.00 |     0.00 |"},
  };
  for (const Case& c : swr_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(swr_cells_text(c.swr, c.phase), c.text);
  }
  struct InCase {
    const char* name;
    double rr, xx;
    const char* text;
  };
  const InCase input_cases[] = {
      {"both at the limit", 100000, -100000, "| ****OVER | FLOW**** |"},
      {"only R large", 100000, 99999.99, "|100000.00 | 99999.99 |"},
      {"only X large", 5, 1e6, "|     5.00 |1.000e+06 |"},
      {"widest fixed R", 999999.99, 1, "|999999.99 |     1.00 |"},
      {"R one digit too wide", 1000000, 1, "|1.000e+06 |     1.00 |"},
      {"widest fixed negative X", 1, -99999.99, "|     1.00 |-99999.99 |"},
      {"R not finite", INFINITY, 3, "| ****OVER | FLOW**** |"},
      {"X not a number", 3, NAN, "| ****OVER | FLOW**** |"},
      {"minus zero", -0.0001, -0.004, "|     0.00 |     0.00 |"},
      {"e-notation keeps four digits", 12345678.9, -10000, "|1.235e+07 |-10000.00 |"},
      {"huge X beside a small R", 50, -1e20, "|    50.00 |-1.00e+20 |"},
      {"three-digit exponent", 50, -1e200, "|    50.00 |-1.0e+200 |"},
  };
  for (const InCase& c : input_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(input_cells_text(c.rr, c.xx), c.text);
  }
}

TEST(CalcResults, ExtremeReactancesStayDefined) {
  // Reactances far beyond any real part: the results may overflow but the
  // cell texts must still be a number or an overflow text.
  const std::vector<std::vector<Element>> networks = {
      {{ser, 1e308}},
      {{par, -1e-300}},
      {{ser, 1e308}, {ser, 1e308}},
      {{par, 1e-300}, {ser, 1e308}, {par, -1e308}},
      {{ser, 1e10}, {par, -1e10}, {ser, 1e10}, {par, 1e10}, {ser, -1e10}, {par, 1e10}},
  };
  for (const auto& network : networks) {
    SCOPED_TRACE("first reactance " + std::to_string(network[0].react) + " of " +
                 std::to_string(network.size()));
    reset_model();
    set_network(network);
    set_load(1, 1, 50, 0);
    vespad::network.line_zo = 50;
    auto res = calc_results(draft_model());
    std::string swr_text = swr_cells_text(res[1].swr, res[1].del);
    std::string input_text = input_cells_text(res[1].r_in, res[1].x_in);
    EXPECT_EQ(swr_text.size(), 23u);
    EXPECT_EQ(input_text.size(), 23u);
    EXPECT_EQ(swr_text.find("nan"), std::string::npos) << swr_text;
    EXPECT_EQ(swr_text.find("inf"), std::string::npos) << swr_text;
    EXPECT_EQ(input_text.find("nan"), std::string::npos) << input_text;
    EXPECT_EQ(input_text.find("inf"), std::string::npos) << input_text;
  }
}

}  // namespace
