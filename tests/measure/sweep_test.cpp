// Sweep readers: every form of file giving the same impedances, the quirks
// of files found in the field, samples left out, refusals with their
// positions, and the impedance between samples.
#include "measure/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "measure/sweep_text.h"
#include "support/sweep_read.h"
#include "text/escape.h"

namespace {

using measure::Impedance;
using measure::Sample;
using measure::Sweep;
using measure::SweepFormat;
using cd = std::complex<double>;

// The load the files below describe, in ohms at each frequency in MHz.
struct Point {
  double f_mhz;
  cd z;
};
// The frequencies rise, because the reader refuses a sweep that does not. The loads are inductive,
// capacitive and purely resistive (7.5 ohms), and all have R above 0, so none is left out. None
// equals a reference resistance used below, so S is nowhere 0 and its dB value stays finite; a new
// point has to keep to this.
const std::vector<Point> kPoints = {{0.5, {50, 10}},   {1.0, {25, -40}}, {1.5, {120, 80}},
                                    {2.25, {0.5, 30}}, {3.0, {7.5, 0}},  {4.0, {300, -500}}};

// Seventeen significant digits bring a double back exactly, so a difference found by the tests
// comes from the reader's conversion and not from the text. The longest result, such as
// -1.2345678901234567e-308, takes 24 characters, well within the buffer.
std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// How a file writes its data, and the independent conversion from an
// impedance to what it writes, by the formats' definitions: S = (Z - R) /
// (Z + R) against the reference R; version 1 writes z = Z / R and y = Y·R,
// version 2 Z in ohms and Y = 1/Z in siemens.
struct Form {
  const char* name;
  // The first form leaves this empty, which makes touchstone1 write no option line at all; the
  // reader then has to supply the unit, parameter, pair and reference itself.
  const char* option_line;  // written as it is; may be empty
  double per_mhz;           // the file's frequency unit in a megahertz
  char parameter;           // 'S', 'Y', 'Z'
  const char* pair;         // "RI", "MA", "DB"
  // Has to agree with the R in option_line, or with the default of 50 where the line gives none:
  // the data are computed from this field, while the reader sees the line.
  double r;                 // reference resistance
};

// Takes Z = 7.5 ohms as an example. As S against 50 it is -42.5 / 57.5 = -0.739, which in MA is
// 0.739 at 180 degrees. As Z against 25 it is 0.3 in version 1 and 7.5 in version 2. As Y against
// 100 it is 13.33 in version 1 and 0.1333 in version 2.
std::string pair_text(const Form& form, bool version1, cd z) {
  cd v = form.parameter == 'S'   ? (z - form.r) / (z + form.r)
         : form.parameter == 'Z' ? (version1 ? z / form.r : z)
                                 : (version1 ? form.r / z : 1.0 / z);
  const std::string p = form.pair;
  // std::arg gives radians from -pi to pi, so the angles written run from -180 to 180 degrees. RI
  // has no use for it; MA and DB share it.
  const double degrees = std::arg(v) * 180 / std::numbers::pi;
  if (p == "RI") return num(v.real()) + " " + num(v.imag());
  if (p == "MA") return num(std::abs(v)) + " " + num(degrees);
  // What is neither RI nor MA is written as dB, with the factor 20 of an amplitude ratio for S, Z
  // and Y alike: a magnitude of 0.1 becomes -20.
  return num(20 * std::log10(std::abs(v))) + " " + num(degrees);
}

// Writes kPoints as a version 1 file. The frequency is scaled into the form's unit, so 0.5 MHz is
// written as 500000 for Hz and 0.0005 for GHz, and Z and Y are normalised to form.r.
std::string touchstone1(const Form& form) {
  std::string text = "! written by the test\n";
  if (*form.option_line) text += std::string(form.option_line) + "\n";
  for (const Point& p : kPoints)
    text += num(p.f_mhz * form.per_mhz) + " " + pair_text(form, true, p.z) + "\n";
  return text;
}

// Writes kPoints as a version 2.0 file. The order matters: [Version] has to come before the option
// line, and the counts before [Network Data], or the reader refuses the text. With
// reference_keyword set, form.r has to be the keyword's value, since S is computed from it; Z and
// Y are written in ohms and siemens and do not depend on it.
std::string touchstone2(const Form& form, bool reference_keyword) {
  std::string text = "[Version] 2.0\n" + std::string(form.option_line) + "\n";
  text += "[Number of Ports] 1\n[Number of Frequencies] " + std::to_string(kPoints.size()) + "\n";
  if (reference_keyword) text += "[Reference] " + num(form.r) + "\n";
  text += "[Network Data]\n";
  for (const Point& p : kPoints)
    text += num(p.f_mhz * form.per_mhz) + " " + pair_text(form, false, p.z) + "\n";
  return text + "[End]\n";
}

// For sweeps that should be read without a word: besides the samples it requires that there are no
// notices. A text that earns a notice goes to expect_read_as instead. The ASSERT on the size
// leaves this function before the loop could index past a short result, but the calling test goes
// on.
void expect_points(const Sweep& sweep, double rel = 1e-9) {
  ASSERT_EQ(sweep.samples.size(), kPoints.size());
  for (std::size_t i = 0; i < kPoints.size(); ++i) {
    SCOPED_TRACE("sample " + std::to_string(i));
    const Sample& s = sweep.samples[i];
    // The tolerance follows |Z|, with a floor of 1 ohm. For 300 - j500, |Z| is 583, so R and X may
    // each be off by 5.8e-7 ohms; for 0.5 + j30 by 3e-8. R and X share one scale because the
    // conversion from S mixes them, and a small R beside a large X carries the error of the
    // larger.
    const double scale = std::max(1.0, std::abs(kPoints[i].z));
    EXPECT_NEAR(s.freq_mhz, kPoints[i].f_mhz, 1e-12);
    EXPECT_NEAR(s.r, kPoints[i].z.real(), rel * scale);
    EXPECT_NEAR(s.x, kPoints[i].z.imag(), rel * scale);
  }
  // front() is evaluated only when the expectation fails, that is, when there is a notice to show,
  // so it is not called on an empty list.
  EXPECT_TRUE(sweep.notices.empty()) << sweep.notices.front();
}

// The unit is written out in option_line and repeated as a factor in per_mhz, so the two have to
// be changed together. The first two forms give no unit and use 1e-3, because the format's default
// is GHz.
const std::vector<Form> kForms = {
    {"defaults: no option line (GHz, S, MA, R 50)", "", 1e-3, 'S', "MA", 50},
    {"bare option line", "#", 1e-3, 'S', "MA", 50},
    {"hand-held analyzer", "# HZ S RI R 50", 1e6, 'S', "RI", 50},
    {"words in another order", "# RI R 75 kHz S", 1e3, 'S', "RI", 75},
    {"lower case, no space after #", "#mhz z ma r 75", 1, 'Z', "MA", 75},
    {"non-integer R", "# MHz S DB R 50.5", 1, 'S', "DB", 50.5},
    {"Y normalised", "# MHz Y RI R 100", 1, 'Y', "RI", 100},
    {"Y in MA, R left to its default", "# kHz Y MA", 1e3, 'Y', "MA", 50},
    {"Z in DB", "# GHz Z DB R 25", 1e-3, 'Z', "DB", 25},
    {"tabs between the words", "#\tMHz\tZ\tRI\tR\t1", 1, 'Z', "RI", 1},
    {"a comment after the options", "# MHz S MA R 50 ! port 1", 1, 'S', "MA", 50},
};

// All the forms describe the same six loads, so a single set of expected impedances serves them
// all, and a failure under one name alone points to that form's unit, parameter, pair or
// reference.
TEST(SweepForms, EveryTouchstone1OptionLineGivesTheSameImpedances) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Sweep sweep;
    std::string error;
    ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(touchstone1(form), "load.s1p")))
        << error;
    EXPECT_EQ(sweep.format, SweepFormat::touchstone1);
    expect_points(sweep);
  }
}

TEST(SweepForms, Touchstone2GivesTheSameImpedancesWithZAndYUnnormalised) {
  for (const Form& form : kForms) {
    // touchstone2 writes the option line as it stands, and an empty one would leave a blank line
    // there. The defaults are covered by the form with a bare "#".
    if (!*form.option_line) continue;
    for (bool keyword : {false, true}) {
      SCOPED_TRACE(std::string(form.name) + (keyword ? ", [Reference]" : ", R of the option line"));
      // [Reference] overrides the option line's R: the data are then
      // referred to 60 ohms, whatever R the option line gives.
      Form f = form;
      // 60 differs from the R of all the forms, so a reader that kept the option line's value
      // gives itself away. Z = 7.5 against 60 is S = -0.778; read against 50 that would come out
      // as 6.25 ohms. For the Z and Y forms the keyword must change nothing.
      if (keyword) f.r = 60;
      const std::string text = touchstone2(f, keyword);
      Sweep sweep;
      std::string error;
      ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(text, "load.ts")))
          << error << "\n"
          << text;
      EXPECT_EQ(sweep.format, SweepFormat::touchstone2);
      expect_points(sweep);
    }
  }
}

// The header names the columns and the reader has to find frequency, R and X by those names,
// whatever their order, unit, quoting or separator. The lines end in CR LF here, so the last field
// of a row must not keep the CR.
TEST(SweepForms, AnalyzerCsvGivesTheSameImpedances) {
  struct Case {
    const char* name;
    const char* header;
    // A plain function pointer, so the lambdas in the table cannot capture anything; what a row
    // needs has to come through its parameters.
    std::string (*row)(const Point&);
  };
  const Case cases[] = {
      {"Hz, R and X", "Frequency (Hz),R,X,SWR",
       [](const Point& p) {
         return num(p.f_mhz * 1e6) + "," + num(p.z.real()) + "," + num(p.z.imag()) + ",1.5";
       }},
      {"quoted names, Rs and Xs in another order, kHz",
       "\"Xs (ohm)\",\"|Z|\",\"freq [kHz]\",\"rs\"",
       [](const Point& p) {
         // The |Z| column holds 0 in all rows, so a reader that took it for the resistance or the
         // reactance would miss the expected values at once. X stands first and R last, the
         // reverse of the usual order.
         return num(p.z.imag()) + ",0," + num(p.f_mhz * 1e3) + "," + num(p.z.real());
       }},
      {"semicolons and decimal commas, MHz", "Freq_MHz;Resistance;Reactance",
       [](const Point& p) {
         // The fields are joined with semicolons first and the points changed to commas
         // afterwards. With commas as separators the same change would make fields and decimals
         // indistinguishable.
         std::string row = num(p.f_mhz) + ";" + num(p.z.real()) + ";" + num(p.z.imag());
         for (char& c : row)
           if (c == '.') c = ',';
         return row;
       }},
      {"tabs and spaces", "MHz\t R \t X ",
       [](const Point& p) {
         // The separators are a mixture of spaces and tabs, and the header has a space after the
         // last name, so blanks beside a tab must not count as fields or as part of a number.
         return num(p.f_mhz) + " \t" + num(p.z.real()) + "\t " + num(p.z.imag());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = std::string(c.header) + "\r\n";
    for (const Point& p : kPoints) text += c.row(p) + "\r\n";
    Sweep sweep;
    std::string error;
    // The text is passed under a Touchstone name on purpose, to show that the name does not decide
    // the format.
    ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(text, "sweep.s1p")))
        << error << "\n"
        << text;
    EXPECT_EQ(sweep.format, SweepFormat::analyzer_csv) << "told by content, not by the name";
    expect_points(sweep);
  }
}

