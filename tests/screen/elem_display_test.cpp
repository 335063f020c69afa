// The element columns and the input marker, seen through the whole program:
// elements are typed into the element sub-menu and the cells of rows 5 to 13
// are read back from the screen.
#include "screen/elem_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/network.h"
#include "support/networks.h"
#include "support/run_program.h"

namespace {

using con::operator+;
using Keys = std::vector<int>;

using test::kSixElements;
using test::Typed;

// Keys that append `e` from the element sub-menu.
Keys append(const Typed& e) {
  return con::keys("e") + test::entry(e);
}

// From the main menu: open the element sub-menu and append every element.
Keys network(const std::vector<Typed>& elems) {
  Keys k = con::keys("e");
  for (const Typed& e : elems) k = k + append(e);
  return k;
}

int first_column(int k) {
  return 11 * (k - 1) + 13;
}

// The ten characters of element k's cell on row r.
std::string cell(const test::Run& run, int k, int r) {
  return run.row(r).substr(first_column(k) - 1, 10);
}

std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// Row 5 as it must read with the input marker starting at `col`.
std::string marker_row(int col) {
  std::string text = " Network: <LOAD>";
  text.resize(col - 1, ' ');
  return padded(text + "<INPUT>");
}

// -------------------------------------------------------------------------
// Component values: the inductance or capacitance of row 13.

struct ValueCase {
  double react;
  double freq;
  const char* text;  // row 13 as it must read
};

// Worked values: a reactance at a frequency and the component that has it.
const ValueCase kWorkedValues[] = {
    {+50, 10, "   0.796uh"}, {-50, 10, " 318.310pf"}, {-100, 1, "  1591.5pf"},
    {-1, 10, " 15915.5pf"},  {+100, 1, "  15.915uh"}, {+10000, 0.5, "  3183.1uh"},
    {+1, 500, "   0.000uh"},
};

TEST(ElemValue, WorkedValuesAsText) {
  for (const ValueCase& c : kWorkedValues) {
    SCOPED_TRACE("X=" + std::to_string(c.react) + " f=" + std::to_string(c.freq));
    EXPECT_EQ(vespad::component_value_text(c.react, c.freq), c.text);
  }
}

TEST(ElemValue, WorkedValuesOnRow13AfterEntry) {
  // Each value typed as element 1 of a fresh run; the reactance and the
  // frequency are typed as the shortest text that gives the double.
  for (const ValueCase& c : kWorkedValues) {
    char react[32], freq[32];
    std::snprintf(react, sizeof react, "%g", c.react);
    std::snprintf(freq, sizeof freq, "%g", c.freq);
    SCOPED_TRACE(std::string("X=") + react + " f=" + freq);
    test::Run run = test::run_program(network({{'s', react, freq}}));
    ASSERT_EQ(vespad::network.elem_no, 1);
    EXPECT_EQ(cell(run, 1, 13), c.text);
    EXPECT_EQ(cell(run, 1, 8), c.react > 0 ? "--- XL ---" : "--- XC ---");
  }
}

// The one-decimal format is taken only above 1000: a value of exactly 1000
// keeps three decimals.
TEST(ElemValue, ExactlyThousandKeepsThreeDecimals) {
  const double pi = 4 * std::atan(1.0);
  // A reactance whose inductance at 1 MHz comes out as exactly 1000 uH.
  double xl = 2000 * pi * 1;
  ASSERT_EQ(xl / (pi * (1 * 2000000.0)) * 1e6, 1000.0) << "pick another reactance";
  EXPECT_EQ(vespad::component_value_text(xl, 1), "1000.000uh");
  // No double reactance gives exactly 1000 pF (the picofarads are the farads
  // times 1e12, and no double times 1e12 rounds to 1000), so the capacitance
  // branch is taken at the neighbouring doubles: the last one at or below
  // 1000 pF keeps three decimals, the first one above gets one.
  double xc = 1e3 / (2 * pi);
  for (int step = 0; step < 64; ++step) xc = std::nextafter(xc, 0.0);
  double below = 0, above = 0;
  for (int step = 0; step < 128; ++step, xc = std::nextafter(xc, 1e9)) {
    double p = std::fabs(1 / (pi * (xc * 1 * 2000000))) * 1e12;
    if (p > 1000) above = xc;                 // smallest picofarads above 1000 so far
    if (p <= 1000 && below == 0) below = xc;  // the first at or below 1000
  }
  ASSERT_NE(above, 0);
  ASSERT_NE(below, 0);
  EXPECT_EQ(vespad::component_value_text(-above, 1), "  1000.0pf");
  EXPECT_EQ(vespad::component_value_text(-below, 1), "1000.000pf");
}

TEST(ElemValue, JustBelowAndAboveThousandOnScreen) {
  struct Case {
    const char* react;
    const char* freq;
    const char* text;
  };
  // 6283.185 ohms at 1 MHz is 999.99995 uH: three decimals, rounded up to
  // 1000.000; 6283.19 ohms is 1000.0007 uH: one decimal. Likewise 159.155 and
  // 159.154 capacitive ohms at 1 MHz give 999.9996 and 1000.006 pF.
  const Case cases[] = {
      {"6283.185", "1", "1000.000uh"},
      {"6283.19", "1", "  1000.0uh"},
      {"-159.155", "1", "1000.000pf"},
      {"-159.154", "1", "  1000.0pf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.react) + " ohms");
    test::Run run = test::run_program(network({{'p', c.react, c.freq}}));
    EXPECT_EQ(cell(run, 1, 13), c.text);
    EXPECT_EQ(
        vespad::component_value_text(vespad::network.elem_react[1], vespad::network.elem_freq[1]),
        c.text);
  }
}

// -------------------------------------------------------------------------
// Rows 7, 8, 9 and 11 of every column.

TEST(ElemColumn, RowsOfEachColumn) {
  struct Expected {
    const char* type;
    const char* kind;
    const char* react;
    const char* freq;
  };
  const Expected expected[6] = {
      {"  SERIES  ", "--- XL ---", "    50.00 ", "   10.000 "},
      {" PARALLEL ", "--- XC ---", "    50.00 ", "   10.000 "},
      {"  SERIES  ", "--- XC ---", "   100.00 ", "    1.000 "},
      {" PARALLEL ", "--- XC ---", "     1.00 ", "   10.000 "},
      {"  SERIES  ", "--- XL ---", "   100.00 ", "    1.000 "},
      {" PARALLEL ", "--- XL ---", " 10000.00 ", "    0.500 "},
  };
  const char* values[6] = {"   0.796uh", " 318.310pf", "  1591.5pf",
                           " 15915.5pf", "  15.915uh", "  3183.1uh"};
  test::Run run = test::run_program(network(kSixElements));
  ASSERT_EQ(vespad::network.elem_no, 6);
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE("element " + std::to_string(k));
    EXPECT_EQ(cell(run, k, 7), expected[k - 1].type);
    EXPECT_EQ(cell(run, k, 8), expected[k - 1].kind);
    EXPECT_EQ(cell(run, k, 9), expected[k - 1].react);
    EXPECT_EQ(cell(run, k, 11), expected[k - 1].freq);
    EXPECT_EQ(cell(run, k, 13), values[k - 1]);
  }
  // The frame's borders and captions are untouched.
  EXPECT_EQ(test::trimmed_row(run.screen, 6),
            "+- ELEM # -+--- 1  ---+--- 2  ---+--- 3  ---+--- 4  ---+--- 5  ---+--- 6  ---+");
  for (int r : {7, 8, 9, 11, 13}) {
    SCOPED_TRACE("row " + std::to_string(r));
    for (int border : {1, 12, 23, 34, 45, 56, 67}) {
      char ch = run.row(r)[border - 1];
      EXPECT_TRUE(ch == '|' || ch == '+') << "column " << border;
    }
    EXPECT_EQ(run.row(r)[77], '|');
    EXPECT_EQ(run.row(r).substr(78), "  ");
  }
  EXPECT_EQ(run.row(7).substr(0, 11), "| Ser/Par  ");
  EXPECT_EQ(run.row(13).substr(0, 11), "|  Value   ");
}

TEST(ElemColumn, MagnitudeOnlyOnRow9) {
  test::Run run = test::run_program(network({{'s', "+50", "10"}, {'s', "-50", "10"}}));
  EXPECT_EQ(cell(run, 1, 9), cell(run, 2, 9));
  EXPECT_EQ(cell(run, 1, 9), "    50.00 ");
  EXPECT_EQ(cell(run, 1, 8), "--- XL ---");
  EXPECT_EQ(cell(run, 2, 8), "--- XC ---");
}

// The borders of rows 6 to 14 are where the frame put them, whatever the cells hold.
void expect_borders_intact(const test::Run& run) {
  for (int r = 6; r <= 14; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    for (int border : {1, 12, 23, 34, 45, 56, 67, 78}) {
      char ch = run.row(r)[border - 1];
      EXPECT_TRUE(ch == '|' || ch == '+') << "column " << border << ": " << run.row(r);
    }
    EXPECT_EQ(run.row(r).substr(78), "  ");
  }
}

TEST(ElemColumn, WideNumbersKeepToTheirCells) {
  struct Case {
    Typed element;
    const char* react;  // row 9
    const char* value;  // row 13
  };
  const Case cases[] = {
      {{'s', "-0.1", "1"}, "     0.10 ", "  1591.5nf"},
      {{'s', "-0.1", "0.5"}, "     0.10 ", "  3183.1nf"},
      {{'p', "-1e-4", "1"}, "     0.00 ", "  1591.5uf"},
      {{'s', "100000", "1"}, "100000.00 ", " 15915.5uh"},
      {{'s', "1e7", "0.5"}, "1.000e+07 ", "  3183.1mh"},
      {{'p', "-1e30", "1"}, "1.000e+30 ", "   0.000pf"},
      {{'s', "1e30", "1"}, "1.000e+30 ", "1.59e+26mh"},
      {{'s', "1e308", "1"}, "1.00e+308 ", "1.6e+304mh"},
      {{'s', "-1e-300", "1"}, "     0.00 ", "1.6e+299uf"},
  };
  const std::vector<Typed> five(5, Typed{'s', "10", "1"});
  for (const Case& c : cases) {
    for (int column : {1, 6}) {
      SCOPED_TRACE(c.element.react + " ohms at " + c.element.freq + " MHz in column " +
                   std::to_string(column));
      std::vector<Typed> elems(five.begin(), five.begin() + (column - 1));
      elems.push_back(c.element);
      test::Run run = test::run_program(network(elems));
      ASSERT_EQ(vespad::network.elem_no, column);
      EXPECT_EQ(cell(run, column, 9), c.react);
      EXPECT_EQ(cell(run, column, 13), c.value);
      expect_borders_intact(run);
    }
  }
}

// A change from a wide text to a narrow one leaves nothing of the wide one:
// the screen is the one the new element typed afresh gives.
TEST(ElemColumn, ChangedElementLeavesNoFragment) {
  struct Case {
    Typed before, after;
  };
  const Case cases[] = {
      {{'s', "-0.1", "1"}, {'p', "-100", "1"}},
      {{'s', "1e30", "1"}, {'s', "50", "10"}},
      {{'p', "123456", "0.5"}, {'p', "1", "500"}},
  };
  for (const Case& c : cases) {
    for (int column : {1, 6}) {
      SCOPED_TRACE(c.before.react + " then " + c.after.react + " in column " +
                   std::to_string(column));
      std::vector<Typed> elems(static_cast<std::size_t>(column - 1), Typed{'s', "10", "1"});
      std::vector<Typed> want = elems;
      elems.push_back(c.before);
      want.push_back(c.after);
      const Typed& a = c.after;
      test::Run run =
          test::run_program(network(elems) + con::keys("c" + std::to_string(column) + a.type +
                                                       a.react + "\r" + a.freq + "\r"));
      test::Run expected = test::run_program(network(want));
      for (int r = 5; r <= 14; ++r) EXPECT_EQ(run.row(r), expected.row(r)) << "row " << r;
    }
  }
}

// -------------------------------------------------------------------------
// The input marker on row 5.

TEST(ElemMarker, FollowsTheEndOfTheNetwork) {
  const int first_col[7] = {17, 17, 28, 39, 50, 61, 72};
  for (int n = 0; n <= 6; ++n) {
    SCOPED_TRACE(std::to_string(n) + " elements");
    test::Run run = test::run_program(
        network(std::vector<Typed>(kSixElements.begin(), kSixElements.begin() + n)));
    ASSERT_EQ(vespad::network.elem_no, n);
    EXPECT_EQ(run.row(5), marker_row(first_col[n]));
    // The marker's last character lies on the border after the last element.
    if (n > 0) {
      EXPECT_EQ(run.row(5)[11 * n + 12 - 1], '>');
    }
  }
}

TEST(ElemMarker, MovesBackWhenElementsAreDeleted) {
  // Six elements, then the last deleted one by one down to an empty network.
  const int first_col[7] = {17, 17, 28, 39, 50, 61, 72};
  Keys k = network(kSixElements);
  for (int n = 5; n >= 0; --n) {
    SCOPED_TRACE(std::to_string(n) + " elements left");
    k = k + con::keys("d" + std::to_string(n + 1));
    test::Run run = test::run_program(k);
    ASSERT_EQ(vespad::network.elem_no, n);
    EXPECT_EQ(run.row(5), marker_row(first_col[n]));
  }
}

TEST(ElemMarker, OnlyElementDeletedRestoresTheFrameRow) {
  test::Run start = test::run_program(con::keys("e"));
  test::Run run = test::run_program(network({{'p', "-75", "3.5"}}) + con::keys("d1"));
  EXPECT_EQ(vespad::network.elem_no, 0);
  EXPECT_EQ(test::trimmed_row(run.screen, 5), " Network: <LOAD><INPUT>");
  for (int r = 5; r <= 14; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(run.row(r), start.row(r));
  }
}

// -------------------------------------------------------------------------
// The blanked column.

TEST(ElemBlank, DeletedElementLeavesTheFramePattern) {
  struct Case {
    int count;    // elements before the delete
    int deleted;  // position deleted
  };
  const Case cases[] = {{1, 1}, {3, 1}, {3, 2}, {3, 3}, {6, 4}, {6, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE("delete " + std::to_string(c.deleted) + " of " + std::to_string(c.count));
    test::Run run = test::run_program(
        network(std::vector<Typed>(kSixElements.begin(), kSixElements.begin() + c.count)) +
        con::keys("d" + std::to_string(c.deleted)));
    ASSERT_EQ(vespad::network.elem_no, c.count - 1);
    // The freed column is the old last one.
    for (int r : {7, 9, 11, 13}) EXPECT_EQ(cell(run, c.count, r), "          ") << "row " << r;
    EXPECT_EQ(cell(run, c.count, 8), "---    ---");
    // The slot it held is emptied.
    EXPECT_EQ(vespad::network.elem_type[c.count], vespad::none);
    EXPECT_EQ(vespad::network.elem_react[c.count], 0.0);
    EXPECT_EQ(vespad::network.elem_freq[c.count], 0.0);
  }
}

}  // namespace
