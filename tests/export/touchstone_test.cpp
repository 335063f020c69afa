// The Touchstone writers against a first-principles ABCD calculation and a
// reader of the format written here, and the one-port read back by the
// program's own sweep reader.
#include "export/touchstone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <iomanip>
#include <random>

#include "band/band.h"
#include "band/measured_load.h"
#include "fixture.h"
#include "measure/sweep.h"
#include "model/ladder.h"
#include "support/sweep_read.h"

namespace {

using namespace vespad;
using test::lcx;

lcx lx(Complex z) {
  return {z.real(), z.imag()};
}

test::Touchstone parsed(const std::string& text, int ports) {
  test::Touchstone t;
  std::string why = test::read_touchstone(text, ports, t);
  EXPECT_EQ(why, "") << text.substr(0, 2000);
  return t;
}

test::Touchstone s2p_of(const exports::Subject& s, std::vector<double> freqs = {},
                        bool with_line = false) {
  if (freqs.empty()) freqs = exports::default_frequencies(s);
  exports::Written w;
  std::string error;
  EXPECT_TRUE(exports::s2p_text(s, freqs, with_line, w, error)) << error;
  return parsed(w.text, 2);
}

// The first row whose S matrix differs from the chain matrices' by more
// than `tolerance`, described; empty when none does.
std::string mismatch(const test::Touchstone& t, const test::NetworkCase& c, double tolerance,
                     bool with_line = false) {
  for (std::size_t k = 0; k < t.freq.size(); ++k) {
    long double f = t.freq[k];
    long double zc = with_line ? (c.line_z0 > 0 ? c.line_z0 : c.z0) : 0;
    long double carrier = c.loads.empty() ? 0 : c.loads[0].freq;
    test::RefS want = test::s_of(
        test::chain(c.elements, f, zc, with_line ? c.line_degrees * f / carrier : 0), c.z0);
    const std::vector<lcx>& got = t.data[k];
    const lcx expected[4] = {want.s11, want.s21, want.s12, want.s22};
    const char* names[4] = {"S11", "S21", "S12", "S22"};
    for (int e = 0; e < 4; ++e)
      if (!(std::abs(got[e] - expected[e]) <= tolerance))
        return std::string(names[e]) + " at " + std::to_string(static_cast<double>(f)) +
               " MHz is off by " +
               std::to_string(static_cast<double>(std::abs(got[e] - expected[e])));
  }
  return "";
}

TEST(TouchstoneTwoPort, FourLNetworksMatchTwentyPlusJFortyThreeToOneHundredOhms) {
  for (const test::NetworkCase& c : test::four_l_networks()) {
    SCOPED_TRACE(std::string(c.elements[0].series ? "series" : "shunt") + " at the load, X " +
                 std::to_string(static_cast<double>(c.elements[0].x)));
    exports::Subject s = test::subject_of(c);
    test::Touchstone t = s2p_of(s);
    EXPECT_EQ(t.r, 100);
    EXPECT_EQ(mismatch(t, c, 1e-12), "");
    auto carrier = std::find(t.freq.begin(), t.freq.end(), static_cast<long double>(13.56));
    ASSERT_NE(carrier, t.freq.end());
    const std::vector<lcx>& m = t.data[static_cast<std::size_t>(carrier - t.freq.begin())];
    lcx gamma_load = (lcx(20, 43) - 100.0L) / (lcx(20, 43) + 100.0L);
    lcx gamma_in = test::terminated(m[0], m[1], m[2], m[3], gamma_load);
    long double vswr = (1 + std::abs(gamma_in)) / (1 - std::abs(gamma_in));
    EXPECT_LT(std::abs(gamma_in), 1e-12L);
    EXPECT_EQ(vespad::exports::number_text(std::round(static_cast<double>(vswr) * 1000) / 1000),
              "1");
    // Not a symmetric network: its S11 and S22 differ, so a file with the
    // ports swapped fails the comparison.
    EXPECT_GT(std::abs(m[0] - m[3]), 0.04L);
  }
}

TEST(TouchstoneTwoPort, PortsSwappedInTheFileAreCaught) {
  test::NetworkCase c = test::four_l_networks()[0];
  exports::Written w;
  std::string error;
  exports::Subject s = test::subject_of(c);
  ASSERT_TRUE(exports::s2p_text(s, exports::default_frequencies(s), false, w, error));
  test::Touchstone t = parsed(w.text, 2);
  ASSERT_EQ(mismatch(t, c, 1e-12), "");
  test::Touchstone swapped = t;
  for (auto& row : swapped.data) std::swap(row[0], row[3]);
  EXPECT_NE(mismatch(swapped, c, 1e-6), "");
  test::Touchstone reversed = t;
  for (auto& row : reversed.data) std::swap(row[1], row[2]);
  EXPECT_EQ(mismatch(reversed, c, 1e-12), "") << "S12 and S21 of a ladder are the same";
}

// The band's load (the load points' interpolation) at each frequency of the
// file, the file terminated in it against the evaluation core with losses.
void expect_terminated_gives_the_input_impedance(const test::NetworkCase& c,
                                                 const test::Touchstone& t) {
  const vespad::Model model = test::model_of(c);
  std::vector<Part> parts = band::parts_of_network(model);
  band::LoadModel load = band::load_model_of_network(model);
  for (std::size_t k = 0; k < t.freq.size(); ++k) {
    double f = static_cast<double>(t.freq[k]);
    band::LoadAt zl = load.at(f);
    if (!zl.has_value()) continue;
    Complex want = input_impedance(parts, zl.z, f, Reactances::as_parts);
    lcx gl =
        (lx(zl.z) - static_cast<long double>(c.z0)) / (lx(zl.z) + static_cast<long double>(c.z0));
    const std::vector<lcx>& m = t.data[k];
    lcx got = test::impedance_of_reflection(test::terminated(m[0], m[1], m[2], m[3], gl), c.z0);
    EXPECT_LE(std::abs(got - lx(want)), 1e-9L * std::abs(lx(want))) << "at " << f << " MHz";
    EXPECT_EQ(m[1], m[2]) << "S12 = S21 at " << f << " MHz";
  }
}

TEST(TouchstoneTwoPort, TerminatedInTheLoadGivesTheBandsInputImpedanceWithLosses) {
  test::NetworkCase c = test::lossy_ladder();
  exports::Subject s = test::subject_of(c);
  test::Touchstone t = s2p_of(s);
  // The carrier, three offsets each side, and load points 2 and 3.
  EXPECT_EQ(t.freq.size(), 9u);
  EXPECT_EQ(mismatch(t, c, 1e-12), "");
  expect_terminated_gives_the_input_impedance(c, t);
  // The comments say what the file is, which vespad wrote it, the network,
  // Z0, the parts' convention and their Q, and what terminating it gives.
  ASSERT_FALSE(t.comments.empty());
  EXPECT_EQ(t.comments[0], "! vespad " VESPAD_VERSION ": a Touchstone two-port");
  std::string all;
  for (const std::string& line : t.comments) all += line + "\n";
  for (const char* phrase :
       {"port 1 the input (the transmitter's side), port 2 the load's side",
        "band page's input impedance, losses included", "network: net.toml", "Z0 50 ohms",
        "coils and capacitors across frequency",
        "element 1 Q 150, element 2 Q 2500, element 4 Q 90, element 5 Q 300, element 6 Q 1800"})
    EXPECT_NE(all.find(phrase), std::string::npos) << phrase << " in\n" << all;
}

TEST(TouchstoneTwoPort, RandomNetworksAgreeWithTheChainMatrices) {
  std::mt19937 gen(20270105);
  std::uniform_real_distribution<double> react(1, 3000), mhz(0.5, 30), q(20, 2000), r(1, 2000),
      x(-1500, 1500), z0(10, 600);
  std::uniform_int_distribution<int> count(1, 6), coin(0, 1), points(1, 3);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test::NetworkCase c;
    for (int k = count(gen); k > 0; --k)
      c.elements.push_back(
          {coin(gen) == 1, (coin(gen) ? 1 : -1) * react(gen), mhz(gen), coin(gen) ? q(gen) : 0.0});
    double f0 = mhz(gen);
    for (int p = points(gen); p > 0; --p)
      c.loads.push_back({f0 * (1 + 0.02 * (p - 1)), r(gen), x(gen)});
    c.z0 = z0(gen);
    exports::Subject s = test::subject_of(c);
    test::Touchstone t = s2p_of(s);
    ASSERT_FALSE(t.freq.empty());
    EXPECT_EQ(mismatch(t, c, 1e-10), "");
    expect_terminated_gives_the_input_impedance(c, t);
  }
}