// Samples equal to kPoints, and the reading notices exactly `said`.
// Two reads that said the same of what they left out and how they read.
void expect_same_notices(const Sweep& got, const Sweep& want) {
  // The samples are not compared here, because the callers need different comparisons: the test of
  // pieces wants them equal, while the test of rows compares sweeps of which one has a further
  // sample in front.
  EXPECT_EQ(got.notices, want.notices);
  EXPECT_EQ(got.reading_notices, want.reading_notices);
  EXPECT_EQ(got.left_out, want.left_out);
  EXPECT_EQ(got.first_left_out, want.first_left_out);
}

// Requires the same list in reading_notices and in notices. The first holds what was said about
// how the text was read; the second holds that and a line for samples left out. They are equal
// only if nothing was left out, so this also fails when a sample is dropped.
void expect_read_as(const Sweep& sweep, const std::vector<std::string>& said) {
  ASSERT_EQ(sweep.samples.size(), kPoints.size());
  for (std::size_t i = 0; i < kPoints.size(); ++i) {
    SCOPED_TRACE("sample " + std::to_string(i));
    const Sample& s = sweep.samples[i];
    const double scale = std::max(1.0, std::abs(kPoints[i].z));
    EXPECT_NEAR(s.freq_mhz, kPoints[i].f_mhz, 1e-12);
    EXPECT_NEAR(s.r, kPoints[i].z.real(), 1e-9 * scale);
    EXPECT_NEAR(s.x, kPoints[i].z.imag(), 1e-9 * scale);
  }
  EXPECT_EQ(sweep.reading_notices, said);
  EXPECT_EQ(sweep.notices, said) << "nothing left out";
}

// Analyzers' exports beyond the classic CSV, each built from kPoints by its
// own definition: S = (Z - Z0) / (Z + Z0), its dB 20 log10 |S|.
TEST(SweepForms, AnalyzerExportsGiveTheSameImpedances) {
  struct Case {
    const char* name;
    // Some headers are a note, a note and a header, or empty, so the line of the first row differs
    // between the cases; the positions in `said` depend on it.
    std::string header;  // with its line end
    // The second parameter is the row's index. One case uses it to give each row a reference of
    // its own; the others ignore it.
    std::string (*row)(const Point&, std::size_t);
    // What the reader should say when it had to assume something: columns without a header, a
    // frequency without a unit, or S11 without a reference. An empty list means that the text
    // settled all three.
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"a '#' header of semicolons over rows of commas, CRLF",
       "#Frequency(MHz);R;X\r\n",
       [](const Point& p, std::size_t) {
         // The header is split at semicolons and the rows at commas, so the separator of the
         // header cannot be carried over to the rows.
         return num(p.f_mhz) + "," + num(p.z.real()) + "," + num(p.z.imag()) + "\r\n";
       },
       {}},
      {"a '#' header over rows of semicolons and decimal commas",
       "# Freq(kHz);R;X\n",
       [](const Point& p, std::size_t) {
         std::string row = num(p.f_mhz * 1e3) + ";" + num(p.z.real()) + ";" + num(p.z.imag());
         for (char& c : row)
           if (c == '.') c = ',';
         return row + "\n";
       },
       {}},
      {"no header: three numbers a row, commas",
       "! exported\n",
       [](const Point& p, std::size_t) {
         return num(p.f_mhz) + ", " + num(p.z.real()) + "," + num(p.z.imag()) + "\n";
       },
       {"a.csv:2:1: no header row: each row is read as MHz, R and X ohms"}},
      {"no header: rows that end in a comma",
       "",
       [](const Point& p, std::size_t) {
         // The comma at the end makes an empty fourth field. It has to be dropped, since without a
         // header a row must have exactly three numbers.
         return num(p.f_mhz) + "," + num(p.z.real()) + "," + num(p.z.imag()) + ",\r\n";
       },
       {"a.csv:1:1: no header row: each row is read as MHz, R and X ohms"}},
      {"no header: semicolons and decimal commas",
       "",
       [](const Point& p, std::size_t) {
         // The rows have decimal commas and no header, so the semicolon has to be recognised as
         // the separator from the row itself; splitting at commas would give other numbers.
         std::string row = num(p.f_mhz) + ";" + num(p.z.real()) + ";" + num(p.z.imag());
         for (char& c : row)
           if (c == '.') c = ',';
         return row + "\n";
       },
       {"a.csv:1:1: no header row: each row is read as MHz, R and X ohms"}},
      {"Frequency with no unit: Hz",
       "Frequency,R,X\n",
       [](const Point& p, std::size_t) {
         // The values run from 500000 to 4000000, which makes sense as Hz. The same header over
         // values such as 1.8 and 30 is refused in the tests further down, because no load point
         // lies that low.
         return num(p.f_mhz * 1e6) + "," + num(p.z.real()) + "," + num(p.z.imag()) + "\n";
       },
       {"a.csv:1:1: the frequency column \"Frequency\" names no unit: it is read as Hz"}},
      {"S11 real and imaginary, against 50 ohms by default",
       "Freq(Hz),S11_Real,S11_Imaginary\n",
       [](const Point& p, std::size_t) {
         // No column or note gives a reference, so 50 ohms is assumed and a notice says so. The S
         // values have to be computed against 50 here for the impedances to come out right.
         const cd s = (p.z - 50.0) / (p.z + 50.0);
         return num(p.f_mhz * 1e6) + "," + num(s.real()) + "," + num(s.imag()) + "\n";
       },
       {"a.csv:1:1: S11 is read against 50 ohms: no column or line names its reference"}},
      {"S11 in dB and degrees, the reference named in a note",
       "! Z0 = 75 ohm\nFrequency (MHz),S11 (dB),S11 Phase (deg)\n",
       [](const Point& p, std::size_t) {
         // The 75 comes from the note "Z0 = 75 ohm" above the header. Because the file names its
         // reference, no notice is expected, unlike in the case before.
         const cd s = (p.z - 75.0) / (p.z + 75.0);
         return num(p.f_mhz) + "," + num(20 * std::log10(std::abs(s))) + "," +
                num(std::arg(s) * 180 / std::numbers::pi) + "\n";
       },
       {}},
      {"S11 magnitude and radians, a reference column of its own",
       "freq[kHz],Gamma_Mag,Zref,Gamma_Phase(rad)\n",
       [](const Point& p, std::size_t i) {
         // The references run 25, 35, 45, 55, 65, 75 over the six points. A reader that used the
         // first row's value for the whole sweep would get the first sample right and the others
         // wrong.
         const double z0 = 25 + 10.0 * static_cast<double>(i);
         const cd s = (p.z - z0) / (p.z + z0);
         // The reference stands between magnitude and phase, so the pair cannot be taken from
         // neighbouring columns. The phase is written in radians, as its header says, and is not
         // multiplied by 180/pi.
         return num(p.f_mhz * 1e3) + "," + num(std::abs(s)) + "," + num(z0) + "," +
                num(std::arg(s)) + "\n";
       },
       {}},
      {"..._Resistance and ..._Reactance",
       "Freq(MHz),Zs_Resistance,Zs_Reactance,Parallel_Resistance\n",
       [](const Point& p, std::size_t) {
         // The last column also has "Resistance" in its name but describes the parallel form. Its
         // 1e6 must neither be read as R nor be refused as a second resistance column.
         return num(p.f_mhz) + "," + num(p.z.real()) + "," + num(p.z.imag()) + ",1e6\n";
       },
       {}},
      {"S11 against an R0 column: a reference, not a resistance",
       "Freq(MHz),S11_Real,S11_Imag,R0 (ohm)\n",
       [](const Point& p, std::size_t) {
         // R0 begins with R and has ohms as its unit, yet it holds the reference. Taken for the
         // resistance it would give 75 ohms at all points.
         const cd s = (p.z - 75.0) / (p.z + 75.0);
         return num(p.f_mhz) + "," + num(s.real()) + "," + num(s.imag()) + ",75\n";
       },
       {}},
      {"parallel R and X first, whatever letter they begin with, and the series in words",
       "Freq(MHz),R_parallel,X parallel,Zs_Resistance,Zs_Reactance\n",
       [](const Point& p, std::size_t) {
         // For 50 + j10 the admittance is (50 - j10) / 2600, which gives 52 ohms in parallel with
         // 260 ohms. Where the load is 7.5 ohms with no reactance, the parallel X is infinite and
         // is printed as such, so a column that is passed over need not hold readable numbers.
         const cd y = 1.0 / p.z;  // the same load as parallel R and X
         return num(p.f_mhz) + "," + num(1 / y.real()) + "," + num(-1 / y.imag()) + "," +
                num(p.z.real()) + "," + num(p.z.imag()) + "\n";
       },
       {}},
      {"tabs and decimal commas, as a spreadsheet writes them in many languages",
       "Freq (MHz)\tRs\tXs\n",
       [](const Point& p, std::size_t) {
         // Between tabs a comma can be the decimal mark. The header has no comma, and the rows
         // have two tabs each, which is what has to decide the separator.
         std::string row = num(p.f_mhz) + "\t" + num(p.z.real()) + "\t" + num(p.z.imag());
         for (char& c : row)
           if (c == '.') c = ',';
         return row + "\n";
       },
       {}},
      {"|S11| and its phase, the reference in a column",
       "Frequency (kHz),|S11|,Phase (deg),Z0\n",
       [](const Point& p, std::size_t) {
         // The vertical bars and the bare "Phase (deg)" have to be understood as a pair: the phase
         // belongs to S11 because a magnitude of S11 stands beside it. Alone with |Z| the same
         // phase column is refused.
         const cd s = (p.z - 75.0) / (p.z + 75.0);
         return num(p.f_mhz * 1e3) + "," + num(std::abs(s)) + "," +
                num(std::arg(s) * 180 / std::numbers::pi) + ",75\n";
       },
       {}},
      {"spaces between quoted names",
       "\"Freq(MHz)\" \"Rs\" \"Xs\"\n",
       [](const Point& p, std::size_t) {
         // Runs of three spaces and a tab separate the fields, so a run counts as one separator
         // here. The quotes are what lets a header separated by spaces be told from plain words.
         return num(p.f_mhz) + "   " + num(p.z.real()) + "\t" + num(p.z.imag()) + "\n";
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.header;
    for (std::size_t i = 0; i < kPoints.size(); ++i) text += c.row(kPoints[i], i);
    Sweep sweep;
    std::string error;
    // The name has to be a.csv, as the positions in `said` begin with it.
    ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(text, "a.csv"))) << error << "\n"
                                                                                   << text;
    EXPECT_EQ(sweep.format, SweepFormat::analyzer_csv);
    expect_read_as(sweep, c.said);
  }
}

