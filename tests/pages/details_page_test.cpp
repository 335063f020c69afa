#include "pages/details_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "console/hard_copy.h"
#include "design/design.h"
#include "model/model.h"
#include "pages/fixture.h"
#include "pages/stress.h"

namespace {

constexpr int kFirstNodeRow = 4, kFirstStressRow = 17;

vespad::Model fixed_network() {
  vespad::Model m = pages_test::network_model(
      {{true, 40}, {false, -60}, {true, 25}, {false, 300}, {true, -80}, {false, -45}},
      {{1, 20, -30}, {1.1, 200, 100}, {0.9, 10, 5}}, 50);
  m.label = "Six elements, three points";
  return m;
}

// The cell of load point p in `row`, 21 columns.
std::string cell(const con::Screen& s, int row, int p) {
  return s.row_text(row).substr(static_cast<std::size_t>(vespad::details_column(p) - 1),
                                vespad::kDetailsColWidth);
}

// The row of the screen that begins with `head`, empty for none.
std::string row_starting(const con::Screen& s, const std::string& head) {
  for (int r = 1; r <= 25; ++r)
    if (s.row_text(r).rfind(head, 0) == 0) return s.row_text(r);
  return {};
}

// A tank's Qs: page 2's Q column and page 3's row heading give its coil's
// and its capacitor's (one figure when they are the same), and a lossy
// tank is never called lossless; each fits its place.
TEST(DetailsPage, ATanksQsAreItsParts) {
  struct Row {
    const char* name;
    double own_l, own_c, network_l, network_c;
    const char* column;   // page 2, the seven columns after "1 ser "
    const char* heading;  // page 3
  } rows[] = {
      {"the coil's own", 200, 0, 0, 0, "  200/-", "1 ser Q 200/-"},
      {"the network's", 0, 0, 300, 2000, " 300/2k", "1 ser Q 300/2000"},
      {"the same for both", 500, 500, 0, 0, "    500", "1 ser Q 500"},
      {"the capacitor's alone", 0, 2500, 0, 0, " -/2500", "1 ser Q -/2500"},
      {"too wide for page 2", 150000, 2500, 0, 0, " page 3", "1 ser Q 150k/2k5"},
      {"the largest", 999000, 1000000, 0, 0, "999k/1M", "1 ser Q 999k/1M"},
      {"lossless", 0, 0, 0, 0, "      -", "1 ser lossless"},
      {"lossless beside a lossy coil", 0, 0, 0, 0, "      -", "1 ser lossless"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vespad::Model m = pages_test::network_model({{true, 40}, {false, -60}}, {{1, 50, 0}}, 50);
    m.q_inductor = row.network_l;
    m.q_capacitor = row.network_c;
    m.elements[0].two = {vespad::ElementForm::tank, 20, 1009.66, row.own_l, row.own_c};
    m.elements[0].react = vespad::walked_lossless_impedance(m.elements[0].two, 1).imag();
    if (std::string(row.name) == "lossless beside a lossy coil") m.elements[1].q = 100;
    con::Screen s;
    vespad::draw_details_page(s, m, true, 2);
    std::string rating = row_starting(s, "1 ser ");
    ASSERT_GE(rating.size(), 13U);
    EXPECT_EQ(rating.substr(6, 7), row.column);
    vespad::draw_details_page(s, m, true, 3);
    std::string loss = row_starting(s, "1 ser ");
    ASSERT_GE(loss.size(), 17U);
    std::string heading = loss.substr(0, 17);
    heading.erase(heading.find_last_not_of(' ') + 1);
    EXPECT_EQ(heading, row.heading);
    EXPECT_EQ(loss[17], ' ') << "the heading stays in its 17 columns";
  }
}

TEST(DetailsPage, MatchesTheStoredPages) {
  const vespad::Model m = fixed_network();
  for (int page = 1; page <= vespad::kDetailsPages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    con::Screen s;
    vespad::draw_details_page(s, m, true, page);
    std::string text = con::hard_copy_text(s);
    std::string name = page == 1 ? "details.txt" : "details_" + std::to_string(page) + ".txt";
    EXPECT_EQ(text, pages_test::expected_text(name, text));
  }
}

// The second page: each point's phases as computed, the classic phase shift
// while Z0 is set, the ratings below them.
TEST(DetailsPage, TheSecondPageShowsThePhases) {
  for (double z0 : {50.0, 0.0}) {
    SCOPED_TRACE("Z0 " + std::to_string(z0));
    vespad::Model m = fixed_network();
    m.z0 = z0;
    con::Screen s;
    vespad::draw_details_page(s, m, true, 2);
    vespad::NetworkDetails d = vespad::compute_details(m);
    for (int p = 1; p <= vespad::kLoadPoints; ++p) {
      const vespad::PointDetails& pd = d.points[static_cast<std::size_t>(p)];
      double current = 0, voltage = 0;
      ASSERT_EQ(std::sscanf(cell(s, 5, p).c_str(), "%lf", &current), 1) << cell(s, 5, p);
      ASSERT_EQ(std::sscanf(cell(s, 6, p).c_str(), "%lf", &voltage), 1) << cell(s, 6, p);
      EXPECT_NEAR(current, pd.current_phase_deg, 0.0051);
      EXPECT_NEAR(voltage, pd.voltage_phase_deg, 0.0051);
    }
    EXPECT_EQ(s.row_text(4).find("needs Z0") != std::string::npos, z0 == 0) << s.row_text(4);
    // Row 7 keeps the phases apart from the ratings below them.
    EXPECT_EQ(s.row_text(7), std::string(80, ' '));
    EXPECT_EQ(s.row_text(8).rfind("RATINGS", 0), 0U) << s.row_text(8);
  }
}

// Read back from the screen, every stress figure and node impedance is the
// one computed, to its shown digits, and the marks sit on the largest of
// each element: for random networks, extreme ones among them.
TEST(DetailsPage, ShowsTheComputedFiguresWithTheLargestMarked) {
  std::mt19937 rng(3);
  for (int n = 0; n < 200; ++n) {
    SCOPED_TRACE("network " + std::to_string(n));
    vespad::Model m = pages_test::random_network_model(rng, n % 2 == 1);
    con::Screen s;
    vespad::draw_details_page(s, m);
    vespad::NetworkDetails d = vespad::compute_details(m);
    for (int p = 1; p <= vespad::kLoadPoints; ++p) {
      const vespad::PointDetails& pd = d.points[static_cast<std::size_t>(p)];
      if (!pd.computed) {
        EXPECT_NE(cell(s, 3, p).find("empty"), std::string::npos);
        continue;
      }
      for (std::size_t k = 0; k < pd.nodes.size(); ++k) {
        std::string text = cell(s, kFirstNodeRow + static_cast<int>(k), p);
        double re = 0, im = 0;
        char sign = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "%lf %cj%lf", &re, &sign, &im), 3) << text;
        if (sign == '-') im = -im;
        EXPECT_NEAR(re, pd.nodes[k].real(), 0.0051 + 1e-3 * std::fabs(pd.nodes[k].real())) << text;
        EXPECT_NEAR(im, pd.nodes[k].imag(), 0.0051 + 1e-3 * std::fabs(pd.nodes[k].imag())) << text;
      }
      for (std::size_t k = 0; k < pd.elements.size(); ++k) {
        const vespad::ElementStress& e = pd.elements[k];
        std::string text = cell(s, kFirstStressRow + static_cast<int>(k), p);
        double amps = 0, volts = 0;
        char a = 0, v = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "%lf A%c%lf V%c", &amps, &a, &volts, &v), 4) << text;
        // Six columns for the current: beyond 999999 A (a network that
        // resonates hard) three digits in e-notation.
        bool e_form = text.substr(0, 8).find('e') != std::string::npos;
        EXPECT_NEAR(amps, e.i_rms, e_form ? 5.1e-3 * e.i_rms : 0.00051 + 1e-3 * e.i_rms) << text;
        EXPECT_NEAR(volts, e.v_peak, 0.051 + 1e-3 * e.v_peak) << text;
        // A blank before each figure: no mark runs into the next number.
        EXPECT_EQ(text[0], ' ') << text;
        EXPECT_EQ(text[10], ' ') << text;
        auto slot = static_cast<std::size_t>(e.slot);
        double max_i = d.max_i_rms[slot], max_v = d.max_v_peak[slot];
        EXPECT_EQ(text[9] == '*', std::fabs(e.i_rms - max_i) <= 1e-9 * max_i) << text;
        EXPECT_EQ(text[20] == '*', std::fabs(e.v_peak - max_v) <= 1e-9 * max_v) << text;
      }
    }
    // The row headings never run into the first column.
    for (int r = 3; r <= 22; ++r) {
      if (r == 15) continue;  // the worst VSWR: one line across the page
      EXPECT_EQ(s.at(vespad::kDetailsHeadWidth, r).ch, ' ') << s.row_text(r);
    }
    for (int r = 24; r <= 25; ++r) EXPECT_EQ(s.row_text(r), std::string(80, ' '));
  }
}

