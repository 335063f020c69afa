// The network file's text: exact round trips and every kind of refusal.
#include "store/network_file.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/model.h"
#include "store/round_trips.h"
#include "text/escape.h"

namespace {

using test::full_network;
using test::round_trips;
using test::RoundTrip;
using vespad::ElementValue;
using vespad::LoadValue;
using vespad::Model;
using vespad::par;
using vespad::ser;

// Each model goes to text, back into a default Model and to text again. Comparing the models shows
// that the reader undoes the writer; comparing the two texts shows that opening and saving an
// untouched network leaves its bytes alone.
TEST(NetworkFile, RoundTripIsExact) {
  for (const RoundTrip& c : round_trips()) {
    SCOPED_TRACE(c.name);
    std::string text = store::format_network(c.model);
    Model back;
    std::string error;
    // ASSERT_TRUE leaves the whole test at the first text that is refused, so the models after it
    // in the list are not tried. The checks below need a filled `back`, which a refusal would not
    // give.
    ASSERT_TRUE(store::parse_network(text, "net.toml", back, error)) << error << "\n" << text;
    EXPECT_EQ(back, c.model);
    // Just the first elem_count slots are looked at, as the count says how many elements are in
    // use.
    for (int j = 0; j < c.model.elem_count; ++j) {
      // == does not tell -0.0 from 0.0 or show a bit lost; the bits must be the same.
      EXPECT_EQ(std::signbit(back.elements[j].react), std::signbit(c.model.elements[j].react));
    }
    // One load reactance is checked here by its sign bit. The text comparison that follows catches
    // a lost sign in the other written numbers too, because format_number writes "-0.0" for
    // negative zero and "0.0" for positive.
    EXPECT_EQ(std::signbit(back.loads[1].x), std::signbit(c.model.loads[1].x));
    EXPECT_EQ(store::format_network(back), text) << "open then save changed bytes";
  }
}

// With a measurement, a load point needs only its frequency (R and X come
// from the sweep), as in a file of an earlier vespad; but the file keeps
// the R and X last taken, to stand in should the sweep go, and reads them
// back bit for bit.
TEST(NetworkFile, AMeasuredLoadPointKeepsItsLastRAndX) {
  std::string error;
  Model s;
  // The point has neither r nor x and is still accepted, because `measurement` is set. The same
  // kind of point without a measurement is refused with "has no r" in
  // BadFilesAreRefusedWithLineAndColumn.
  ASSERT_TRUE(store::parse_network(
      "format = 1\nmeasurement = \"sweeps/tower 2.s1p\"\n[[load]]\npoint = 1\nfreq_mhz = 1.01\n",
      "net.toml", s, error))
      << error;
  EXPECT_EQ(s.measurement, "sweeps/tower 2.s1p");
  EXPECT_EQ(s.loads[0].freq, 1.01);
  // An r of 0 in the model means that none is kept. It cannot be mistaken for a kept value, since
  // the lowest R the file accepts is 0.01 ohms.
  EXPECT_EQ(s.loads[0].r, 0) << "none kept";
  std::string text = store::format_network(s);
  // The newline in front ties the search to a key at the start of a line, so a longer word that
  // ends in r cannot match.
  EXPECT_EQ(text.find("\nr ="), std::string::npos) << "none to keep: none written\n" << text;
  Model back;
  ASSERT_TRUE(store::parse_network(text, "net.toml", back, error)) << error;
  EXPECT_EQ(back, s);

  // Taken from the sweep: kept, in the file's usual form.
  s.loads[0].r = 36.199999999999996;
  // Negative zero is the hard case for x: it equals 0.0, so a writer that left out x whenever it
  // compared equal to 0, or dropped its sign, would lose it.
  s.loads[0].x = -0.0;
  // Point 3 is set while point 2 stays empty. The round trip must therefore go by the `point`
  // number in the file; reading the tables by position would put this one in loads[1].
  s.loads[2] = {1.02, 40, 7.2};
  text = store::format_network(s);
  // The value 36.199999999999996 is the double just below the one that 36.2 reads as, so rounding
  // it to the shorter text would bring back another number. The search covers three lines at once,
  // which also fixes the order freq_mhz, r, x.
  EXPECT_NE(text.find("freq_mhz = 1.01\nr = 36.199999999999996\nx = -0.0\n"), std::string::npos)
      << text;
  ASSERT_TRUE(store::parse_network(text, "net.toml", back, error)) << error;
  EXPECT_EQ(back, s);
  // The comparison of whole models above would pass with 0.0 here, so the sign needs a check of
  // its own.
  EXPECT_TRUE(std::signbit(back.loads[0].x));
  EXPECT_EQ(store::format_network(back), text);
  // A kept value is checked as a typed one.
  EXPECT_FALSE(store::parse_network(
      "format = 1\nmeasurement = \"t.s1p\"\n[[load]]\npoint = 1\nfreq_mhz = 1\nr = 0\n", "net.toml",
      back, error));
  // A written r = 0 is refused although a missing r also ends as 0 in the model: with a
  // measurement the key may be left out, but once it is there it must be in range. Position 6:5 is
  // the value itself, after "r = " on the sixth line.
  EXPECT_EQ(error,
            "net.toml:6:5: load point 1: r = 0.0 is out of range: "
            "R must be 0.01 to 10000 ohms");
}

// A network that uses neither the band nor the parts' losses is written as
// it always was: no key of theirs appears.
TEST(NetworkFile, DefaultsOfTheBandAndThePartsAreNotWritten) {
  std::string text = store::format_network(full_network());
  // Several entries are fragments that stand for a family of keys: "line_" finds line_degrees and
  // line_z0, "limit" both VSWR limits, "pct" the percentages. The entries for Q begin with a
  // newline because "q_" alone would be found inside freq_mhz, which a network with loads or
  // elements does contain.
  for (const char* key :
       {"band_offsets_khz", "line_", "limit", "\nq_", "pct", "measurement", "\nq =", "fixed"})
    EXPECT_EQ(text.find(key), std::string::npos) << key << " in\n" << text;
}

// The whole text is compared, so key order, blank lines and number form are all fixed. A change to
// the writer that moves a key or a blank line fails here even if the reader would still take the
// result.
TEST(NetworkFile, WrittenTextIsTheDocumentedForm) {
  Model s;
  s.elem_count = 1;
  s.elements[0] = {ser, 40, 1};
  // Only point 1 is filled. Points 2 and 3 stay at their defaults, and the expected text has no
  // [[load]] table for them, whereas follow_frequency and power_kw are written even at their
  // defaults.
  s.loads[0] = {1, 50, 10};
  s.z0 = 50;
  s.label = "Tower 2";
  EXPECT_EQ(store::format_network(s),
            "# vespad network\n"
            "format = 1\n"
            "label = \"Tower 2\"\n"
            "z0 = 50.0\n"
            "follow_frequency = false\n"
            "power_kw = 1.0\n"
            "\n[[load]]\npoint = 1\nfreq_mhz = 1.0\nr = 50.0\nx = 10.0\n"
            "\n[[element]]\nkind = \"series\"\nx = 40.0\nfreq_mhz = 1.0\n");
}

// A network holding what format 1 cannot say is written as format 2, with
// a two-part element's parts in place of its reactance.
TEST(NetworkFile, TwoPartElementsAndOtherCarriersAreFormatTwo) {
  Model s;
  s.elem_count = 1;
  s.elements[0] = {ser, 0, 1};
  // The values are the form, 20 uH, 1009.66 pF, the coil's Q of 200 and the capacitor's Q of 0.
  // The 0 means not set, so the expected text has q_l but no q_c. The parts resonate at 1 / (2π
  // √(LC)), about 1.12 MHz, well away from the element's own 1 MHz; an element at its resonance
  // would be refused on reading.
  s.elements[0].two = {vespad::ElementForm::tank, 20, 1009.66, 200, 0};
  // The reactance of a two-part element follows from its parts at the element's frequency, here 1
  // MHz. It is set the same way here because the file does not hold it, and the comparison with
  // the element read back below includes it.
  s.elements[0].react = vespad::walked_lossless_impedance(s.elements[0].two, 1).imag();
  // The first carrier has its own impedance, 40 - j20 ohms, and 5 kW. The second has its flag
  // false, so its zeros are not values, and only its frequency reaches the text.
  s.other_carriers = {{1.12, true, 40, -20, 5}, {1.5, false, 0, 0, 0}};
  EXPECT_EQ(store::format_network(s),
            "# vespad network\n"
            "format = 2\n"
            "label = \"\"\n"
            "z0 = 0.0\n"
            "follow_frequency = false\n"
            "power_kw = 1.0\n"
            "\n[[element]]\nkind = \"series\"\nform = \"tank\"\nl_uh = 20.0\nc_pf = 1009.66\n"
            "freq_mhz = 1.0\nq_l = 200.0\n"
            "\n[[other_carrier]]\nfreq_mhz = 1.12\nr = 40.0\nx = -20.0\npower_kw = 5.0\n"
            "\n[[other_carrier]]\nfreq_mhz = 1.5\n");
  // A freed resonance is written only when set, after the element's marks,
  // and read back as it was.
  s.elements[0].two.resonance_free = true;
  // Both marks are set together so that the search below can fix their order: q_l, then fixed,
  // then resonance_free.
  s.elements[0].fixed = true;
  const std::string freed = store::format_network(s);
  EXPECT_NE(freed.find("q_l = 200.0\nfixed = true\nresonance_free = true\n"), std::string::npos)
      << freed;
  Model back;
  std::string error;
  ASSERT_TRUE(store::parse_network(freed, "net.toml", back, error)) << error;
  EXPECT_TRUE(back.elements[0].two.resonance_free);
  // The text has l_uh, c_pf and freq_mhz but no x, so this equality holds only if the reader works
  // out the reactance from the parts just as this test did.
  EXPECT_EQ(back.elements[0], s.elements[0]);
  EXPECT_EQ(store::format_network(back), freed);
  s.elements[0].two.resonance_free = false;
  s.elements[0].fixed = false;
  // Without them again, the same network is format 1.
  s.other_carriers.clear();
  // Assigning from braces replaces the whole element, its two parts included. The carriers have to
  // go as well: a tank or branch, or one other carrier, is enough to need format 2.
  s.elements[0] = {ser, 40, 1};
  // The heading "# vespad network" and its line end take 17 characters, at offsets 0 to 16, so
  // offset 17 is the start of the second line.
  EXPECT_EQ(store::format_network(s).find("format = 1\n"), 17U);
}

// A number is written with the fewest digits that read back as the same double, and always as a
// TOML float. So 50 gains ".0", since a bare 50 would be a TOML integer; 1e+300 needs no point
// because its exponent already makes it a float; and 0.1 + 0.2 needs 17 digits to stay apart from
// 0.3.
TEST(NetworkFile, NumbersAreShortestTomlFloats) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{50, "50.0"},           {0.01, "0.01"},
               {-10000, "-10000.0"},   {1e300, "1e+300"},
               {-2.5e-05, "-2.5e-05"}, {0.1 + 0.2, "0.30000000000000004"},
               {-0.0, "-0.0"},         {DBL_MAX, "1.7976931348623157e+308"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(store::format_number(c.v), c.text);
  }
}