// A two-port file: S11 is the load with port 2 terminated in the
// reference; the rest of each line, and the noise data after it, are
// passed over and said so.
TEST(SweepForms, ATwoPortGivesItsS11) {
  std::string text = "! two-port\n# MHz S MA R 75\n";
  for (const Point& p : kPoints) {
    const cd s = (p.z - 75.0) / (p.z + 75.0);
    text += num(p.f_mhz) + " " + num(std::abs(s)) + " " +
            num(std::arg(s) * 180 / std::numbers::pi) + " 0.9 -10 0.01 80 0.5 -45\n";
  }
  text += "! noise parameters\n0.5 1.2 0.3 40 0.2\n1.0 1.3 0.3 45 0.2\n";
  Sweep sweep;
  std::string error;
  ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(text, "amp.s2p"))) << error;
  EXPECT_EQ(sweep.format, SweepFormat::touchstone1);
  expect_read_as(sweep,
                 {"amp.s2p:3:1: two-port data: S11 is read as the load, with port 2 terminated "
                  "in 75 ohms; port 2 is ignored",
                  "amp.s2p:10:1: two-port noise data from here on is ignored"});
}

// A version 2.0 two-port, its matrix in full or as a triangle, wrapped
// across lines: S11 against port 1's reference with port 2 terminated in
// its own, the rest passed over, the noise data after it too.
TEST(SweepForms, ATouchstone2TwoPortGivesItsS11) {
  struct Case {
    const char* name;
    const char* matrix;  // the keyword lines before [Network Data]
    // In addition to S11 the full matrix has three pairs, S21, S12 and S22. The lower triangle
    // leaves out one of the two transfer terms, so two remain. A wrong number here would shift all
    // later samples, as version 2.0 data run on across line ends.
    int pairs;           // after S11
  };
  const Case cases[] = {
      {"full, 12_21", "[Two-Port Data Order] 12_21\n", 3},
      {"lower triangle, 21_12", "[Two-Port Data Order] 21_12\n[Matrix Format] Lower\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "[Reference] 75 60" gives one resistance per port. The data below are computed against 75,
    // and the notice has to name 60 as the resistance that terminates port 2, so mixing up the two
    // shows in either the samples or the text.
    std::string text = "[Version] 2.0\n# MHz S MA\n[Number of Ports] 2\n" + std::string(c.matrix) +
                       "[Number of Frequencies] " + std::to_string(kPoints.size()) +
                       "\n[Number of Noise Frequencies] 1\n[Reference] 75 60\n[Network Data]\n";
    for (const Point& p : kPoints) {
      const cd s = (p.z - 75.0) / (p.z + 75.0);
      text += num(p.f_mhz) + " " + num(std::abs(s)) + " " +
              num(std::arg(s) * 180 / std::numbers::pi) + "\n";
      // The remaining pairs go on a line of their own, so each sample covers two lines and the
      // reader has to collect numbers until the matrix is complete.
      for (int i = 0; i < c.pairs; ++i) text += " 0.5 -45";
      text += "\n";
    }
    text += "[Noise Data]\n1 1.2 0.3 40 0.2\n[End]\n";
    Sweep sweep;
    std::string error;
    ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(text, "amp.s2p"))) << error;
    EXPECT_EQ(sweep.format, SweepFormat::touchstone2);
    // The line of [Network Data]: three lines precede the matrix keywords, and after them come the
    // two counts, the references and [Network Data] itself. One keyword line gives 8, two give 9.
    // The notice stands at that keyword and not at the first sample.
    const std::string data_line =
        std::to_string(std::count(c.matrix, c.matrix + std::strlen(c.matrix), '\n') + 7);
    // [Noise Data] follows the samples, which take two lines each: 8 + 1 + 2 * 6 = 21 for the full
    // matrix and 22 for the triangle.
    const std::string noise_line =
        std::to_string(std::stoi(data_line) + 1 + 2 * static_cast<int>(kPoints.size()));
    expect_read_as(sweep,
                   {"amp.s2p:" + data_line +
                        ":1: two-port data: S11 is read as the load, with port 2 "
                        "terminated in 60 ohms; port 2 is ignored",
                    "amp.s2p:" + noise_line + ":1: two-port noise data from here on is ignored"});
  }
}

// A line beginning with '#' is a header only when it names the columns;
// otherwise it is an option line (or a note, before a header).
TEST(SweepForms, AHashLineIsAHeaderOnlyWhenItNamesTheColumns) {
  struct Case {
    const char* name;
    std::string text;
    SweepFormat format;
  };
  // The cases lie close to the border between the two formats: an option line whose comment
  // contains "angle", one separated by tabs like a table, a note with a comma in it, and a header
  // with nothing but spaces between its names.
  const std::vector<Case> cases = {
      {"option words", "# MHz Z RI R 1\n1 50 10\n", SweepFormat::touchstone1},
      {"option words and a comment naming a phase", "# MHz S DB R 50 ! angle\n1 -20 0\n",
       SweepFormat::touchstone1},
      {"tabs between option words", "#\tMHz\tZ\tRI\tR\t1\n1 50 10\n", SweepFormat::touchstone1},
      {"a note before the header", "# vector analyzer, port 1\nFreq(MHz),R,X\n1,50,10\n",
       SweepFormat::analyzer_csv},
      {"spaces between names", "# Freq(MHz) R X\n1 50 10\n", SweepFormat::analyzer_csv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sweep sweep;
    std::string error;
    ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(c.text, "h"))) << error;
    EXPECT_EQ(sweep.format, c.format);
    // Stops the test before samples[0] is read from an empty sweep.
    ASSERT_FALSE(sweep.samples.empty());
    // All the texts put their first sample at 1 MHz. In the option lines and the header the unit
    // is MHz, so a unit that was missed and fell back to GHz would give 1000.
    EXPECT_EQ(sweep.samples[0].freq_mhz, 1);
  }
}

// Files as they come from the field. `# MHz Z RI R 1` makes the pairs
// ohms, so each expected sample reads off the text.
TEST(SweepQuirks, FilesFromTheField) {
  // Kept as a string of its own so that it can be joined into the middle of a text, where later
  // lines or fields begin with the mark.
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string text;
    std::vector<Sample> samples;
  };
  // Where a byte order mark is followed by "Freq", the literal is split in two: a hex escape takes
  // in all hex digits that follow, and F is one. The expected values can be worked out by hand: S
  // = 0.2 is 1.2 / 0.8 = 1.5 times the reference, so with [Reference] 25 it is 37.5 ohms, while
  // the option line's 75 would give 112.5.
  const std::vector<Case> cases = {
      {"hand-held analyzer: Hz, S, RI; S 0 is R, S 0.2 is 1.5 R",
       "!Hand-held analyzer export\n# HZ S RI R 50\n500000 0 0\n1000000 0.2 0\n",
       {{0.5, 50, 0}, {1, 75, 0}}},
      {"CRLF line ends", "# MHz Z RI R 1\r\n1 50 10\r\n2 60 -5\r\n", {{1, 50, 10}, {2, 60, -5}}},
      {"lone CR line ends", "# MHz Z RI R 1\r1 50 10\r2 60 -5\r", {{1, 50, 10}, {2, 60, -5}}},
      {"UTF-8 byte order mark", "\xEF\xBB\xBF# MHz Z RI R 1\n1 50 10\n", {{1, 50, 10}}},
      {"byte order mark before CSV",
       "\xEF\xBB\xBF"
       "Freq(MHz),R,X\n1,50,10\n",
       {{1, 50, 10}}},
      {"blank lines, tabs, comments between samples and after numbers",
       "\n\t\n# MHz Z RI R 1\n\n1\t50\t10 ! first\n! between\n  \n2 60  -5!second\n\n",
       {{1, 50, 10}, {2, 60, -5}}},
      {"signs and exponents",
       "# MHz Z RI R 1\n+1.0E+00 +5.0e1 -1E1\n2. .5e2 +0\n",
       {{1, 50, -10}, {2, 50, 0}}},
      {"no last line end", "# MHz Z RI R 1\n1 50 10", {{1, 50, 10}}},
      {"byte order marks where later lines begin, as texts joined bring them",
       "# MHz Z RI R 1\n1 50 10\n" + bom + "! the second part\n" + bom + "2 60 -5\n",
       {{1, 50, 10}, {2, 60, -5}}},
      {"a byte order mark before a CSV header after a note, and before a field",
       "! note\n" + bom + "Freq(MHz),R,X\n1," + bom + "50,10\n",
       {{1, 50, 10}}},
      {"a later option line is ignored",
       "# MHz Z RI R 1\n1 50 10\n# GHz S MA R 50\n2 60 -5\n",
       {{1, 50, 10}, {2, 60, -5}}},
      {"an underflowing number is zero", "# MHz Z RI R 1\n1 50 1e-400\n", {{1, 50, 0}}},
      {"a frequency of 0", "# MHz Z RI R 1\n0 50 0\n1 50 10\n", {{0, 50, 0}, {1, 50, 10}}},
      {"version 2.0: keywords in any case, data wrapped, comments, information block",
       "! header comment\n[version] 2.0\n# MHz Z RI\n[Number  of  Ports] 1\n"
       "[NUMBER OF FREQUENCIES] 3\n[Begin Information]\nanything at all 1 2\n"
       "[End Information]\n[Matrix Format] Full\n[Network Data]\n1 50\n10 ! wrapped\n2\n60\n-5 3 "
       "70 0\n[End]\nignored after the end\n",
       {{1, 50, 10}, {2, 60, -5}, {3, 70, 0}}},
      {"version 2.0: [Reference] on the next line",
       "[Version] 2.0\n# Hz S RI R 75\n"
       "[Number of Ports] 1\n[Reference]\n25\n[Number of Frequencies] 1\n[Network Data]\n"
       "1000000 0.2 0\n[End]\n",
       {{1, 37.5, 0}}},
      {"version 2.0 without [End]",
       "[Version] 2.0\n# MHz Z RI\n[Number of Ports] 1\n"
       "[Number of Frequencies] 1\n[Network Data]\n1 50 10\n",
       {{1, 50, 10}}},
      {"CSV: an analyzer's notes before the header and between rows",
       "# Antenna analyzer export\n! Port 1\nFreq(MHz),R,X\n1,50,10\n# marker 1\n2,60,-5\n",
       {{1, 50, 10}, {2, 60, -5}}},
      {"CSV: a reference level is no reference impedance",
       "! Reference 75\nFreq(MHz),Ref Level (dB),S11_Real,S11_Imag\n1,0,0.2,0\n",
       {{1, 75, 0}}},
      {"CSV: extra columns with words, blank rows",
       "Freq(kHz),Note,R,X\n\n1000,ok,50,10\n\n",
       {{1, 50, 10}}},
      {"CSV: rows ending in a separator the header lacks",
       "Freq(kHz),R,X\n1000,50,10,\n2000,60,-5, \n",
       {{1, 50, 10}, {2, 60, -5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sweep sweep;
    std::string error;
    ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(c.text, "field.s1p"))) << error;
    ASSERT_EQ(sweep.samples.size(), c.samples.size());
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
      // The frequency is compared exactly, unlike R and X: 500000 Hz has to become 0.5 MHz with no
      // rounding left over, and 1000 kHz has to become 1.
      EXPECT_EQ(sweep.samples[i].freq_mhz, c.samples[i].freq_mhz);
      EXPECT_NEAR(sweep.samples[i].r, c.samples[i].r, 1e-12);
      EXPECT_NEAR(sweep.samples[i].x, c.samples[i].x, 1e-12);
    }
  }
}