TEST(TouchstoneTwoPort, LosslessIsUnitaryForReactancesUpToTenKilohms) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> decades(0, 4), mhz(0.5, 30);
  std::uniform_int_distribution<int> count(1, 6), coin(0, 1);
  long double worst = 0;
  std::vector<test::NetworkCase> cases;
  for (double z0 : {1.0, 50.0, 1000.0}) {
    // Series arms of 10 kilohms between shunt arms of 1 ohm: the chain
    // matrices' entries grow to 1e16 and more.
    test::NetworkCase hard{{{true, 1e4, 1},
                            {false, 1, 1},
                            {true, -1e4, 1},
                            {false, -1, 1},
                            {true, 1e4, 1},
                            {false, 1, 1}},
                           {{1.0, 50, 0}},
                           z0};
    cases.push_back(hard);
    for (int round = 0; round < 100; ++round) {
      test::NetworkCase c;
      for (int k = count(gen); k > 0; --k)
        c.elements.push_back(
            {coin(gen) == 1, (coin(gen) ? 1 : -1) * std::pow(10.0, decades(gen)), mhz(gen)});
      c.loads.push_back({mhz(gen), 50, 0});
      c.z0 = z0;
      cases.push_back(c);
    }
  }
  for (std::size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE("case " + std::to_string(n) + ", Z0 " + std::to_string(cases[n].z0));
    exports::Subject s = test::subject_of(cases[n]);
    test::Touchstone t = s2p_of(s, exports::span_frequencies({0.5, 30, 41}));
    for (const std::vector<lcx>& m : t.data) {
      // S^H S = I: both columns of unit length, and orthogonal.
      long double e1 = std::abs(std::norm(m[0]) + std::norm(m[1]) - 1);
      long double e2 = std::abs(std::norm(m[2]) + std::norm(m[3]) - 1);
      long double e3 = std::abs(std::conj(m[0]) * m[2] + std::conj(m[1]) * m[3]);
      worst = std::max({worst, e1, e2, e3});
      EXPECT_EQ(m[1], m[2]);
    }
  }
  EXPECT_LT(worst, 2e-13L);
}