TEST(NetworkFile, HandWrittenFileReads) {
  // Integers where floats are expected, an inline table, comments (beyond
  // ASCII too), a literal string, points out of order and absent optional keys.
  const char* text =
      "format = 1 # vespad network, 50 \xce\xa9 \xc2\xb1 2 %\n"
      "label = 'Tower 2 \xc2\xb5H' # a literal string\n"
      "[[load]]\npoint = 3\nfreq_mhz = 2\nr = 75\nx = -5\n"
      "[[load]]\npoint = 1\nfreq_mhz = 1.0\nr = 50\nx = 0\n"
      "[[element]]\nkind = 'parallel'\nx = -200\nfreq_mhz = 1\n";
  Model s;
  std::string error;
  ASSERT_TRUE(store::parse_network(text, "hand.toml", s, error)) << error;
  // Point 1 comes second in the text but lands in loads[0]: the index is the point number less
  // one, whatever the order of the tables.
  EXPECT_EQ(s.loads[0], (LoadValue{1, 50, 0}));
  // Point 2 is not in the text, so its slot keeps the default value and is no error.
  EXPECT_EQ(s.loads[1], LoadValue{});
  EXPECT_EQ(s.loads[2], (LoadValue{2, 75, -5}));
  EXPECT_EQ(s.elem_count, 1);
  EXPECT_EQ(s.elements[0], (ElementValue{par, -200, 1}));
  // A network without z0 has 0, meaning none given. The writer puts that down as "z0 = 0.0", which
  // the reader takes back, as the format 2 test above shows by reading such a text.
  EXPECT_EQ(s.z0, 0);
  // The file holds UTF-8, where the micro sign is the two bytes C2 B5; the model holds one byte
  // for each character, so it becomes the single byte E6.
  EXPECT_EQ(s.label, "Tower 2 \xe6H");  // the PC's code of the micro sign
  EXPECT_FALSE(s.follow_frequency);
  EXPECT_EQ(s.power_kw, 1);

  // Starting from a full network shows that reading replaces the old contents instead of adding to
  // them. The format line may be missing only because the text is empty: a text with a label and
  // no format is refused below.
  Model empty = full_network();
  ASSERT_TRUE(store::parse_network("", "new.toml", empty, error));
  EXPECT_EQ(empty, Model{}) << "a file of no bytes is an empty network";
}