// The notice points at the '#' itself, in column 3 after two spaces, and names the line of the
// option line that holds. It concerns the reading and no sample, so left_out stays 0.
TEST(SweepQuirks, LaterOptionLinesAreNamedInANotice) {
  Sweep sweep;
  std::string error;
  ASSERT_TRUE(test::read_into(sweep, error,
                              measure::read_sweep("# MHz Z RI R 1\n1 50 10\n  # GHz\n", "a.s1p")));
  EXPECT_EQ(sweep.notices,
            std::vector<std::string>{
                "a.s1p:3:3: a second option line is ignored: the one on line 1 holds"});
  EXPECT_EQ(sweep.left_out, 0u);
}

// 100,000 samples of R = 20 + f/1000 and X = -30 + f/500 (f in kHz), as
// S against 50 ohms, and the impedance between two of them.
TEST(SweepQuirks, AHundredThousandSamples) {
  const int n = 100000;
  std::string text = "# kHz S RI R 50\n";
  // Works in kHz, the unit the text is written in. R and X are straight lines in the frequency,
  // which is what allows the interpolated value to be checked against the formula below.
  auto z_at = [](double f_khz) { return cd(20 + f_khz / 1000, -30 + f_khz / 500); };
  for (int i = 0; i < n; ++i) {
    // Steps of 10 Hz from 500 kHz up to 1499.99 kHz. Neighbours differ from the fifth digit on, so
    // the frequencies have to be read at full precision to stay in order.
    const double f = 500 + i * 0.01;
    const cd s = (z_at(f) - 50.0) / (z_at(f) + 50.0);
    text += num(f) + " " + num(s.real()) + " " + num(s.imag()) + "\n";
  }
  Sweep sweep;
  std::string error;
  ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(text, "big.s1p"))) << error;
  ASSERT_EQ(sweep.samples.size(), static_cast<std::size_t>(n));
  // The first two, one in the middle and the last: enough to notice samples lost, doubled or
  // shifted along the way without comparing all of them.
  for (int i : {0, 1, 49999, n - 1}) {
    const double f = 500 + i * 0.01;
    EXPECT_NEAR(sweep.samples[i].freq_mhz, f / 1000, 1e-12);
    EXPECT_NEAR(sweep.samples[i].r, z_at(f).real(), 1e-9);
    EXPECT_NEAR(sweep.samples[i].x, z_at(f).imag(), 1e-9);
  }
  // Halfway between samples 70000 and 70001: the load is linear, so the
  // interpolation is exact up to rounding.
  const double f = 500 + 70000.5 * 0.01;
  // f is 1200.005 kHz, passed on as 1.200005 MHz because impedance_at takes MHz. The formula gives
  // R = 21.200005 and X = -27.59999 ohms.
  const outcome::Expected<Impedance> z = measure::impedance_at(sweep, "big.s1p", f / 1000);
  ASSERT_TRUE(z) << z.error().text;
  EXPECT_NEAR(z->r, z_at(f).real(), 1e-9);
  EXPECT_NEAR(z->x, z_at(f).imag(), 1e-9);
}

// Near a lossless load, calibration noise gives an |S11| a little above 1:
// such a sample is left out and named, and the rest of the sweep stands.
TEST(SweepLeftOut, NegativeResistanceAndOpenCircuitsAreLeftOutAndNamed) {
  // With S = 1.002 at 90 degrees, R is 50 (1 - 1.004004) / (1 + 1.004004) = -0.0999 ohms, so a
  // slight excess over 1 already makes the sample unusable. S = 0.5 at 180 degrees gives 50 * 0.5
  // / 1.5 = 16.67 ohms.
  const std::string text =
      "# MHz S MA R 50\n"
      "1.0 0.5 0\n"     // 150 ohms
      "1.1 1.002 90\n"  // |S11| above 1: R < 0
      "1.2 1 0\n"       // S = 1: an open circuit
      "1.3 1 90\n"      // |S11| = 1 exactly: R = 0, X = 50, kept
      "1.4 0.5 180\n";  // 50/3 ohms
  Sweep sweep;
  std::string error;
  ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(text, "noisy.s1p"))) << error;
  ASSERT_EQ(sweep.samples.size(), 3u);
  EXPECT_EQ(sweep.left_out, 2u);
  EXPECT_NEAR(sweep.samples[0].r, 150, 1e-9);
  // Compared exactly because the sign of a rounding error counts here: a residue just below 0
  // would have the sample left out, although a magnitude of 1 is allowed.
  EXPECT_EQ(sweep.samples[1].r, 0) << "|S11| = 1 in MA is lossless, not a little negative";
  EXPECT_NEAR(sweep.samples[1].x, 50, 1e-9);
  EXPECT_NEAR(sweep.samples[2].r, 50.0 / 3, 1e-9);
  ASSERT_EQ(sweep.notices.size(), 2u);
  // rfind with position 0 looks at the start of the text alone, so this tests how the notice
  // begins. The computed resistance that follows the bracket is left open, and the magnitude is
  // looked for separately below.
  EXPECT_EQ(sweep.notices[0].rfind("noisy.s1p:3:1: the sample at 1.1 MHz is left out: its "
                                   "resistance comes out negative (",
                                   0),
            0u)
      << sweep.notices[0];
  EXPECT_NE(sweep.notices[0].find("|S11| = 1.002"), std::string::npos) << sweep.notices[0];
  EXPECT_EQ(sweep.notices[1],
            "noisy.s1p:4:1: the sample at 1.2 MHz is left out: its impedance "
            "is infinite (an open circuit)");
  // Between 1.0 and 1.3 MHz the neighbours are the samples kept.
  const outcome::Expected<Impedance> z = measure::impedance_at(sweep, "noisy.s1p", 1.1);
  ASSERT_TRUE(z) << z.error().text;
  // 1.1 MHz lies a third of the way from 1.0 MHz (150 ohms, no reactance) to 1.3 MHz (0 + j50), so
  // R is 100 and X is 16.67. The samples dropped at 1.1 and 1.2 MHz must not take part, even
  // though one of them has exactly this frequency.
  EXPECT_NEAR(z->r, 150 * 2.0 / 3, 1e-9);
  EXPECT_NEAR(z->x, 50 * 1.0 / 3, 1e-9);
}

// An |S11| whose square is beyond a double is no open circuit: Z = R (1 +
// S) / (1 - S) tends to -R as |S| grows, so such a sample is left out for
// its negative resistance.
TEST(SweepLeftOut, AnS11TooLargeForItsSquareIsANegativeResistance) {
  struct Case {
    const char* name;
    const char* option_line;
    // Each text needs one usable sample, since a sweep in which all are left out is refused. In dB
    // a magnitude of 0 cannot be written, so -300 dB stands in for it, a magnitude of 1e-15.
    const char* kept;  // a sample of S = 0, or nearly
    const char* pair;
  };
  // 1e200 squared overflows a double, and 4000 dB is the same 1e200. 7000 dB would be 1e350, which
  // is beyond a double even before it is squared, so the reader cannot work from the plain
  // magnitude there.
  const Case cases[] = {
      {"magnitude", "# MHz S MA R 50", "0 0", "1e200 30"},
      {"real and imaginary", "# MHz S RI R 50", "0 0", "-1e200 1e200"},
      {"dB", "# MHz S DB R 50", "-300 0", "4000 -90"},
      {"dB beyond any double", "# MHz S DB R 50", "-300 0", "7000 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        std::string(c.option_line) + "\n1.0 " + c.kept + "\n1.1 " + c.pair + "\n";
    Sweep sweep;
    std::string error;
    ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(text, "s.s1p"))) << error;
    EXPECT_EQ(sweep.samples.size(), 1u);
    ASSERT_EQ(sweep.left_out, 1u);
    // An overflow to infinity could easily be taken for an infinite impedance. The reason given
    // has to stay the negative resistance, with the limit -R = -50 ohms as its value.
    EXPECT_FALSE(sweep.first_left_out.open_circuit);
    EXPECT_NEAR(sweep.first_left_out.r, -50, 1e-9);
    EXPECT_EQ(sweep.notices,
              std::vector<std::string>{"s.s1p:3:1: the sample at 1.1 MHz is left out: its "
                                       "resistance comes out negative (-50 ohms)"});
  }
}

TEST(SweepLeftOut, ManyNoticesEndInACount) {
  std::string text = "# MHz Z RI R 1\n1 50 0\n";
  // The sample at i MHz stands on line i + 1. All thirty, from 2 to 31 MHz, have R = -1, and the
  // one at 1 MHz keeps the sweep from being refused.
  for (int i = 2; i <= 31; ++i) text += std::to_string(i) + " -1 0\n";
  Sweep sweep;
  std::string error;
  ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(text, "n.s1p"))) << error;
  EXPECT_EQ(sweep.left_out, 30u);
  ASSERT_EQ(sweep.notices.size(), measure::kMaxNotices);
  EXPECT_EQ(sweep.notices[measure::kMaxNotices - 2].rfind("n.s1p:11:1: the sample at 10 MHz", 0),
            0u);
  EXPECT_EQ(sweep.notices.back(), "n.s1p: 21 more notices like these (30 samples left out in all)");

  // Exactly one too many is listed, not counted.
  text = "# MHz Z RI R 1\n1 50 0\n";
  for (int i = 2; i <= 11; ++i) text += std::to_string(i) + " -1 0\n";
  ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(text, "n.s1p"))) << error;
  ASSERT_EQ(sweep.notices.size(), measure::kMaxNotices);
  EXPECT_EQ(sweep.notices.back().rfind("n.s1p:12:1: the sample at 11 MHz", 0), 0u);
}

