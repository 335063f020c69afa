// The CSV beside the pages: the same figures, against the reference walk
// of the stress tests, where they are hardest to keep (a VSWR of 1e13, a
// phase of -0.00001 degrees).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "batch/csv.h"
#include "console/screen.h"
#include "model/model.h"
#include "pages/chart_page.h"
#include "pages/details_page.h"
#include "pages/fixture.h"
#include "pages/page_text.h"
#include "pages/stress.h"
#include "pages/stress_reference.h"

namespace {

using pages_test::Element;
using pages_test::quad_mismatch;
using pages_test::QuadMismatch;
using pages_test::reference_stress;

// Ladders of high Q on a high Z0, where the input's resistance ends up
// 1e-17 of Z0 for a few of them: the details page, the chart's legend and
// the CSV show the reference's VSWR and mismatch loss to every digit.
TEST(Mismatch, HighQLaddersShowTheReferenceFiguresEverywhere) {
  std::mt19937 rng(18);
  // |X| log-uniform from 1 to 3331 ohms, either sign: a small shunt behind
  // a large series reactance divides the resistance by up to 1e7.
  std::uniform_real_distribution<> log_x(0, std::log(3331.0));
  auto react = [&](std::mt19937& g) {
    return std::exp(log_x(g)) * (std::bernoulli_distribution(0.5)(g) ? 1 : -1);
  };
  int extreme = 0;
  for (int n = 0; n < 1500; ++n) {
    SCOPED_TRACE("ladder " + std::to_string(n));
    // Series and shunt in turn, which way round by the ladder.
    bool first = n % 2 == 0;
    vespad::Model m = pages_test::network_model({{first, react(rng)},
                                                 {!first, react(rng)},
                                                 {first, react(rng)},
                                                 {!first, react(rng)},
                                                 {first, react(rng)},
                                                 {!first, react(rng)}},
                                                {{1, 0.924, 8.878}}, 600);
    QuadMismatch q = quad_mismatch(reference_stress(m, 1).z_in, 600);
    extreme += q.vswr > 1e13;
    std::string vswr = vespad::fit_number(static_cast<double>(q.vswr), 8, 2);
    std::string loss = vespad::fit_number(static_cast<double>(q.mismatch_db), 8, 3);
    con::Screen page;
    vespad::draw_details_page(page, m);
    EXPECT_EQ(page.row_text(14).substr(17, 10), "  " + vswr);
    EXPECT_EQ(page.row_text(13).substr(17, 13), "  " + loss + " dB");
    con::Screen chart;
    vespad::draw_chart_page(chart, m, true);
    EXPECT_EQ(chart.row_text(9).substr(49, 16),
              " VSWR  " + vespad::fit_number(static_cast<double>(q.vswr), 9, 2));
    std::string csv = vespad::csv_text(m);
    std::string row = csv.substr(csv.find("\r\n") + 2);
    // point, freq, r, x, then the VSWR.
    std::size_t at = 0;
    for (int k = 0; k < 4; ++k) at = row.find(',', at) + 1;
    std::string field = row.substr(at, row.find(',', at) - at);
    // Two decimals, or e-notation to the double's last digit.
    double shown = std::strtod(field.c_str(), nullptr);
    EXPECT_NEAR(shown, static_cast<double>(q.vswr), 0.0051 + 1e-13 * static_cast<double>(q.vswr))
        << field;
  }
  // The table holds its extremes.
  EXPECT_GT(extreme, 10);
}

// The phases as the details page and the CSV show them: behind parallel
// elements alone the voltage phase is 0.00 (exactly 0, not a rounding that
// prints -0.00), with losses or without, while a true -0.00001 degrees
// keeps its sign (a series element of 8.7 micro-ohms on 50 ohms turns the
// voltage by -atan(8.7e-6 / 50)).
TEST(Phases, NoTurnShowsZeroAndATinyTurnKeepsItsSign) {
  struct Row {
    const char* name;
    std::vector<Element> elements;
    double q;           // of every part; 0 none
    double voltage;     // degrees
    const char* shown;  // the CSV's voltage_phase_deg of load point 1
  };
  const double tiny = 50 * std::tan(1e-5 * M_PI / 180);
  const Row rows[] = {
      {"parallel alone", {{false, -100}, {false, 300}}, 0, 0, "0.00"},
      {"parallel alone, lossy", {{false, -100}, {false, 300}}, 150, 0, "0.00"},
      {"one tiny series", {{true, tiny}}, 0, -1e-5, "-0.00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vespad::Model s;
    for (const Element& e : row.elements)
      s.elements[static_cast<std::size_t>(s.elem_count++)] = {e.series ? vespad::ser : vespad::par,
                                                              e.react, 1};
    s.loads[0] = {1, 50, 10};
    s.loads[1] = {1.2, 30, -40};
    s.loads[2] = {1.5, 70, 25};
    if (row.elements.size() == 1) s.loads[0] = {1, 50, 0};
    s.z0 = 50;
    s.q_inductor = s.q_capacitor = row.q;
    vespad::NetworkDetails d = vespad::compute_details(s);
    for (int p = 1; p <= 3; ++p) {
      SCOPED_TRACE("load point " + std::to_string(p));
      const double got = d.points[static_cast<std::size_t>(p)].voltage_phase_deg;
      if (row.voltage == 0) {
        EXPECT_EQ(got, 0.0);
        EXPECT_FALSE(std::signbit(got));
      } else if (p == 1) {
        EXPECT_NEAR(got, row.voltage, 1e-12);
      }
    }
    std::string csv = vespad::csv_text(s);
    std::string line = csv.substr(csv.find("\r\n") + 2);
    line = line.substr(0, line.find("\r\n"));
    line = line.substr(0, line.rfind(','));  // voltage_phase_deg, before load_from
    EXPECT_EQ(line.substr(line.rfind(',') + 1), row.shown) << line;
    EXPECT_EQ(csv.find(",-0.00,typed\r\n") != std::string::npos, row.voltage < 0) << csv;
  }
}

}  // namespace