TEST(TouchstoneTwoPort, WithTheLineAtPortOne) {
  test::NetworkCase c = test::lossy_ladder();
  c.line_degrees = 40;
  c.line_z0 = 75;
  exports::Subject s = test::subject_of(c);
  test::Touchstone t = s2p_of(s, {}, true);
  EXPECT_EQ(mismatch(t, c, 1e-12, true), "");
  EXPECT_NE(mismatch(t, c, 1e-6, false), "") << "the line changes the file";
  // Terminated in the load: the band page's reflection at the transmitter.
  const vespad::Model model = test::model_of(c);
  band::Figures fig =
      band::compute(band::parts_of_network(model), band::load_model_of_network(model), 1.0, 50,
                    band::settings_of_network(model));
  for (const band::BandPoint& p : fig.points) {
    auto at = std::find(t.freq.begin(), t.freq.end(), static_cast<long double>(p.f_mhz));
    ASSERT_NE(at, t.freq.end()) << p.f_mhz;
    const std::vector<lcx>& m = t.data[static_cast<std::size_t>(at - t.freq.begin())];
    lcx gl = (lx(p.load.z) - 50.0L) / (lx(p.load.z) + 50.0L);
    EXPECT_LE(std::abs(test::terminated(m[0], m[1], m[2], m[3], gl) - lx(p.gamma_tx)), 1e-12L)
        << p.f_mhz;
  }
  // The file's port 2 is the load's side whatever the line: S22 is the
  // network's own, seen through the line at port 1 terminated in Z0.
  c.line_degrees = 0;
  exports::Written w;
  std::string error;
  exports::Subject none = test::subject_of(c);
  EXPECT_FALSE(exports::s2p_text(none, std::vector<double>{1.0}, true, w, error));
  EXPECT_EQ(error, "--with-line: the network has no line to the transmitter (its length is 0)");
}