// A frequency out of order is blamed on the sample that breaks the run:
// the one before when it stands above this one while the one before it
// stands below, else this one.
TEST(SweepOrder, TheSampleThatBreaksTheRunIsBlamed) {
  const std::string must = " (frequencies must increase)";
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a slip in one frequency: 0.9755 written 9.755",
       "# MHz Z RI R 1\n0.9745 50 0\n9.755 50 0\n0.976 50 0\n",
       "s:3:1: frequency 9.755 MHz is out of order: above the next sample's 0.976 MHz, which "
       "follows the one before it at 0.9745 MHz" +
           must},
      {"a slip in the next one", "# MHz Z RI R 1\n0.9745 50 0\n0.975 50 0\n0.0976 50 0\n",
       "s:4:1: frequency 0.0976 MHz is not above the previous sample's 0.975 MHz" + must},
      {"a sample far below both neighbours", "# MHz Z RI R 1\n1 50 0\n2 50 0\n0.5 50 0\n3 50 0\n",
       "s:4:1: frequency 0.5 MHz is not above the previous sample's 2 MHz" + must},
      {"the first sample: no sample before it to judge by",
       "# MHz Z RI R 1\n9.74 50 0\n0.975 50 0\n0.976 50 0\n",
       "s:3:1: frequency 0.975 MHz is not above the previous sample's 9.74 MHz" + must},
      {"the same frequency twice", "# MHz Z RI R 1\n1 50 0\n2 50 0\n2 50 0\n3 50 0\n",
       "s:4:1: frequency 2 MHz is not above the previous sample's 2 MHz" + must},
      {"a sample left out still has its place in the order",
       "# MHz Z RI R 1\n0.9745 50 0\n  9.755 -1 0\n0.976 50 0\n",
       "s:3:3: frequency 9.755 MHz is out of order: above the next sample's 0.976 MHz, which "
       "follows the one before it at 0.9745 MHz" +
           must},
      {"CSV: the column of the frequency, in characters",
       "Note,Freq(MHz),R,X\nA,0.9745,50,0\n\xC2\xB5\xC2\xB5,9.755,50,0\nC,0.976,50,0\n",
       "s:3:4: frequency 9.755 MHz is out of order..."},
      {"2.0: a sample wrapped, its frequency at the end of a line",
       "[Version] 2.0\n# MHz Z RI\n[Number of Ports] 1\n[Number of Frequencies] 3\n"
       "[Network Data]\n0.9745 50 0 9.755\n50 0\n0.976 50 0\n[End]\n",
       "s:6:13: frequency 9.755 MHz is out of order..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sweep sweep;
    std::string error;
    ASSERT_FALSE(test::read_into(sweep, error, measure::read_sweep(c.text, "s")));
    // An expected text that ends in "..." stands for a beginning: its three points are cut off and
    // the message is compared over that length. The size is tested first, so that the subtraction
    // cannot wrap round for a shorter text.
    if (c.error.size() > 3 && c.error.substr(c.error.size() - 3) == "...")
      EXPECT_EQ(error.substr(0, c.error.size() - 3), c.error.substr(0, c.error.size() - 3))
          << error;
    else
      EXPECT_EQ(error, c.error);
  }
}

// Row 25's one line for the samples left out: the first of them by its
// line, how many, and never wider than it is given.
TEST(SweepLeftOut, OneLineNamesTheFirstAndHowMany) {
  // Three samples are left out, at 1.1, 1.2 and 1.3 MHz, for two different reasons. The summary
  // gives the reason of the first one and the number of all.
  const std::string many =
      "# MHz S MA R 50\n1.0 0.5 0\n1.1 1.002 90\n1.2 1 0\n1.3 1.01 0\n1.4 0.5 180\n";
  // The two-byte letter near the end tells a width counted in characters from one counted in
  // bytes. The whole name has 72 characters, too many to stand beside the message in 79 columns.
  const std::string long_name = std::string(60, 'd') + "/tower \xC2\xB5.s1p";
  struct Case {
    const char* name;
    std::string text;
    std::string sweep_name;
    std::size_t width;
    std::string summary;
  };
  // With the long name the "(|S11| 1.002)" is dropped first and then the start of the name. "..."
  // with 13 letters and "/tower \xC2\xB5.s1p" (its letter counting once) makes 28 characters, and
  // ":3: 3 samples left out; the first at 1.1 MHz: R < 0" another 51, which fills the 79 exactly.
  const std::vector<Case> cases = {
      {"none", "# MHz Z RI R 1\n1 50 0\n", "t.s1p", 79, ""},
      {"one, from S", "# MHz S MA R 50\n1.0 0.5 0\n1.1 1.002 90\n", "noisy.s1p", 79,
       "noisy.s1p:3: sample at 1.1 MHz left out: R < 0 (|S11| 1.002)"},
      {"one, from Z", "# MHz Z RI R 1\n1 -0.25 0\n2 50 0\n", "z.s1p", 79,
       "z.s1p:2: sample at 1 MHz left out: R < 0 (R -0.25 ohms)"},
      {"an open circuit first, then more", "# MHz S RI R 50\n1 1 0\n2 0 0\n3 -2 0\n", "o.s1p", 79,
       "o.s1p:2: 2 samples left out; the first at 1 MHz: an open circuit"},
      {"three", many, "noisy.s1p", 79,
       "noisy.s1p:3: 3 samples left out; the first at 1.1 MHz: R < 0 (|S11| 1.002)"},
      {"a long name: the detail goes, then the name's start", many, long_name, 79,
       "..." + std::string(13, 'd') +
           "/tower \xC2\xB5.s1p:3: 3 samples left out; the first at 1.1 MHz: R < 0"},  // 79
      {"narrower still", many, "noisy.s1p", 40,
       "...:3: 3 samples left out; the first at 1.1 MHz: R < 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sweep sweep;
    std::string error;
    ASSERT_TRUE(test::read_into(sweep, error, measure::read_sweep(c.text, c.sweep_name))) << error;
    const std::string summary = measure::left_out_summary(sweep, c.sweep_name, c.width);
    EXPECT_EQ(summary, c.summary);
    // The case of width 40 is not measured: its line still gives the place, the count, the first
    // frequency and the reason, 54 characters together with the "..." that replaces the name.
    if (c.width >= 60) {
      EXPECT_LE(text::char_count(summary), c.width) << summary;
    }
    EXPECT_TRUE(sweep.reading_notices.empty()) << "samples left out say nothing of the reading";
  }
}

TEST(SweepRefusals, EachNamesItsPlaceAndWhatIsAllowed) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // the whole message, or its beginning when it ends in "..."
  };
  // A position is name:line:column, counted from 1, with columns in characters. A wrong word is
  // placed at its start and a missing one just behind the last: "1 50" ends in column 4, so the
  // error is at column 5. A comment or a blank line still counts as a line. The UTF-16 text is
  // built with its length of 6, because it contains NUL bytes that would otherwise end it.
  const std::vector<Case> cases = {
      {"empty", "", "s:1:1: no samples: the sweep holds no data"},
      {"comments alone", "! a\n! b\n", "s:2:1: no samples: the sweep holds no data"},
      {"every sample unusable", "# MHz Z RI R 1\n1 -1 0\n2 -2 0\n",
       "s:3:1: no usable sample: all 2 have a negative resistance or an infinite impedance"},
      {"frequency not above the last", "# MHz Z RI R 1\n1 50 0\n0.5 50 0\n",
       "s:3:1: frequency 0.5 MHz is not above the previous sample's 1 MHz (frequencies must "
       "increase)"},
      {"the same frequency twice", "# MHz Z RI R 1\n1 50 0\n  1 50 0\n",
       "s:3:3: frequency 1 MHz is not above..."},
      {"negative frequency", "# MHz Z RI R 1\n-1 50 0\n", "s:2:1: a frequency is not negative"},
      {"a frequency of GHz beyond a double's MHz", "1e306 1 0\n",
       "s:1:1: a frequency too large for any sweep"},
      {"a word for a number", "# MHz Z RI R 1\n1 fifty 0\n", "s:2:3: \"fifty\" is not a number"},
      {"inf", "# MHz Z RI R 1\n1 inf 0\n", "s:2:3: \"inf\" is not a number"},
      {"nan", "# MHz Z RI R 1\n1 50 nan\n", "s:2:6: \"nan\" is not a number"},
      {"overflow", "# MHz Z RI R 1\n1 1e999 0\n", "s:2:3: \"1e999\" is not a number"},
      {"underflow with a tail", "# MHz Z RI R 1\n1 1e-999x 0\n",
       "s:2:3: \"1e-999x\" is not a number"},
      {"a decimal comma", "# MHz Z RI R 1\n1 50,5 0\n", "s:2:3: \"50,5\" is not a number"},
      {"control character quoted escaped", "# MHz Z RI R 1\n1 5\x1b[0 0\n",
       "s:2:3: \"5\\u001B[0\" is not a number"},
      {"too few numbers", "# MHz Z RI R 1\n1 50\n",
       "s:2:5: a sample is a frequency and two numbers; this line ends after 2"},
      {"a three-port sample", "# MHz S RI R 50\n1 0 0 1 0 1 0\n",
       "s:2:7: a one-port sample is a frequency and two numbers; this line holds 7 (a file of "
       "three or more ports? only one-ports and the S11 of two-ports are read)"},
      {"a two-port, then a one-port line", "# MHz S RI R 50\n1 0 0 1 0 1 0 0 0\n2 0 0\n",
       "s:3:6: a two-port sample is a frequency and four pairs (S11, S21, S12, S22); this line "
       "holds 3 numbers"},
      {"a two-port's Z", "# MHz Z RI R 50\n1 1 0 1 0 1 0 1 0\n",
       "s:2:1: a two-port's Z or Y is no load: from a two-port file only S11 is read (port 2 "
       "terminated in the reference), so its option line says S"},
      {"a two-port with a word in port 2", "# MHz S RI R 50\n1 0 0 1 0 x 0 0 0\n",
       "s:2:11: \"x\" is not a number"},
      {"unknown option", "# MHz S XY\n",
       "s:1:9: unknown \"XY\" in the option line (allowed: Hz, kHz, MHz, GHz; S, Y, Z; MA, DB, RI; "
       "R and the reference resistance)"},
      {"H parameters", "# MHz H RI\n",
       "s:1:7: H and G parameters describe two-ports: a one-port sweep holds S, Y or Z"},
      {"two units", "# MHz S GHz\n", "s:1:9: a second frequency unit in the option line"},
      {"R without a value", "# MHz S RI R\n",
       "s:1:13: R takes the reference resistance: a number of ohms above 0"},
      {"R of 0", "# MHz S RI R 0\n",
       "s:1:14: R takes the reference resistance: a number of ohms above 0"},
      {"negative magnitude", "# MHz S MA\n1 -0.5 0\n", "s:2:3: a magnitude is not negative"},
      {"option line after the data", "1 0 0\n# MHz\n",
       "s:2:1: the option line comes after the first sample; it goes before"},
      {"a keyword in version 1", "# MHz\n1 0 0\n[End]\n",
       "s:3:1: a keyword in a Touchstone 1.x file (a version 2.0 file begins with [Version] 2.0)"},
      {"UTF-16", std::string("\xFF\xFE#\0 \0", 6),
       "s:1:1: UTF-16 text: a sweep is read as ASCII or UTF-8"},

      {"2.0: three ports", "[Version] 2.0\n[Number of Ports] 3\n",
       "s:2:19: a file of 3 ports: only one-ports and the S11 of two-ports are read (one "
       "impedance against frequency)"},
      {"2.0: a two-port's Z",
       "[Version] 2.0\n# MHz Z RI\n[Number of Ports] 2\n[Number of Frequencies] 1\n"
       "[Network Data]\n1 50 0 0 0 0 0 50 0\n",
       "s:5:1: a two-port's Z or Y is no load: from a two-port file only S11 is read (port 2 "
       "terminated in the reference), so its option line says S"},
      {"2.0: a two-port sample cut short",
       "[Version] 2.0\n# MHz S RI\n[Number of Ports] 2\n[Number of Frequencies] 1\n"
       "[Network Data]\n1 0 0 0 0\n0 0\n[End]\n",
       "s:7:3: the last sample lacks 2 numbers (a two-port sample is a frequency and four "
       "pairs)"},
      {"2.0: a two-port's three references",
       "[Version] 2.0\n[Number of Ports] 2\n[Reference] 50 50 50\n",
       "s:3:19: [Reference] gives one resistance a port: this file has two"},
      {"2.0: version 3", "[Version] 3.0\n",
       "s:1:11: the version read is 2.0 (or 1.x, which has no [Version])"},
      {"2.0: the option line before [Version]", "# MHz S RI\n[Version] 2.0\n",
       "s:1:1: the option line comes after [Version] 2.0, which begins a Touchstone 2.0 file"},
      {"2.0: not first", "[Number of Ports] 1\n", "s:1:1: a Touchstone 2.0 file begins with..."},
      {"2.0: count not a number", "[Version] 2.0\n[Number of Ports] one\n",
       "s:2:19: [Number of Ports] takes a whole number above 0"},
      {"2.0: no frequency count", "[Version] 2.0\n[Number of Ports] 1\n[Network Data]\n",
       "s:3:1: [Number of Frequencies] must come before [Network Data]"},
      {"2.0: fewer samples than said",
       "[Version] 2.0\n[Number of Ports] 1\n[Number of Frequencies] 2\n[Network Data]\n1 1 0\n"
       "[End]\n",
       "s:6:1: [Number of Frequencies] says 2 but [Network Data] holds 1"},
      {"2.0: more samples than said",
       "[Version] 2.0\n[Number of Ports] 1\n[Number of Frequencies] 1\n[Network Data]\n1 1 0\n"
       "2 1 0\n",
       "s:6:1: more samples than [Number of Frequencies] says (1)"},
      {"2.0: a sample cut short",
       "[Version] 2.0\n[Number of Ports] 1\n[Number of Frequencies] 1\n[Network Data]\n1 1\n"
       "[End]\n",
       "s:5:3: the last sample lacks 1 number (a sample is a frequency and two)"},
      {"2.0: unknown keyword", "[Version] 2.0\n[Colour] blue\n",
       "s:2:1: unknown keyword \"[colour]\"..."},
      {"2.0: noise data",
       "[Version] 2.0\n[Number of Ports] 1\n[Number of Frequencies] 1\n[Network Data]\n1 1 0\n"
       "[Noise Data]\n",
       "s:6:1: noise data belongs to two-port files; this one has one port"},
      {"2.0: a keyword among the data, escaped",
       "[Version] 2.0\n[Number of Ports] 1\n[Number of Frequencies] 1\n[Network Data]\n"
       "[Bad\x1b[2J]\n",
       "s:5:1: \"[bad\\u001B[2j]\" inside [Network Data] (only [End] may follow it)"},
      {"2.0: data before [Network Data]", "[Version] 2.0\n[Number of Ports] 1\n1 1 0\n",
       "s:3:1: a sample before [Network Data]"},
      {"2.0: two references", "[Version] 2.0\n[Number of Ports] 1\n[Reference] 50 75\n",
       "s:3:16: [Reference] gives one resistance: this file has one port"},
      {"2.0: no [Network Data]", "[Version] 2.0\n[Number of Ports] 1\n",
       "s:2:1: no [Network Data]: the sweep holds no data"},

      {"CSV: no unit", "Frequency,R,X\n1,50,0\n",
       "s:1:1: the frequency column \"Frequency\" names no unit, and as Hz its values (up to 1 "
       "Hz) lie below every load point (0.5 MHz and up): name its unit, as in \"Frequency "
       "(MHz)\" (Hz, kHz, MHz or GHz)"},
      {"CSV: no reactance", "Freq(Hz),R,SWR\n", "s:1:1: no reactance column in the header row..."},
      {"CSV: Frequency with no unit over values that cannot be Hz",
       "Note,Frequency,R,X\nA,1.8,50,0\nB,30,50,0\n",
       "s:1:6: the frequency column \"Frequency\" names no unit, and as Hz its values (up to 30 "
       "Hz) lie below every load point (0.5 MHz and up)..."},
      {"CSV: no header, four numbers", "1,50,0,1.5\n",
       "s:1:8: a sweep without a header row is read as MHz, R and X: three numbers a row; this "
       "one holds 4 (a header row names other columns)"},
      {"CSV: no header, a row of two and a comma", "1,50,0,\n2,50,\n",
       "s:2:6: a sweep without a header row is read as MHz, R and X: three numbers a row; this "
       "one holds 2 (a header row names other columns)"},
      {"CSV: no header, a row of two later", "1,50,0\n2,50\n",
       "s:2:5: a sweep without a header row is read as MHz, R and X: three numbers a row; this "
       "one holds 2 (a header row names other columns)"},
      {"CSV: S11 without its pair", "Freq(Hz),S11_Real,SWR\n",
       "s:1:1: an S11 column without its pair in the header row..."},
      {"CSV: an impedance's magnitude and phase", "Frequency(Hz),|Z|,Phase(deg)\n",
       "s:1:19: a phase column, \"Phase(deg)\", without S11's dB or magnitude beside it (S11 "
       "is read from its dB or magnitude and its phase, or from its real and imaginary parts; "
       "an impedance from R and X columns, not from its magnitude and phase)"},
      {"CSV: two S11 real parts", "Freq(Hz),S11_Real,S11_Imaginary,Gamma_Re\n",
       "s:1:33: a second S11 real column: \"Gamma_Re\" after \"S11_Real\""},
      {"CSV: a reference of 0", "Freq(MHz),Z0,S11_Real,S11_Imag\n1,0,0,0\n",
       "s:2:3: a reference impedance is a number above 0"},
      {"CSV: a '#' header over a row that is short", "#Frequency(MHz);R;X\r\n1,50\r\n",
       "s:2:5: this row has 2 fields; the header names 3 or more"},
      {"CSV: spaces without a header's names", "Freq(MHz) foo bar\n",
       "s:1:1: not a sweep: no field separator..."},
      {"CSV: two resistance columns", "Freq(Hz),R,X,Rs\n",
       "s:1:14: a second resistance column: \"Rs\" after \"R\""},
      {"CSV: no header", "\n\nhello world\n", "s:3:1: not a sweep: no field separator..."},
      {"CSV: parallel R and X alone", "Freq(MHz),R_parallel,X_parallel\n1,5000,100\n",
       "s:1:1: no resistance column in the header row..."},
      {"CSV: decimal commas between fields of commas", "Freq(MHz),R,X\n0.8,50,0\n0,9,50,0\n",
       "s:3:8: this row has 4 fields; the header names 3 (a decimal comma? between fields of "
       "commas the decimal mark is a point)"},
      {"CSV: thousands separated by commas between tabs", "Freq(Hz)\tR\tX\n1,800,000\t50\t0\n",
       "s:2:1: \"1,800,000\" is not a number"},
      {"CSV: a row of another separator than the first", "Freq(MHz);R;X\n0.9;50;0\n1.0,50,1\n",
       "s:3:9: this row has no semicolon between its fields; the header names 3 fields or "
       "more"},
      {"CSV: short row", "Freq(Hz),R,X\n1e6,50\n",
       "s:2:7: this row has 2 fields; the header names 3 or more"},
      {"CSV: a word for a number, columns in characters",
       "Note,Freq(Hz),R,X\n\xC2\xB5\xC2\xB5,1e6,50,abc\n", "s:2:11: \"abc\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A sample that none of the texts contains. It is put into the sweep before the call and has
    // to be there unchanged after the refusal, so a caller can keep the sweep it had.
    const std::vector<Sample> before = {{9, 9, 9}};
    Sweep sweep;
    sweep.samples = before;
    std::string error;
    ASSERT_FALSE(test::read_into(sweep, error, measure::read_sweep(c.text, "s")));
    if (c.error.size() > 3 && c.error.substr(c.error.size() - 3) == "...")
      EXPECT_EQ(error.substr(0, c.error.size() - 3), c.error.substr(0, c.error.size() - 3))
          << error;
    else
      EXPECT_EQ(error, c.error);
    EXPECT_EQ(sweep.samples, before) << "a refusal leaves the sweep alone";
  }
}