// Loads of one conductance (Re 1/Z = 0.02 S) behind a single parallel
// element: the same voltage and current at every point, reached by different
// roundings. Every one of the equal figures is marked, at every power.
TEST(DetailsPage, EqualFiguresAreAllMarked) {
  for (double kw : {0.5, 1.0, 2.5, 0.001, 1000.0}) {
    SCOPED_TRACE(std::to_string(kw) + " kW");
    vespad::Model m = pages_test::network_model(
        {{false, 100}}, {{1, 50, 0}, {2, 25, 25}, {3, 10, 20}}, 50, false, kw);
    con::Screen s;
    vespad::draw_details_page(s, m);
    std::string first = cell(s, kFirstStressRow, 1);
    for (int p = 1; p <= vespad::kLoadPoints; ++p) {
      std::string text = cell(s, kFirstStressRow, p);
      EXPECT_EQ(text, first) << "point " << p;
      EXPECT_EQ(text[9], '*') << "point " << p << ": " << text;
      EXPECT_EQ(text[20], '*') << "point " << p << ": " << text;
    }
  }
  // A figure only just below the largest (by far more than rounding, 1e-6
  // relative: R 50 against 50.0001 ohms) is not.
  const vespad::Model m =
      pages_test::network_model({{false, 100}}, {{1, 50, 0}, {2, 50.0001, 0}}, 50);
  con::Screen s;
  vespad::draw_details_page(s, m);
  EXPECT_EQ(cell(s, kFirstStressRow, 1)[20], ' ') << cell(s, kFirstStressRow, 1);
  EXPECT_EQ(cell(s, kFirstStressRow, 2)[20], '*') << cell(s, kFirstStressRow, 2);
}