TEST(TouchstoneWriters, Refusals) {
  enum Writer { both, s2p_with_line, s1p };
  const test::NetworkCase line_without_carrier{{{true, 10, 1}}, {{}, {1.0, 50, 0}}, 50, 90, 0};
  struct Row {
    const char* name;
    test::NetworkCase c;
    Writer writer;
    const char* error;
  } rows[] = {
      {"no elements", {{}, {{1.0, 50, 0}}, 50}, both, "the network has no elements"},
      {"no Z0", {{{true, 10, 1}}, {{1.0, 50, 0}}, 0}, both, "Z0 is not set"},
      {"no line",
       {{{true, 10, 1}}, {{1.0, 50, 0}}, 50},
       s2p_with_line,
       "--with-line: the network has no line to the transmitter (its length is 0)"},
      {"a line and no carrier", line_without_carrier, s2p_with_line,
       "--with-line: the line's length is given at the carrier, and load point 1 has no "
       "frequency"},
      {"a line and no carrier", line_without_carrier, s1p,
       "the line to the transmitter has its length at the carrier, and load point 1 has no "
       "frequency"},
      {"no load",
       {{{true, 10, 1}}, {}, 50},
       s1p,
       "no frequency to write; left out 1 frequency where the load has no value (no load point "
       "is set): 1 MHz"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    exports::Subject s = test::subject_of(row.c);
    exports::Written w;
    std::string error;
    const std::vector<double> f{1.0};
    if (row.writer != s1p) {
      EXPECT_FALSE(exports::s2p_text(s, f, row.writer == s2p_with_line, w, error));
      EXPECT_EQ(error.find(row.error), 0u) << error;
    }
    if (row.writer != s2p_with_line) {
      EXPECT_FALSE(exports::s1p_text(s, f, w, error));
      EXPECT_EQ(error.find(row.error), 0u) << error;
    }
    EXPECT_EQ(w.text, "");
  }
}

TEST(TouchstoneTwoPort, AtZeroHertzTheLimitsOrLeftOutAndNamed) {
  // A sweep may begin at 0 Hz, where a coil is a short and a capacitor an
  // open. A shunt coil at the input and a series capacitor at the load's
  // side: port 1 shorted, port 2 open, nothing through.
  test::NetworkCase c{{{true, -100, 1}, {false, 300, 1}}, {{1.0, 50, 0}}, 50};
  exports::Written w;
  std::string error;
  ASSERT_TRUE(
      exports::s2p_text(test::subject_of(c), std::vector<double>{0.0, 1.0}, false, w, error))
      << error;
  EXPECT_TRUE(w.notices.empty());
  test::Touchstone t = parsed(w.text, 2);
  ASSERT_EQ(t.freq, (std::vector<long double>{0.0, 1.0}));
  EXPECT_EQ(t.data[0], (std::vector<lcx>{-1.0L, 0.0L, 0.0L, 1.0L}));
  // The other way round: port 1 open, port 2 shorted.
  std::swap(c.elements[0], c.elements[1]);
  ASSERT_TRUE(exports::s2p_text(test::subject_of(c), std::vector<double>{0.0}, false, w, error))
      << error;
  EXPECT_EQ(parsed(w.text, 2).data[0], (std::vector<lcx>{1.0L, 0.0L, 0.0L, -1.0L}));
  // Two capacitors in series at 0 Hz: the ratio of two open circuits is no
  // number, so that frequency is left out, and said.
  c.elements = {{true, -100, 1}, {true, -200, 1}};
  exports::Subject s = test::subject_of(c);
  ASSERT_TRUE(exports::s2p_text(s, std::vector<double>{0.0, 1.0, 2.0}, false, w, error)) << error;
  t = parsed(w.text, 2);
  EXPECT_EQ(t.freq, (std::vector<long double>{1.0, 2.0}));
  EXPECT_EQ(mismatch(t, c, 1e-12), "");
  EXPECT_EQ(w.notices,
            std::vector<std::string>{
                "left out 1 frequency where the two-port's figures are not finite: 0 MHz"});
  EXPECT_FALSE(exports::s2p_text(s, std::vector<double>{0.0}, false, w, error));
  EXPECT_EQ(error,
            "no frequency to write; left out 1 frequency where the two-port's figures are not "
            "finite: 0 MHz");
}

TEST(ExportFrequencies, TheBandAndTheLoadPointsSortedAndMerged) {
  // Load point 2 lies on the carrier's upper 5 kHz offset, 13.565 against
  // 13.56 + 0.005 = 13.565000000000001 in binary: one frequency, the load
  // point's own.
  test::NetworkCase c{
      {{true, 10, 13.56}}, {{13.56, 50, 0}, {13.565, 40, 0}, {13.0, 30, 0}}, 50, 0, 0, {5, 2}};
  std::vector<double> f = exports::default_frequencies(test::subject_of(c));
  std::vector<double> want = {13.0, 13.56 - 0.005, 13.56 - 0.002, 13.56, 13.56 + 0.002, 13.565};
  EXPECT_EQ(f, want);
  // Offsets 6e-10 MHz apart in a chain, a load point on one of them: that
  // one is kept, and no two frequencies written are within 1e-9 MHz,
  // wherever in the chain it falls.
  for (const std::vector<double>& offsets : {std::vector<double>{5, 5.0000006, 5.0000012},
                                             {5, 5.0000006, 5.0000012, 5.0000018},
                                             {5.0000006, 5.0000012}}) {
    SCOPED_TRACE(std::to_string(offsets.size()) + " offsets from " + std::to_string(offsets[0]));
    test::NetworkCase chain{
        {{true, 10, 1.0}}, {{1.0, 50, 0}, {1.0 - 0.0050000006, 40, 0}}, 50, 0, 0, offsets};
    std::vector<double> got = exports::default_frequencies(test::subject_of(chain));
    EXPECT_NE(std::find(got.begin(), got.end(), 1.0 - 0.0050000006), got.end());
    for (std::size_t k = 1; k < got.size(); ++k)
      EXPECT_GT(got[k] - got[k - 1], 1e-9) << std::setprecision(17) << got[k - 1] << " " << got[k];
  }
  // With no load point 1 there is no band: the load points alone.
  c.loads[0] = {};
  EXPECT_EQ(exports::default_frequencies(test::subject_of(c)), (std::vector<double>{13.0, 13.565}));
  // A sweep attached: its samples' frequencies, those 1e-9 MHz apart as one.
  measure::Sweep sweep;
  sweep.samples = {{1.0, 50, 0}, {1.0 + 5e-10, 51, 0}, {2.0, 52, 1}, {3.0, 53, 2}};
  vespad::Model m = test::model_of(c);
  m.sweep = test::attached(sweep, "sweep.s1p");
  EXPECT_EQ(exports::default_frequencies(exports::subject_of_network(m, "net.toml")),
            (std::vector<double>{1.0, 2.0, 3.0}));
  m.sweep = {};
}

TEST(ExportFrequencies, FreqSpans) {
  struct Row {
    const char* text;
    std::vector<double> want;  // empty: refused
    const char* error = "";
  } rows[] = {
      {"1:2:3", {1, 1.5, 2}},
      {"0.5:500:2", {0.5, 500}},
      {"13.56:13.56:1", {13.56}},
      {"1e0:2E0:2", {1, 2}},
      {"1:1.3:4", {1, 1 + 0.3 * 1 / 3, 1 + 0.3 * 2 / 3, 1.3}},
      {"2:1:3", {}, "--freq: START 2 is above STOP 1 (frequencies go up)"},
      {"1:2:1", {}, "--freq: COUNT 1 is one frequency: START and STOP must be the same"},
      {"1:1:2", {}, "--freq: START and STOP are the same frequency: COUNT must be 1"},
      {"0.4:2:3", {}, "--freq: START \"0.4\": frequency must be 0.5 to 500 MHz"},
      {"1:500.5:3", {}, "--freq: STOP \"500.5\": frequency must be 0.5 to 500 MHz"},
      {"1:2:0", {}, "--freq: COUNT \"0\" must be a whole number from 1 to 100000"},
      {"1:2:100001", {}, "--freq: COUNT \"100001\" must be a whole number from 1 to 100000"},
      {"1:2:2.5", {}, "--freq: COUNT \"2.5\" must be a whole number from 1 to 100000"},
      {"1:2:-3", {}, "--freq: COUNT \"-3\" must be a whole number from 1 to 100000"},
      {"nan:2:3", {}, "--freq: START \"nan\" is not a number (frequency must be 0.5 to 500 MHz)"},
      {"+1:2:3", {}, "--freq: START \"+1\" is not a number (frequency must be 0.5 to 500 MHz)"},
      {"1:2", {}, "--freq is START:STOP:COUNT (MHz, both ends included), not \"1:2\""},
      {"1:2:3:4", {}, "--freq is START:STOP:COUNT (MHz, both ends included), not \"1:2:3:4\""},
      {"", {}, "--freq is START:STOP:COUNT (MHz, both ends included), not \"\""},
      {"1 :2:3", {}, "--freq: START \"1 \" is not a number (frequency must be 0.5 to 500 MHz)"},
      {"1:2e:3", {}, "--freq: STOP \"2e\" is not a number (frequency must be 0.5 to 500 MHz)"},
      {"1:1e400:3", {}, "--freq: STOP \"1e400\": frequency must be 0.5 to 500 MHz"},
      {"1:1.0000000001:100000",
       {},
       "--freq: steps of less than 1e-9 MHz, frequencies vespad takes as one"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    exports::FreqSpan span;
    std::string error;
    bool ok = exports::parse_freq_span(row.text, span, error);
    EXPECT_EQ(ok, !row.want.empty());
    if (ok)
      EXPECT_EQ(exports::span_frequencies(span), row.want);
    else
      EXPECT_EQ(error, row.error);
  }
}

// What the transmitter sees against the band page's figures, and read back
// as a measurement.
TEST(TouchstoneOnePort, TheBandsReflectionAtTheTransmitterReadBackAsTheSameImpedances) {
  struct Row {
    const char* name;
    double line_degrees, line_z0;
  } rows[] = {{"no line", 0, 0}, {"a line of Z0", 90, 0}, {"a 75 ohm line", 130, 75}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::NetworkCase c = test::lossy_ladder();
    c.line_degrees = row.line_degrees;
    c.line_z0 = row.line_z0;
    exports::Subject s = test::subject_of(c);
    exports::Written w;
    std::string error;
    ASSERT_TRUE(exports::s1p_text(s, exports::default_frequencies(s), w, error)) << error;
    EXPECT_TRUE(w.notices.empty());
    test::Touchstone t = parsed(w.text, 1);
    const vespad::Model model = test::model_of(c);
    band::Figures fig =
        band::compute(band::parts_of_network(model), band::load_model_of_network(model), 1.0, 50,
                      band::settings_of_network(model));
    for (const band::BandPoint& p : fig.points) {
      auto at = std::find(t.freq.begin(), t.freq.end(), static_cast<long double>(p.f_mhz));
      ASSERT_NE(at, t.freq.end()) << p.f_mhz;
      EXPECT_EQ(t.data[static_cast<std::size_t>(at - t.freq.begin())][0], lx(p.gamma_tx))
          << p.f_mhz;
    }
    // Read back by the program's sweep reader, as the load of a network
    // with no elements: the impedance the transmitter sees.
    measure::Sweep back;
    ASSERT_TRUE(test::read_into(back, error, measure::read_sweep(w.text, "what.s1p"))) << error;
    EXPECT_TRUE(back.notices.empty());
    ASSERT_EQ(back.samples.size(), t.freq.size());
    test::NetworkCase bare = c;
    bare.elements.clear();
    bare.line_degrees = 0;
    vespad::Model m = test::model_of(bare);
    m.sweep = test::attached(back, "what.s1p");
    band::LoadModel measured = band::load_model_of_network(m);
    m.sweep = {};
    m = test::model_of(c);
    std::vector<Part> parts = band::parts_of_network(m);
    band::LoadModel load = band::load_model_of_network(m);
    for (std::size_t k = 0; k < t.freq.size(); ++k) {
      double f = static_cast<double>(t.freq[k]);
      Complex want = input_impedance(parts, load.at(f).z, f, Reactances::as_parts);
      if (c.line_degrees > 0)
        want = through_line(want, c.line_z0 > 0 ? c.line_z0 : 50, c.line_degrees * f / 1.0);
      band::LoadAt got = measured.at(f);
      ASSERT_TRUE(got.has_value());
      // Γ's own digits, all of them; Z from Γ loses what 1 - Γ cancels.
      long double gamma = std::abs(t.data[k][0]);
      EXPECT_LE(std::abs(lx(got.z) - lx(want)), 1e-14L * std::abs(lx(want)) / (1 - gamma)) << f;
    }
  }
}

TEST(TouchstoneOnePort, FrequenciesWithoutALoadOrThatReadBackAsNoMeasurementAreLeftOutAndNamed) {
  // A lossless network on a sweep of purely reactive loads: every |Γ| is 1,
  // some of them a rounding above it, which the reader leaves out.
  measure::Sweep sweep;
  for (int k = 0; k < 40; ++k) sweep.samples.push_back({1.0 + k * 0.01, 0, -200 + 10.0 * k});
  test::NetworkCase c{{{true, 37, 1.0}, {false, -91, 1.0}}, {}, 50};
  vespad::Model m = test::model_of(c);
  m.sweep = test::attached(sweep, "reactive.s1p");
  exports::Subject s = exports::subject_of_network(m, "net.toml");
  m.sweep = {};
  std::vector<double> freqs = exports::default_frequencies(s);
  freqs.push_back(2.0);  // beyond the sweep
  exports::Written w;
  std::string error;
  ASSERT_TRUE(exports::s1p_text(s, freqs, w, error)) << error;
  measure::Sweep back;
  ASSERT_TRUE(test::read_into(back, error, measure::read_sweep(w.text, "back"))) << error;
  EXPECT_EQ(back.left_out, 0u) << "everything written reads back";
  test::Touchstone t = parsed(w.text, 1);
  ASSERT_EQ(back.samples.size(), t.freq.size());
  ASSERT_EQ(w.notices.size(), 2u);
  EXPECT_EQ(w.notices[0],
            "left out 1 frequency where the load has no value (outside the sweep): 2 MHz");
  // Each frequency of the sweep is in the file or counted as left out, and
  // those named (the first ten) are not in the file.
  std::size_t left = 40 - t.freq.size();
  ASSERT_GT(left, 0u) << "the case shows a frequency left out";
  const std::string& notice = w.notices[1];
  const std::string head = "left out " + std::to_string(left) +
                           " frequencies where the reflection reads back as no measurement";
  EXPECT_EQ(notice.find(head), 0u) << notice;
  std::size_t named = 0;
  for (const measure::Sample& sample : sweep.samples) {
    std::string f = exports::number_text(sample.freq_mhz);
    if (notice.find(" " + f + ",") == std::string::npos &&
        notice.find(" " + f + " MHz") == std::string::npos)
      continue;
    ++named;
    EXPECT_EQ(std::find(t.freq.begin(), t.freq.end(), sample.freq_mhz), t.freq.end()) << f;
  }
  EXPECT_EQ(named, std::min<std::size_t>(left, 10));
  if (left > 10) {
    EXPECT_NE(notice.find("MHz and " + std::to_string(left - 10) + " more"), std::string::npos);
  }
  // The load points' line, extrapolated, reaches R <= 0 at 1.2 MHz.
  test::NetworkCase falling{{{true, 10, 1}}, {{1.0, 10, 0}, {1.1, 1, 0}}, 50};
  exports::Written falls;
  ASSERT_TRUE(
      exports::s1p_text(test::subject_of(falling), std::vector<double>{1.0, 1.2}, falls, error))
      << error;
  EXPECT_EQ(parsed(falls.text, 1).freq, std::vector<long double>{1.0});
  EXPECT_EQ(falls.notices, std::vector<std::string>{"left out 1 frequency where the load has no "
                                                    "value (an extrapolation to R <= 0): 1.2 MHz"});
  // Nothing left at all: refused, saying why.
  EXPECT_FALSE(exports::s1p_text(s, std::vector<double>{3.0, 4.0}, w, error));
  EXPECT_EQ(error,
            "no frequency to write; left out 2 frequencies where the load has no value (outside "
            "the sweep): 3, 4 MHz");
}

}  // namespace

namespace {

TEST(ExportNumbers, ShortestTextThatReadsBackAsTheSameDouble) {
  struct Row {
    double v;
    const char* text;
  } rows[] = {{0.1, "0.1"},
              {-0.0, "0"},
              {13.56 + 0.005, "13.565000000000001"},
              {1e-300, "1e-300"},
              {-2.5e+20, "-2.5e+20"},
              {13560000, "13560000"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(exports::number_text(row.v), row.text);
  }
  std::mt19937_64 gen(5);
  for (int k = 0; k < 10000; ++k) {
    double v = std::bit_cast<double>(gen());
    if (!std::isfinite(v)) continue;
    std::string t = exports::number_text(v);
    EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
  }
}

}  // namespace