TEST(SweepRefusals, Limits) {
  Sweep sweep;
  std::string error;
  // One byte over the limit of 64 * 1048576 = 67108864. The text is nothing but spaces, which
  // would otherwise be refused for holding no samples, so the message shows that the size is
  // judged first.
  std::string text(measure::kMaxSweepBytes + 1, ' ');
  EXPECT_FALSE(test::read_into(sweep, error, measure::read_sweep(text, "huge.s1p")));
  EXPECT_EQ(error, "huge.s1p:1:1: a sweep of 67108865 bytes: more than the 64 MiB read");
  // The announced count is refused as soon as it is read, with no data behind it. It begins in
  // column 25, after the 24 characters of the keyword and its space.
  text = "[Version] 2.0\n[Number of Ports] 1\n[Number of Frequencies] " +
         std::to_string(measure::kMaxSamples + 1) + "\n";
  EXPECT_FALSE(test::read_into(sweep, error, measure::read_sweep(text, "many.ts")));
  EXPECT_EQ(error, "many.ts:3:25: more than 4000000 samples: the most a sweep may hold");
}

// The sweep's name, in every refusal and notice, and the file's words, with
// their control characters escaped: no name or word moves the cursor.
TEST(SweepNames, ControlCharactersAreEscapedInMessages) {
  Sweep sweep;
  std::string error;
  ASSERT_FALSE(test::read_into(sweep, error, measure::read_sweep("", "a\x1b[2Jb\t.s1p")));
  EXPECT_EQ(error, "a\\u001B[2Jb\\t.s1p:1:1: no samples: the sweep holds no data");
  // The bytes C2 9B are the character U+009B, a control character outside ASCII, so escaping must
  // look at characters and not just at bytes below 32. The literal is split because the "2" behind
  // the escape is a hex digit and would be taken into it.
  ASSERT_TRUE(test::read_into(sweep, error,
                              measure::read_sweep("# MHz Z RI R 1\n1 -1 0\n2 1 0\n",
                                                  "c1\xC2\x9B"
                                                  "2J")));
  ASSERT_EQ(sweep.notices.size(), 1u);
  EXPECT_EQ(sweep.notices[0].rfind("c1\\u009B2J:2:1: the sample at 1 MHz is left out", 0), 0u)
      << sweep.notices[0];
  // Uses the sweep read just before, whose sample at 1 MHz was left out; the one at 2 MHz remains,
  // hence "2 to 2 MHz". The letters outside ASCII in the name have to come through as they are,
  // and the delete character has to be escaped.
  const outcome::Expected<Impedance> z = measure::impedance_at(sweep,
                                                               "gr\xC3\xBC\xC3\x9F"
                                                               "e\x7f",
                                                               5);
  ASSERT_FALSE(z);
  EXPECT_EQ(z.error().text,
            "gr\xC3\xBC\xC3\x9F"
            "e\\u007F: 5 MHz is outside the sweep (2 to 2 MHz)");
}