// The limits as the manual writes them, integers where floats are expected,
// and either key alone.
TEST(NetworkFile, VswrLimitsRead) {
  // A carrier of 0 and an empty band list stand for no limit. A missing key and an explicit
  // carrier limit of 0 therefore read alike, as the last two kinds of case show.
  struct Case {
    const char* name;
    const char* text;
    double carrier;
    // The list must have one entry for each band offset, and 0 in it means no limit at that
    // offset. The first case gives three limits without offsets, which fits the three default
    // offsets; the second gives two limits before its two offsets, so the count can be checked
    // only once both keys are known.
    std::vector<double> band;
  } cases[] = {
      {"both keys",
       "format = 1\ncarrier_limit_vswr = 1.05\nband_limits_vswr = [0.0, 1.2, 1.4]\n",
       1.05,
       {0, 1.2, 1.4}},
      {"integers, the offsets given after the limits",
       "format = 1\nband_limits_vswr = [2, 0]\nband_offsets_khz = [10, 20]\n",
       0,
       {2, 0}},
      {"the carrier's alone", "format = 1\ncarrier_limit_vswr = 1.5\n", 1.5, {}},
      {"a carrier limit of 0 is none", "format = 1\ncarrier_limit_vswr = 0\n", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model s;
    std::string error;
    ASSERT_TRUE(store::parse_network(c.text, "net.toml", s, error)) << error;
    EXPECT_EQ(s.carrier_limit_vswr, c.carrier);
    EXPECT_EQ(s.band_limits_vswr, c.band);
  }
}

std::string seven_elements() {
  std::string t = "format = 1\n";
  for (int k = 0; k < 7; ++k) t += "[[element]]\nkind = \"series\"\nx = 1\nfreq_mhz = 1\n";
  return t;
}

// Positions count from 1, and columns count characters, not bytes. A bad value is reported at the
// value, an unknown key at the key, and a missing key at the header of its table, since it has no
// place of its own. In "z0 = -50" the value starts in column 6; a load point without freq_mhz is
// reported at its [[load]].
TEST(NetworkFile, BadFilesAreRefusedWithLineAndColumn) {
  const std::string seven = seven_elements();
  struct Case {
    const char* name;
    // This is a std::string because one text contains a NUL. That case passes its length, 21, to
    // the constructor, which would otherwise stop at the NUL and drop the rest.
    std::string text;
    std::string message;  // the whole message
  } cases[] = {
      {"not TOML", "format = 1\nlabel = \"open\n", "net.toml:2:"},
      {"not TOML at all", "\x89PNG\r\n", "net.toml:1:"},
      {"a lone carriage return in a table header", "format = 1\n[\r\rload]]\n",
       "net.toml:2:2: not a network file: a control character (only tab and line ends are "
       "allowed)"},
      {"NUL in a table header", std::string("format = 1\n[[\0load]]\n", 21),
       "net.toml:2:3: not a network file: a control character (only tab and line ends are "
       "allowed)"},
      {"a table header that starts with =", "format = 1\n[[= \"parallel\"\n",
       "net.toml:2:3: not a network file: Error while parsing key: expected bare key starting "
       "character or string delimiter, saw '='"},
      {"a character beyond ASCII between tokens", "format = 1\nz0 = 5\xc2\xb5\n",
       "net.toml:2:7: not a network file: Error while parsing decimal integer: expected digit, "
       "saw '\xc2\xb5'"},
      {"DEL in a comment", "format = 1 # \x7f\n",
       "net.toml:1:14: not a network file: a control character (only tab and line ends are "
       "allowed)"},
      {"unknown key at the top", "format = 1\nlabell = \"x\"\n",
       "net.toml:2:1: unknown key labell (known: format, label, z0, follow_frequency, power_kw, "
       "band_offsets_khz, line_degrees, line_z0, carrier_limit_vswr, band_limits_vswr, "
       "q_inductor, q_capacitor, modulation_peak_pct, margin_voltage_pct, margin_current_pct, "
       "fit_min_efficiency_pct, measurement, load, element, other_carrier)"},
      {"an offset beyond 100 kHz", "format = 1\nband_offsets_khz = [5, 150]\n",
       "net.toml:2:24: band_offsets_khz = 150.0 is out of range: offset must be above 0 and at "
       "most 100 kHz"},
      {"seven offsets", "format = 1\nband_offsets_khz = [1, 2, 3, 4, 5, 6, 7]\n",
       "net.toml:2:20: band_offsets_khz must be a list of 1 to 6 offsets: offset must be above 0 "
       "and at most 100 kHz"},
      {"no offsets", "format = 1\nband_offsets_khz = []\n",
       "net.toml:2:20: band_offsets_khz must be a list of 1 to 6 offsets: offset must be above 0 "
       "and at most 100 kHz"},
      {"a VSWR limit below 1, which every VSWR would pass",
       "format = 1\ncarrier_limit_vswr = 0.5\n",
       "net.toml:2:22: carrier_limit_vswr = 0.5 is out of range: VSWR limit must be above 1 and "
       "at most 100, or 0 for none"},
      {"a VSWR limit of 1, which nothing passes but a perfect match",
       "format = 1\nband_limits_vswr = [0, 1, 1.4]\n",
       "net.toml:2:24: band_limits_vswr = 1.0 is out of range: VSWR limit must be above 1 and at "
       "most 100, or 0 for none"},
      {"a negative offset limit", "format = 1\nband_limits_vswr = [-1.2, 0, 0]\n",
       "net.toml:2:21: band_limits_vswr = -1.2 is out of range: VSWR limit must be above 1 and "
       "at most 100, or 0 for none"},
      {"a VSWR limit beyond 100", "format = 1\ncarrier_limit_vswr = 1e3\n",
       "net.toml:2:22: carrier_limit_vswr = 1000.0 is out of range: VSWR limit must be above 1 "
       "and at most 100, or 0 for none"},
      {"a VSWR limit that is no number", "format = 1\ncarrier_limit_vswr = \"1.2\"\n",
       "net.toml:2:22: carrier_limit_vswr must be a number: VSWR limit must be above 1 and at "
       "most 100, or 0 for none"},
      {"fewer limits than the default offsets", "format = 1\nband_limits_vswr = [1.2, 1.4]\n",
       "net.toml:2:20: band_limits_vswr has 2 limits for 3 band offsets: band_limits_vswr must "
       "be a list of one VSWR limit for each entry of band_offsets_khz (3), each 0 for none or "
       "above 1"},
      {"more limits than the offsets given",
       "format = 1\nband_offsets_khz = [10]\nband_limits_vswr = [1.2, 1.4]\n",
       "net.toml:3:20: band_limits_vswr has 2 limits for 1 band offset: band_limits_vswr must "
       "be a list of one VSWR limit for each entry of band_offsets_khz (1), each 0 for none or "
       "above 1"},
      {"one limit for the three default offsets", "format = 1\nband_limits_vswr = [1.2]\n",
       "net.toml:2:20: band_limits_vswr has 1 limit for 3 band offsets: band_limits_vswr must "
       "be a list of one VSWR limit for each entry of band_offsets_khz (3), each 0 for none or "
       "above 1"},
      {"limits not a list", "format = 1\nband_limits_vswr = 1.2\n",
       "net.toml:2:20: band_limits_vswr must be a list of one VSWR limit for each entry of "
       "band_offsets_khz (3), each 0 for none or above 1"},
      {"a line longer than a wavelength", "format = 1\nline_degrees = 400\n",
       "net.toml:2:16: line_degrees = 400.0 is out of range: line length must be 0 to 360 "
       "degrees"},
      {"a Q below 1", "format = 1\nq_inductor = 0.5\n",
       "net.toml:2:14: q_inductor = 0.5 is out of range: Q must be 1 to 1000000"},
      {"an element's Q beyond a million",
       "format = 1\n[[element]]\nkind = \"series\"\nx = 5\nfreq_mhz = 1\nq = 2e6\n",
       "net.toml:6:5: element 1: q = 2e+06 is out of range: Q must be 1 to 1000000"},
      {"fixed not a boolean",
       "format = 1\n[[element]]\nkind = \"series\"\nx = 5\nfreq_mhz = 1\nfixed = 1\n",
       "net.toml:6:9: element 1: fixed must be true or false"},
      {"a margin beyond 300 %", "format = 1\nmargin_current_pct = 301\n",
       "net.toml:2:22: margin_current_pct = 301.0 is out of range: margin must be 0 to 300 %"},
      {"an efficiency floor of 100 %", "format = 1\nfit_min_efficiency_pct = 100\n",
       "net.toml:2:26: fit_min_efficiency_pct = 100.0 is out of range: efficiency floor must be 0 "
       "to 99.9 %"},
      {"a negative efficiency floor", "format = 1\nfit_min_efficiency_pct = -1\n",
       "net.toml:2:26: fit_min_efficiency_pct = -1.0 is out of range: efficiency floor must be 0 "
       "to 99.9 %"},
      {"a load point without R, and no measurement",
       "format = 1\n[[load]]\npoint = 1\nfreq_mhz = 1\n", "net.toml:2:1: load point 1: has no r"},
      {"unknown key in a load point", "format = 1\n[[load]]\npoint = 1\nfreq = 1\n",
       "net.toml:4:1: unknown key freq in [[load]] (known: point, freq_mhz, r, x)"},
      {"R out of range", "format = 1\n[[load]]\npoint = 2\nfreq_mhz = 1\nr = 20000\nx = 0\n",
       "net.toml:5:5: load point 2: r = 20000.0 is out of range: R must be 0.01 to 10000 ohms"},
      {"frequency out of range",
       "format = 1\n[[element]]\nkind = \"series\"\nx = 5\nfreq_mhz = 0.4\n",
       "net.toml:5:12: element 1: freq_mhz = 0.4 is out of range: frequency must be 0.5 to 500 "
       "MHz"},
      {"reactance 0", "format = 1\n[[element]]\nkind = \"series\"\nx = 0\nfreq_mhz = 1\n",
       "net.toml:4:5: element 1: x = 0.0 is out of range: reactance must be a number other than "
       "0 (ohms)"},
      {"Z0 negative", "format = 1\nz0 = -50\n",
       "net.toml:2:6: z0 = -50.0 is out of range: Z0 must be above 0 and at most 1000 ohms"},
      {"not a number", "format = 1\nz0 = nan\n",
       "net.toml:2:6: z0 = nan is out of range: Z0 must be above 0 and at most 1000 ohms"},
      {"power out of range", "format = 1\npower_kw = 2000\n",
       "net.toml:2:12: power_kw = 2000.0 is out of range: power must be 0.001 to 1000 kW"},
      {"seven elements", seven,
       "net.toml:26:1: a seventh element: a network has at most 6 elements"},
      {"duplicate point",
       "format = 1\n[[load]]\npoint = 1\nfreq_mhz = 1\nr = 1\nx = 0\n"
       "[[load]]\npoint = 1\nfreq_mhz = 2\nr = 1\nx = 0\n",
       "net.toml:8:9: load point 1 is given twice"},
      {"point 4", "format = 1\n[[load]]\npoint = 4\n", "net.toml:3:9: point must be 1, 2 or 3"},
      {"missing value", "format = 1\n[[load]]\npoint = 1\nr = 1\nx = 0\n",
       "net.toml:2:1: load point 1: has no freq_mhz"},
      {"wrong type", "format = 1\n[[load]]\npoint = 1\nfreq_mhz = \"1\"\nr = 1\nx = 0\n",
       "net.toml:4:12: freq_mhz must be a number: frequency must be 0.5 to 500 MHz"},
      {"wrong kind", "format = 1\n[[element]]\nkind = \"shunt\"\nx = 1\nfreq_mhz = 1\n",
       "net.toml:3:8: element 1: kind must be \"series\" or \"parallel\""},
      {"load not tables", "format = 1\nload = 3\n", "net.toml:2:8: load must be tables: [[load]]"},
      {"newer format", "format = 3\n",
       "net.toml:1:10: format 3 is newer than this vespad reads (format 2): a newer vespad "
       "wrote it"},
      {"format 0", "format = 0\n", "net.toml:1:10: format 0 is not known (format 1 or 2)"},
      {"tank in format 1",
       "format = 1\n[[element]]\nkind = \"series\"\nform = \"tank\"\nl_uh = 1\nc_pf = 1\n"
       "freq_mhz = 1\n",
       "net.toml:4:8: element 1: a tank or a branch needs format = 2 (this file says format = 1)"},
      {"unknown form",
       "format = 2\n[[element]]\nkind = \"series\"\nform = \"trap\"\nl_uh = 1\nc_pf = 1\n"
       "freq_mhz = 1\n",
       "net.toml:4:8: element 1: form must be \"tank\" or \"branch\""},
      {"a reactance beside the parts",
       "format = 2\n[[element]]\nkind = \"series\"\nform = \"tank\"\nx = 5\n",
       "net.toml:5:1: unknown key x in a two-part [[element]] (known: kind, form, l_uh, c_pf, "
       "freq_mhz, q_l, q_c, fixed, "
       "resonance_free)"},
      {"coil of 0",
       "format = 2\n[[element]]\nkind = \"parallel\"\nform = \"branch\"\nl_uh = 0\nc_pf = 1\n"
       "freq_mhz = 1\n",
       "net.toml:5:8: element 1: l_uh = 0.0 is out of range: L must be 0.001 to 100000 uH"},
      {"capacitor too large",
       "format = 2\n[[element]]\nkind = \"parallel\"\nform = \"branch\"\nl_uh = 1\n"
       "c_pf = 1e8\nfreq_mhz = 1\n",
       "net.toml:6:8: element 1: c_pf = 1e+08 is out of range: C must be 0.01 to 10000000 "
       "pF"},
      {"no capacitor",
       "format = 2\n[[element]]\nkind = \"series\"\nform = \"tank\"\nl_uh = 1\nfreq_mhz = 1\n",
       "net.toml:2:1: element 1: has no c_pf"},
      {"part's Q out of range",
       "format = 2\n[[element]]\nkind = \"series\"\nform = \"tank\"\nl_uh = 1\nc_pf = 1\n"
       "freq_mhz = 1\nq_l = 0.5\n",
       "net.toml:8:7: element 1: q_l = 0.5 is out of range: Q must be 1 to 1000000"},
      {"resonance_free not a boolean",
       "format = 2\n[[element]]\nkind = \"series\"\nform = \"tank\"\nl_uh = 1\nc_pf = 1\n"
       "freq_mhz = 1\nresonance_free = \"yes\"\n",
       "net.toml:8:18: element 1: resonance_free must be true or false"},
      {"resonance_free on a classic element",
       "format = 1\n[[element]]\nkind = \"series\"\nx = 5\nfreq_mhz = 1\nresonance_free = true\n",
       "net.toml:6:1: unknown key resonance_free in [[element]] (known: kind, x, freq_mhz, q, "
       "fixed, "
       "form)"},
      // 1 / (2π √(LC)) = 1 MHz for 1 µH and 1e6 / (4π²) pF.
      {"at its own resonance",
       "format = 2\n[[element]]\nkind = \"series\"\nform = \"tank\"\nl_uh = 1\n"
       "c_pf = 25330.295910584444\nfreq_mhz = 1\n",
       "net.toml:7:12: element 1: freq_mhz = 1.0 is the element's resonance, where it has no "
       "reactance: it must be another frequency"},
      {"other carrier in format 1", "format = 1\n[[other_carrier]]\nfreq_mhz = 1\n",
       "net.toml:2:1: other_carrier needs format = 2 (this file says format = 1)"},
      {"other carrier with r alone", "format = 2\n[[other_carrier]]\nfreq_mhz = 1\nr = 5\n",
       "net.toml:4:5: other carrier 1: r and x come together (neither: the sweep's at its "
       "frequency)"},
      {"other carrier's frequency", "format = 2\n[[other_carrier]]\nfreq_mhz = 0.4\n",
       "net.toml:3:12: other carrier 1: freq_mhz = 0.4 is out of range: frequency must be 0.5 to "
       "500 MHz"},
      {"other carrier's power", "format = 2\n[[other_carrier]]\nfreq_mhz = 1\npower_kw = -1\n",
       "net.toml:4:12: other carrier 1: power_kw = -1.0 is out of range: power must be 0.001 to "
       "1000 kW"},
      {"a fourth other carrier",
       "format = 2\n[[other_carrier]]\nfreq_mhz = 1\n[[other_carrier]]\nfreq_mhz = 2\n"
       "[[other_carrier]]\nfreq_mhz = 3\n[[other_carrier]]\nfreq_mhz = 4\n",
       "net.toml:8:1: a fourth other carrier: a network names at most 3 other carriers"},
      {"no format", "label = \"x\"\n", "net.toml:1:1: format is missing (format = 1)"},
      {"label too long", "format = 1\nlabel = \"" + std::string(73, 'a') + "\"\n",
       "net.toml:2:9: label is 73 characters long: it must be at most 72 characters"},
      {"label with a tab, then a character the PC set lacks",
       "format = 1\nlabel = \"ab\\tc \xe2\x82\xac\"\n",
       "net.toml:2:12: label has a character the screen cannot show"},
      {"label character after an escape", "format = 1\nlabel = \"\\u00b5 \xe2\x82\xac\"\n",
       "net.toml:2:17: label has a character the screen cannot show"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a filled network. With an empty one, a reader that cleared or half
    // filled the network before refusing the text could go unseen.
    Model s = full_network();
    std::string error;
    EXPECT_FALSE(store::parse_network(c.text, "net.toml", s, error));
    // A message that ends in a colon is only a beginning: what follows is the TOML parser's own
    // wording, which these cases leave open. An expected message must not be empty, because back()
    // on an empty string is undefined.
    if (c.message.back() == ':')
      EXPECT_EQ(error.substr(0, c.message.size()), c.message) << error;
    else
      EXPECT_EQ(error, c.message);
    EXPECT_EQ(s, full_network()) << "a refused file changes nothing";
  }
}

TEST(NetworkFile, LabelConvertsBetweenThePcSetAndUtf8) {
  // In the PC set the byte EA is Ω, E6 is µ and F8 is °, each of which becomes two bytes in UTF-8.
  EXPECT_EQ(store::label_to_utf8("50\xea \xe6H 45\xf8"), "50Ω µH 45°");
  std::string cp437;
  // The start value 99 is no index in these short strings, so the first check for 2 cannot pass
  // unless the call has set it.
  std::size_t bad = 99;
  ASSERT_TRUE(store::label_from_utf8("50Ω µH 45°", cp437, bad));
  EXPECT_EQ(cp437, "50\xea \xe6H 45\xf8");
  // A character outside the PC set, and a control code, are named by index.
  EXPECT_FALSE(store::label_from_utf8("ab€", cp437, bad));
  EXPECT_EQ(bad, 2u);
  EXPECT_FALSE(store::label_from_utf8("Ωx\x01", cp437, bad));
  // The index counts characters: Ω is 0, x is 1 and the control code is 2, although Ω takes two
  // bytes and the code is therefore at byte 3.
  EXPECT_EQ(bad, 2u);
  // The literal is split because a hex escape takes in as many hex digits as follow it: in "\xffb"
  // the b would become part of the escape. FF never occurs in UTF-8, so the bad character is at
  // index 1.
  EXPECT_FALSE(
      store::label_from_utf8("a\xff"
                             "b",
                             cp437, bad))
      << "not UTF-8";
  EXPECT_EQ(bad, 1u);
  // Look-alikes are the PC's own characters: the Greek mu is its µ, the
  // ohm sign its Ω, the minus sign '-'; written back as the PC's glyphs.
  ASSERT_TRUE(store::label_from_utf8("\u03bcH 50\u2126 \u22125", cp437, bad));
  EXPECT_EQ(cp437,
            "\xe6H 50\xea"
            " -5");
  // The text that comes back is not the one that went in. Several Unicode characters map to one
  // byte of the PC set, and that byte has a single way back, so a label with look-alikes changes
  // once and is stable from then on.
  EXPECT_EQ(store::label_to_utf8(cp437), "µH 50Ω -5");
}

}  // namespace

namespace {

// This is the part of the message after the position. It begins with a colon so that the test can
// join the file name, "LINE:COLUMN" and this text.
constexpr char kTooDeep[] =
    ": not a network file: keys, tables and arrays nest more than 8 deep (a network file "
    "needs 3)";

// The separator goes before each copy but the first, so repeated("a", 3, ".") gives "a.a.a", a key
// three levels deep.
std::string repeated(const std::string& s, int n, const std::string& between = "") {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? between : "") + s;
  return out;
}

// Nesting beyond what a network file holds is refused before the parser
// runs, which would overflow the stack on it (it recurses as it parses and
// as it frees); brackets and dots inside strings and comments are no
// nesting, and nesting up to the limit gets the parser's own messages.
TEST(NetworkFile, NestingDeeperThanAFileHoldsIsRefusedFirst) {
  struct Case {
    const char* name;
    std::string text;
    // The position is where the ninth level opens. In nine dotted a's the eighth dot starts it,
    // and that dot is in column 16. For brackets it is the bracket itself: the key x is level 1
    // and its first "[" is in column 5, so the eighth "[", level 9, is in column 12.
    std::string refused_at;  // "LINE:COLUMN" of the refusal, or "" when not refused for depth
  };
  // An array of tables counts one level more than its name, for the array and the table in it. So
  // [[element]] is 2 deep, and seven dotted b's under it reach 9 and are refused at the sixth dot,
  // column 12. Under [x], which is 1 deep, the same seven reach 8 and pass. A header replaces the
  // depth of the one before it.
  const Case cases[] = {
      {"a quarter of a million dotted keys", "format = 1\n" + repeated("a", 250000, ".") + " = 1\n",
       "2:16"},
      {"dotted keys 8 deep", "format = 1\n" + repeated("a", 8, ".") + " = 1\n", ""},
      {"dotted keys 9 deep, with blanks", "format = 1\n" + repeated("a", 9, " . ") + " = 1\n",
       "2:31"},
      {"a table header 9 deep", "format = 1\n[" + repeated("a", 9, ".") + "]\n", "2:17"},
      {"an array of tables header 8 deep", "format = 1\n[[" + repeated("a", 8, ".") + "]]\n",
       "2:16"},
      {"a header sets the depth of its keys",
       "format = 1\n[[element]]\n" + repeated("b", 7, ".") + " = 1\n", "3:12"},
      {"a new header sets it again",
       "format = 1\n[a.b.c.d.e.f]\n[x]\n" + repeated("b", 7, ".") + " = 1\n", ""},
      {"arrays 100000 deep",
       "format = 1\nx = " + std::string(100000, '[') + std::string(100000, ']'), "2:12"},
      {"arrays over several lines", "format = 1\nx = [\n[\n[[[[[[[1]]]]]]]]]\n", "4:6"},
      {"inline tables",
       "format = 1\nx = " + repeated("{a = ", 20000) + "1" + std::string(20000, '}'), "2:40"},
      {"arrays of inline tables",
       "format = 1\nx = " + repeated("[{a = ", 5) + "1" + repeated("}]", 5) + "\n", "2:24"},
      {"the inline form of a network", "format = 1\nelement = [{kind = \"series\", x = 1.0}]\n",
       ""},
      {"brackets and dots in strings and comments",
       "format = 1 # [[[[[[[[[[ a.a.a.a.a.a.a.a.a.a\nlabel = \"[[[[[[[[[[{{{{{{{{{{\\\"[[[[\"\n"
       "\"a.a.a.a.a.a.a.a.a.a\" = '[[[[[[[[[[['\nx = \"\"\"\n[[[[[[[[[[\n\"\"\"\n"
       "y = '''\n{{{{{{{{{{\n'''\n",
       ""},
      {"a multi-line string ending in quotes of its own",
       "format = 1\nx = [\"\"\"a\"\"\"\", " + std::string(10, '[') + "\n", "2:22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model s = full_network();
    std::string error;
    // The result is checked only for the cases refused for depth. The others may still be refused
    // for another reason, such as an unknown key, so for them it matters only that the message is
    // not about nesting.
    const bool read = store::parse_network(c.text, "net.toml", s, error);
    if (c.refused_at.empty()) {
      EXPECT_EQ(error.find("nest more than"), std::string::npos) << error;
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(error, "net.toml:" + c.refused_at + kTooDeep);
      EXPECT_EQ(s, full_network()) << "a refused file changes nothing";
    }
  }
  Model s;
  std::string error;
  // The inline network in the table lacks freq_mhz, so it shows only that its depth is accepted.
  // This one is complete and must be read, which shows that the inline form works as well as
  // [[element]].
  ASSERT_TRUE(
      store::parse_network("format = 1\nelement = [{kind = \"series\", x = 1.0, "
                           "freq_mhz = 2.0}]\n",
                           "net.toml", s, error))
      << error;
  EXPECT_EQ(s.elem_count, 1);
}

// No byte of a message that quotes the file (a key, the parser's view of
// it) or its name can act on a terminal, and a key is quoted at most 60
// characters long.
TEST(NetworkFile, MessagesShowControlCharactersEscapedAndLongKeysCut) {
  const std::string long_key = std::string(200, 'k') + "\\u001b";
  // The top-level keys after power_kw, as every "unknown key" message lists them.
  const std::string kTopKeys =
      "band_offsets_khz, line_degrees, line_z0, carrier_limit_vswr, band_limits_vswr, "
      "q_inductor, q_capacitor, modulation_peak_pct, margin_voltage_pct, margin_current_pct, "
      "fit_min_efficiency_pct, measurement, load, element, other_carrier)";
  struct Case {
    const char* name;
    // The file name varies here because it opens each message and so needs the same escaping as
    // the text quoted from the file.
    std::string file_name, text, message;
  };
  const Case cases[] = {
      {"a clipboard write in a key", "net.toml", "format = 1\n\"\\u001b]52;c;aGk=\\u0007\" = 1\n",
       "net.toml:2:1: unknown key \"\\u001B]52;c;aGk=\\u0007\" (known: format, label, z0, "
       "follow_frequency, power_kw, " +
           kTopKeys},
      {"a C1 character in a key", "net.toml",
       "format = 1\n[[load]]\n\"\xc2\x9b"
       "2J\" = 1\n",
       "net.toml:3:1: unknown key \"\\u009B2J\" in [[load]] (known: point, freq_mhz, r, x)"},
      {"a key too long", "net.toml", "format = 1\n" + std::string(1000, 'k') + " = 1\n",
       "net.toml:2:1: unknown key \"" + std::string(60, 'k') +
           "\" (cut: 60 of 1000 characters) (known: format, label, z0, follow_frequency, "
           "power_kw, " +
           kTopKeys},
      {"escape codes and a raw C1 byte in the name", "a\x1b[2J\x9b.toml", "label = 1\n",
       "a\\u001B[2J\\x9B.toml:1:1: format is missing (format = 1)"},
      {"the parser quoting a long key with an escape code", "net.toml",
       "format = 1\n\"" + long_key + "\" = 1\n\"" + long_key + "\" = 2\n", "net.toml:3:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model s;
    std::string error;
    EXPECT_FALSE(store::parse_network(c.text, c.file_name, s, error));
    if (c.message.back() == ':')
      EXPECT_EQ(error.substr(0, c.message.size()), c.message) << error;
    else
      EXPECT_EQ(error, c.message);
    for (char ch : error) {
      // Where char is signed, a byte above 7F is negative and would count as below 0x20, so
      // ordinary UTF-8 in a message would fail. The cast gives its value from 0 to 255.
      auto u = static_cast<unsigned char>(ch);
      EXPECT_FALSE(u < 0x20 || u == 0x7F) << "a control character in: " << error;
    }
    EXPECT_EQ(text::escaped(error), error) << "a C1 code or a stray byte in: " << error;
    // Up to 60 k's in a row are allowed, so 61 prove that a key was quoted beyond the limit. The
    // check also covers the parser's own message on the repeated long key, whose wording the case
    // above does not fix.
    EXPECT_EQ(error.find(std::string(61, 'k')), std::string::npos) << "not cut: " << error;
  }
}

}  // namespace