// A match, exact or reached by rounding, shows one return loss: ">120" dB
// once |Γ| is below 1e-6; a near match just above it shows its number.
TEST(DetailsPage, AMatchShowsOneReturnLossHoweverReached) {
  constexpr int kReturnRow = 12;
  // The L networks design finds for 20 + j35 on 50 ohms, taken as they are:
  // |Γ| of the order of 1e-16, not 0.
  vespad::design::Result l = vespad::design::design_l(20, 35, 50);
  ASSERT_FALSE(l.networks.empty());
  for (std::size_t k = 0; k < l.networks.size(); ++k) {
    SCOPED_TRACE("L network " + std::to_string(k + 1));
    vespad::Model m = pages_test::network_model({}, {{7.1, 20, 35}}, 50);
    m.elem_count = static_cast<int>(l.networks[k].size());
    for (int j = 1; j <= m.elem_count; ++j) {
      pages_test::element(m, j).type = l.networks[k][static_cast<std::size_t>(j - 1)].type;
      pages_test::element(m, j).react = l.networks[k][static_cast<std::size_t>(j - 1)].react;
      pages_test::element(m, j).freq = 7.1;
    }
    con::Screen s;
    vespad::draw_details_page(s, m);
    EXPECT_EQ(cell(s, kReturnRow, 1), "      >120 dB        ");
  }
  // Γ's angle wherever the return loss is a number, however small |Γ|:
  // 50 - j0.001 on 50 is Γ = -j0.001 / (100 - j0.001), at -90 degrees.
  struct Case {
    const char* name;
    double r, x;
    const char *shown, *gamma;
  };
  const Case cases[] = {
      {"exact", 50, 0, "      >120 dB        ", "    0.0000 at    0.0\xf8"},
      {"|G| 1e-5", 50.001, 0, "    100.00 dB        ", "    0.0000 at    0.0\xf8"},
      {"|G| 1e-5, reactive", 50, -0.001, "    100.00 dB        ", "    0.0000 at  -90.0\xf8"},
      {"|G| 1e-2", 51.0101, 0, "     40.00 dB        ", "    0.0100 at    0.0\xf8"},
      {"|G| 1e-2, inductive", 50, 1.0000500, "     40.00 dB        ", "    0.0100 at   89.4\xf8"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const vespad::Model m = pages_test::network_model({}, {{1, c.r, c.x}}, 50);
    con::Screen s;
    vespad::draw_details_page(s, m);
    EXPECT_EQ(cell(s, kReturnRow, 1), c.shown);
    EXPECT_EQ(cell(s, 11, 1), c.gamma);
  }
}

// Γ and ° are the PC's glyphs in a UTF-8 locale and the terminal's ASCII
// stand-ins elsewhere, so that the printed page is all ASCII there.
TEST(DetailsPage, GlyphsFollowTheLocale) {
  const vespad::Model m = fixed_network();
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
    con::Screen s;
    vespad::draw_details_page(s, m, utf8);
    EXPECT_EQ(s.row_text(11).substr(0, 14), utf8 ? "\xe2 at the input" : "G at the input");
    EXPECT_EQ(cell(s, 11, 1).back(), utf8 ? '\xf8' : 'o') << cell(s, 11, 1);
    // Each element's part beside its stress: 40 ohms at 1 MHz is 6.366 µH.
    EXPECT_EQ(s.row_text(kFirstStressRow).substr(0, 16),
              utf8 ? "1 ser    6.366\xe6H" : "1 ser    6.366uH");
    std::string text = con::hard_copy_text(s);
    bool any_high = false;
    for (char ch : text) any_high = any_high || static_cast<unsigned char>(ch) > 127;
    EXPECT_EQ(any_high, utf8);
  }
}

TEST(DetailsPage, SaysThePowerReachesTheLoadAndWhatNeedsZ0) {
  vespad::Model m = pages_test::network_model({{true, 25}}, {{1, 50, -25}}, 0, false, 2.5);
  con::Screen s;
  vespad::draw_details_page(s, m);
  EXPECT_EQ(s.row_text(1).substr(0, 40), "DETAILS   2.500 kW into the input       ");
  EXPECT_NE(s.row_text(23).find("Lossless: all 2.500 kW reaches the load."), std::string::npos);
  EXPECT_NE(s.row_text(11).find("These need Z0, which is not set:"), std::string::npos);
  EXPECT_NE(s.row_text(12).find("L at the main menu, then S."), std::string::npos);
  // The stress needs no Z0: sqrt(2500 / 50) = 7.071 A through the series
  // element, 7.071 * 25 * sqrt(2) = 250.0 V peak across it.
  EXPECT_EQ(cell(s, kFirstStressRow, 1), "  7.071 A*   250.0 V*");

  m = pages_test::network_model({}, {}, 50);
  vespad::draw_details_page(s, m);
  EXPECT_NE(s.row_text(kFirstNodeRow).find("No load point yet"), std::string::npos);
}

}  // namespace