// A text handed out `piece` bytes at a time, as a file is read.
class PieceSource : public measure::SweepSource {
 public:
  // Keeps a view of the text and no copy, so the text has to outlive the source. With the default
  // for fail_after the source does not fail.
  PieceSource(std::string_view text, std::size_t piece, std::size_t fail_after = SIZE_MAX)
      : text_(text), piece_(piece), fail_after_(fail_after) {}
  long read(char* into, std::size_t size) override {
    // Failing is decided by what was handed out before this call. With pieces of 4 and fail_after
    // 4 the first call succeeds and the second returns -1; with 0 the first call already fails.
    if (given_ >= fail_after_) return -1;
    // The smallest of the room offered, the piece size and what is left. At the end of the text
    // the rest is 0, and returning 0 is how the source says that there is no more.
    const std::size_t n = std::min({size, piece_, text_.size() - given_});
    std::memcpy(into, text_.data() + given_, n);
    given_ += n;
    return static_cast<long>(n);
  }
  std::string failure() const override { return "Input/output error"; }

 private:
  std::string_view text_;
  std::size_t piece_, fail_after_, given_ = 0;
};

// Read in pieces of any size, every sweep reads as its whole text does:
// the same samples, notices and refusals, at the same places, whatever
// falls on a piece's edge (a CR LF, a number, a line of many samples).
TEST(SweepSource, PiecesReadAsTheWholeText) {
  // Thirty thousand samples on a single line of about 349,000 bytes. That is far longer than the
  // pieces of 4096 bytes, so the reader has to go on in the middle of a line and still count its
  // columns correctly.
  std::string long_line =
      "[Version] 2.0\n# MHz Z RI\n[Number of Ports] 1\n"
      "[Number of Frequencies] 30000\n[Network Data]\n";
  for (int i = 1; i <= 30000; ++i) long_line += std::to_string(i) + " 50 -1 ";
  long_line += "\n[End]\n";
  std::string many = "! many\r\n# kHz S RI R 50\r\n";
  // Every 500th row ends in a comment, and the lines end in CR LF, so with small pieces the edges
  // fall inside comments and between the CR and the LF. S stays small, which keeps R positive in
  // all rows.
  for (int i = 0; i < 3000; ++i)
    many += std::to_string(500 + i) + " " + num(0.001 * (i % 7)) + " " + num(-0.002 * i / 3000) +
            (i % 500 == 0 ? "  ! marker\r\n" : "\r\n");
  std::string csv = "Frequency (kHz);R (ohm);X (ohm)\r\n";
  // Plain rows are mixed with rows that have spaces around the separator, a decimal comma or a
  // comment line after them, so the ways of reading a row alternate within one text.
  for (int i = 0; i < 3000; ++i)
    csv += std::to_string(500 + i) + (i % 3 == 0 ? " ; " : ";") + num(50 + 0.001 * (i % 7)) + ";" +
           (i % 400 == 0 ? "-1,5" : num(-0.002 * i / 3000)) +
           (i % 500 == 0 ? "\r\n# marker\r\n" : "\r\n");
  // Some of these texts are refused, for a word that is no number, a frequency out of order, a
  // sample cut short or a row too short, and some leave samples out. Messages carry lines and
  // columns, so comparing them shows whether positions are kept across the pieces.
  const std::vector<std::string> texts = {
      "",
      "# MHz Z RI R 1\r1 50 10\r2 60 -5\r",
      "\xEF\xBB\xBF# MHz Z RI R 1\r\n1 50 10\r\n",
      "# MHz Z RI R 1\n+1.0E+00 +5.0e1 -1E1\n2. .5e2 +0\n3 1e-400 0\n4 inf 0\n",
      "# MHz S MA R 50\n1.0 0.5 0\n1.1 1.002 90\n1.2 1 0\n1.3 1 90\n1.4 0.5 180\n",
      "# MHz Z RI R 1\n0.9745 50 0\n9.755 50 0\n0.976 50 0\n",
      std::string("[Version] 2.0\n# MHz Z RI\n[Number of Ports] 1\n[Number of Frequencies] 3\n") +
          "[Network Data]\n1 50\n10 ! wrapped\n2\n60\n-5 3 70\n",
      "#Frequency(MHz);R;X\r\n1,50,10\r\n2,60,-5\r\n",
      "1,50,10\n2, 60, -5\n3,70\n",
      "! Z0 = 75\nFreq(Hz),S11_Real,S11_Imaginary\n1e6,0.1,0.2\n2e6,1.01,0\n",
      "# MHz S RI R 50\n1 0 0 1 0 1 0 0 0\n2 0.1 0 1 0 1 0 0 0\n1 1 0.5 40 0.2\n",
      long_line,
      many,
      csv};
  for (std::size_t t = 0; t < texts.size(); ++t) {
    Sweep whole;
    std::string whole_error;
    // The read of the whole text is the standard for the pieces. What it should contain is tested
    // elsewhere; here a text may be accepted or refused, as long as both ways agree.
    const bool whole_read =
        test::read_into(whole, whole_error, measure::read_sweep(texts[t], "p.s1p"));
    // With pieces of 1 an edge falls between all bytes, inside a byte order mark or a number too.
    // The odd sizes 3 and 7 shift the edges from line to line, and 1 << 20 is larger than any of
    // the texts, so one piece holds it all.
    for (std::size_t piece : {1, 2, 3, 7, 64, 4096, 1 << 20}) {
      SCOPED_TRACE("text " + std::to_string(t) + " in pieces of " + std::to_string(piece));
      PieceSource source(texts[t], piece);
      Sweep pieces;
      std::string error;
      ASSERT_EQ(
          test::read_into(pieces, error, measure::read_sweep(source, texts[t].size(), "p.s1p")),
          whole_read)
          << error << whole_error;
      EXPECT_EQ(error, whole_read ? "" : whole_error);
      EXPECT_EQ(pieces.format, whole.format);
      EXPECT_EQ(pieces.samples, whole.samples);
      expect_same_notices(pieces, whole);
    }
  }
}

// A refusal says what kind it is and where, apart from its words, so that a
// caller never reads the words to tell: a text that is not a sweep is
// invalid, a source that fails is a failure of the system; either is at the
// sweep's name as messages show it, and its line begins there.
TEST(SweepRefusals, AreErrorsOfTheirKindAtTheSweepsName) {
  const outcome::Expected<Sweep> bad = measure::read_sweep("1 2\n", "a\x1b.s1p");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, outcome::ErrorCode::invalid);
  EXPECT_EQ(bad.error().where, "a\\u001B.s1p");
  // One character more than `where` is compared, so the colon has to follow at once; a caller can
  // cut off the name by its length and keep the rest of the message.
  EXPECT_EQ(bad.error().text.substr(0, bad.error().where.size() + 1), "a\\u001B.s1p:");

  const std::string text = "# MHz Z RI R 1\n1 50 10\n";
  // Hands out the first 4 bytes and then fails, so the reader has already begun on a text that
  // would be valid as a whole.
  PieceSource failing(text, 4, 4);
  const outcome::Expected<Sweep> failed = measure::read_sweep(failing, text.size(), "p.s1p");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, outcome::ErrorCode::io);
  EXPECT_EQ(failed.error().where, "p.s1p");
  // A failed read has no line or column, because nothing in the text is at fault: the source's own
  // words follow the name directly, and `cause` holds them alone.
  EXPECT_EQ(failed.error().text, "p.s1p: Input/output error");
  EXPECT_EQ(failed.error().after_where(), ": Input/output error");
  EXPECT_EQ(failed.error().cause, "Input/output error");

  // The same text without the failing source is read, which shows that the refusal above came from
  // the source.
  const outcome::Expected<Sweep> good = measure::read_sweep(text, "p.s1p");
  ASSERT_TRUE(good) << good.error().text;
  EXPECT_EQ(good->samples, (std::vector<Sample>{{1, 50, 10}}));
}

TEST(SweepSource, AFailedReadAndATextTooLargeAreRefused) {
  const std::string text = "# MHz Z RI R 1\n1 50 10\n2 60 -5\n";
  // The source fails at the very start, after the first piece, and after 20 bytes, which is inside
  // the line of the first sample. At no point may the samples read so far reach the caller's
  // sweep.
  for (std::size_t after : {0, 4, 20}) {
    SCOPED_TRACE(after);
    PieceSource source(text, 4, after);
    Sweep sweep;
    sweep.samples = {{9, 9, 9}};
    std::string error;
    EXPECT_FALSE(test::read_into(sweep, error, measure::read_sweep(source, text.size(), "p.s1p")));
    EXPECT_EQ(error, "p.s1p: Input/output error");
    EXPECT_EQ(sweep.samples, (std::vector<Sample>{{9, 9, 9}}));
  }
  // A source that goes on past the most read (a file that grew).
  std::string big = "# MHz Z RI R 1\n";
  // Padding, written as a comment on each line, keeps the number of samples down: at about 214
  // bytes a line the limit on bytes is reached after some 314,000 samples, long before the
  // 4,000,000 that would be refused for their number.
  const std::string pad(200, ' ');
  for (int i = 1; big.size() <= measure::kMaxSweepBytes; ++i)
    big += std::to_string(i) + " 50 0 !" + pad + "\n";
  PieceSource source(big, 1 << 16);
  Sweep sweep;
  std::string error;
  // The size passed is 1000, although the source has more than 64 MiB to give. The limit therefore
  // has to be checked against what actually arrives, and the message says "more than" because the
  // full length is not known.
  EXPECT_FALSE(test::read_into(sweep, error, measure::read_sweep(source, 1000, "grown.s1p")));
  EXPECT_NE(error.find(": a sweep of more than 67108864 bytes"), std::string::npos) << error;
}

// The readers' own conversion of plain decimals gives the very double
// from_chars gives, and ends where it ends, or leaves the number to it:
// random numbers of every shape (digits before and after a point, leading
// zeros, exponents, signs), and the edges of the fast path.
TEST(SweepNumbers, PlainDecimalsAreExactlyFromCharsValues) {
  // A fixed seed, and the remainder taken by hand in pick: the generator's sequence is laid down
  // by the standard, while the library's distributions may differ between implementations. The
  // same words are tested everywhere, and a failure can be repeated.
  std::mt19937_64 random(20270105);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // The edges lie where a double stops being exact. 9007199254740992 is 2 to the 53rd, and the
  // next whole number has no double of its own. 1e22 is the largest power of ten that is exact,
  // and a number of 20 digits may exceed 64 bits. The broken words, such as "1e+" and "1.2.3",
  // test where reading stops.
  std::vector<std::string> words = {"0",
                                    "-0",
                                    "0.0",
                                    "-0.0",
                                    ".5",
                                    "-.5",
                                    "5.",
                                    "1e22",
                                    "1e23",
                                    "1e-22",
                                    "1e-23",
                                    "9007199254740992",
                                    "9007199254740993",
                                    "9007199254740991e-22",
                                    "1234567890123456789",
                                    "12345678901234567890",
                                    "0.0000000000000000001",
                                    "00000000000000000001",
                                    "1e0005",
                                    "1e00005",
                                    "1e",
                                    "1e+",
                                    "1e-",
                                    "1.5e",
                                    ".",
                                    "-",
                                    "-.",
                                    "e5",
                                    "1.2.3",
                                    "1e5x",
                                    "0x10",
                                    "12345678",
                                    "123456789",
                                    "1234567.8",
                                    "-6.666666667e-01",
                                    "5.000000000e+05",
                                    "1E3"};
  for (int i = 0; i < 200000; ++i) {
    std::string w = pick(4) == 0 ? "-" : "";
    // Up to 11 digits before the point. A fraction of -1 means no point at all, in a third of the
    // words; 0 means a point with nothing behind it. Both parts can be empty, which gives words
    // that are not numbers.
    const int whole = pick(12), fraction = pick(3) == 0 ? -1 : pick(12);
    // The first digit is 0, 1 or 2, so about a third of the words begin with a zero, which adds a
    // digit without adding to the value.
    for (int k = 0; k < whole; ++k) w += static_cast<char>('0' + (k == 0 ? pick(3) : pick(10)));
    if (fraction >= 0) {
      w += '.';
      for (int k = 0; k < fraction; ++k) w += static_cast<char>('0' + pick(10));
    }
    if (pick(2) == 0) {
      w += pick(2) == 0 ? 'e' : 'E';
      const int sign = pick(3);
      if (sign == 1) w += '-';
      if (sign == 2) w += '+';
      // Half of the exponents stay below 30, near the range where powers of ten are exact; the
      // others reach 399, past the roughly 308 that a double can hold.
      w += std::to_string(pick(pick(2) == 0 ? 30 : 400));
    }
    words.push_back(w);
  }
  std::size_t taken = 0;
  for (const std::string& w : words) {
    const char* begin = w.data();
    const char* end = begin + w.size();
    double fast = 0, slow = 0;
    const char* after = measure::detail::plain_decimal(begin, end, fast);
    // A null result is no failure: it means that the word was not converted here. Whether this
    // happens too often is tested after the loop.
    if (!after) continue;  // left to from_chars
    ++taken;
    const std::from_chars_result read = std::from_chars(begin, end, slow);
    ASSERT_EQ(read.ec, std::errc()) << w;
    // The end has to agree as well as the value. From "1e5x" both should stop before the x, or a
    // caller that checks for leftovers would judge the same word differently.
    ASSERT_EQ(after, read.ptr) << w;
    // The bits are compared because == takes 0 and -0 for equal, and a lost sign in "-0.0" would
    // go unnoticed.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(slow)) << w;
  }
  // A conversion that returned null for all words would pass the loop without a single comparison,
  // so a third of them at least has to be taken.
  EXPECT_GT(taken, words.size() / 3) << "most of the random numbers take the fast path";
  // The common numbers of a sweep take the fast path.
  for (const char* w : {"500000", "-6.666666667e-01", "1.0", "0.001", "50.5", "-1E1", "1e-400"}) {
    SCOPED_TRACE(w);
    double v = 0;
    const bool fast = measure::detail::plain_decimal(w, w + std::strlen(w), v) != nullptr;
    // Six of the seven have to be converted directly. 1e-400 is below the smallest double and has
    // to be left to from_chars.
    EXPECT_EQ(fast, std::string(w) != "1e-400");
  }
}

// A CSV row reads the same wherever it stands: first among the rows, where
// it shows their separator, or after others, where the plain row of three
// numbers is read straight from the text. The same sample, notices and
// refusal, at the same place. (A row of another separator than the first
// row's, and one out of order, read otherwise by design: not here.)
TEST(SweepCsvRows, ALaterRowReadsAsTheFirstDoes) {
  struct Case {
    const char* header;
    // Also supplies the rows that follow the tested one, so it must begin with the frequency in
    // plain digits and use the header's separator.
    const char* before;  // a plain row at 1 MHz, in the header's form
    std::vector<const char*> rows;
  };
  // Among the rows are good ones in an unusual form, ones that are refused and ones that are left
  // out, such as a resistance of -50 or S = 1. The byte order mark is written in octal, which
  // takes three digits at most; as a hex escape it would swallow the 2 behind it.
  const Case cases[] = {
      {"Frequency (MHz),R (ohm),X (ohm)",
       "1,50,0",
       {"2,50,5",
        " 2 , 50 ,\t5 ",
        "2,50,5,",
        "+2,+50,-5",
        "2,\"50\",5",
        "2,5e1,5E0",
        "2.,.5e2,-0",
        "2,50,5 x",
        "2,50",
        "2,50,5,6",
        "2,,5",
        "2,50 5,5",
        "2,50 5",
        "2,1e400,5",
        "2,1e-400,5",
        "2,inf,5",
        "2,nan,5",
        "2,-50,5",
        "\357\273\2772,50,5",
        "0x2,50,5",
        "2,1e-40000,5",
        "2,12345678901234567890,5",
        "2,0.1234567890123456789e1,5",
        "2,50,5\r"}},
      {"Freq_MHz;Resistance;Reactance", "1;50;0", {"2;50,5;5", "2;50;5", "2 ; 50 ;5", "2;50;5;"}},
      {"MHz\tR\tX",
       "1\t50\t0",
       {"2\t50\t5", "2 \t 50\t5", "2\t\t50\t5", "\t2\t50\t5", "2\t50,5\t5", "2\t50\t5\t"}},
      {"\"MHz\" \"R\" \"X\"", "1 50 0", {"2 50 5", "2\t50  5", "2 50,5 5", "2 50 5 6"}},
      {"Freq(MHz),S11_Real,S11_Imaginary",
       "1,0,0",
       {"2,0.1,-0.2", "2,1,0", "2,2,0", "2, -0.5 ,0.25"}},
      {"", "1,50,0", {"2,50,5", "2,50,5,", "2,50", "2,50,5,6", "2 , 50,5"}},
  };
  for (const Case& c : cases)
    for (const char* row : c.rows) {
      SCOPED_TRACE(std::string(c.header) + " / " + text::quoted(row));
      // The rows after it, in the form of the row before it.
      std::string after;
      const std::string before = c.before;
      // Cuts the leading frequency off the plain row, so "1,50,0" leaves ",50,0" and the next line
      // can put another frequency in front.
      const std::string rest = before.substr(before.find_first_not_of("0123456789"));
      // Ninety-seven rows from 3 to 99 MHz, all above the 2 MHz of the tested row, so that the
      // order of the frequencies is not what decides the result.
      for (int f = 3; f < 100; ++f) after += std::to_string(f) + rest + "\n";
      const std::string head = *c.header ? std::string(c.header) + "\n" : "";
      // Both put the header on line 1 and the row on line 3.
      const std::string first = head + "\n" + (*c.header ? "" : "\n") + row + "\n" + after;
      const std::string later = head + (*c.header ? "" : "\n") + before + "\n" + row + "\n" + after;
      Sweep a, b;
      std::string a_error, b_error;
      const bool a_read = test::read_into(a, a_error, measure::read_sweep(first, "rows.csv"));
      const bool b_read = test::read_into(b, b_error, measure::read_sweep(later, "rows.csv"));
      ASSERT_EQ(a_read, b_read) << a_error << b_error;
      EXPECT_EQ(a_error, b_error);
      // A refused row has no samples to compare; that both texts were refused with the same
      // message has been checked by now.
      if (!a_read) continue;
      // The extra sample is the plain row at 1 MHz. This holds as well where the tested row is
      // left out, since it is then missing from both sweeps.
      ASSERT_EQ(b.samples.size(), a.samples.size() + 1);
      EXPECT_EQ(b.samples.front().freq_mhz, 1);
      EXPECT_EQ(std::vector<Sample>(b.samples.begin() + 1, b.samples.end()), a.samples);
      if (!*c.header)
        // Said where the first row stands: not the same line.
        for (Sweep* s : {&a, &b}) {
          ASSERT_FALSE(s->reading_notices.empty());
          EXPECT_NE(s->reading_notices.front().find("no header row"), std::string::npos);
          s->reading_notices.erase(s->reading_notices.begin());
          s->notices.erase(s->notices.begin());
        }
      expect_same_notices(b, a);
    }
}

TEST(SweepInterpolation, LinearBetweenSamplesExactAtThemRefusedOutside) {
  Sweep sweep;
  // Filled in by hand, without a reader, so that a failure here concerns the interpolation alone.
  // The samples are in rising order, as a read sweep has them.
  sweep.samples = {{1.0, 50, 10}, {1.5, 30, -10}, {2.0, 75, 0}};
  const struct {
    double f;
    Impedance z;
  } inside[] = {
      {1.0, {50, 10}},    {1.5, {30, -10}}, {2.0, {75, 0}},  // the samples themselves
      {1.25, {40, 0}},    {1.1, {46, 6}},                    // 1/5 of the way from 1.0 to 1.5
      {1.75, {52.5, -5}}, {1.9, {66, -2}},
  };
  // At 1.1 MHz the way is 0.1 / 0.5 = 0.2, so R = 50 - 0.2 * 20 = 46 and X = 10 - 0.2 * 20 = 6. At
  // 1.9 MHz it is 0.8 of the second interval: R = 30 + 0.8 * 45 = 66 and X = -10 + 0.8 * 10 = -2.
  for (const auto& c : inside) {
    SCOPED_TRACE(c.f);
    const outcome::Expected<Impedance> z = measure::impedance_at(sweep, "s", c.f);
    ASSERT_TRUE(z) << z.error().text;
    EXPECT_NEAR(z->r, c.z.r, 1e-12);
    EXPECT_NEAR(z->x, c.z.x, 1e-12);
  }
  // Between equal neighbours the value is theirs exactly, at any
  // magnitude: rounding takes nothing past a neighbour.
  for (double v : {50.0, 0.1, 1e-300, DBL_MAX}) {
    // With DBL_MAX there is no room above the value: weights that rounded to a little more than 1
    // in sum would give infinity. At 0.1 the same slip would show in the last digit.
    SCOPED_TRACE(v);
    Sweep flat;
    flat.samples = {{1.0, v, -v}, {2.0, v, -v}};
    for (int k = 1; k < 1000; ++k) {
      const outcome::Expected<Impedance> z = measure::impedance_at(flat, "s", 1 + k / 1000.0);
      ASSERT_TRUE(z) << z.error().text;
      // Compared exactly at 999 places between the two samples, since a tolerance would hide the
      // very rounding this looks for.
      ASSERT_EQ(*z, (Impedance{v, -v})) << "at " << 1 + k / 1000.0 << " MHz";
    }
  }
  // Just below the first sample, just above the last, negative, and not a number. A NaN makes all
  // comparisons with < and > false, so a range test that asks whether the frequency is too low or
  // too high would let it through.
  for (double f : {0.999999, 2.000001, -1.0, std::nan("")}) {
    SCOPED_TRACE(f);
    const outcome::Expected<Impedance> z = measure::impedance_at(sweep, "tower.s1p", f);
    ASSERT_FALSE(z);
    // The code sets this refusal apart from a text that cannot be read (invalid) and a source that
    // fails (io), so a caller need not look at the words.
    EXPECT_EQ(z.error().code, outcome::ErrorCode::out_of_range);
    EXPECT_EQ(z.error().where, "tower.s1p");
    EXPECT_EQ(z.error().text,
              "tower.s1p: " + measure::shown_number(f) + " MHz is outside the sweep (1 to 2 MHz)");
  }
}

}  // namespace
