// Measured loads: a sweep of a one-port's impedance against frequency, as a
// network analyzer or an impedance bridge wrote it. Pure: text in, samples
// out. No file, no terminal: the caller passes the text with the name the
// user gave, or a source that hands the text out in pieces (a file read as
// it is parsed, so that its whole text is never held; refusing one larger
// than kMaxSweepBytes before reading it, if it likes).
//
// Three forms, told apart by their content, never by the file's name:
//
//   Touchstone 1.x         ! comments, also after the numbers on a line
//                          # MHz Z RI R 75      the first option line holds
//                          1.0   0.667 0.133    frequency and one pair
//
//     The option line's words come in any order and case: the frequency
//     unit (Hz, kHz, MHz, GHz; default GHz), the parameter (S, Y, Z;
//     default S), the pair's format (MA magnitude and angle in degrees, DB
//     20·log10 of the magnitude and the angle, RI real and imaginary;
//     default MA) and R with the reference resistance (default 50). Z and Y
//     are normalised to R: Z = z·R ohms, Y = y/R siemens. Later option
//     lines are ignored, with a notice; one after the first sample, with
//     none before it, is refused (which units would the samples be in?).
//
//   Touchstone 2.0         [Version] 2.0
//                          # MHz Y RI
//                          [Number of Ports] 1
//                          [Number of Frequencies] 2
//                          [Reference] 50       (optional; else R of the option line)
//                          [Network Data]
//                          1.0 0.02 0.001       (a sample may wrap across lines)
//                          1.1 0.019
//                          0.0012
//                          [End]
//
//     Keywords in any case. Z is in ohms and Y in siemens, not
//     normalised; S is referred to the [Reference] resistance. The samples
//     must number [Number of Frequencies]; nothing after [End] is read, and
//     a file that stops without [End] is read to its end. A two-port
//     ([Number of Ports] 2, S only; its [Matrix Format] Full, Lower or
//     Upper, either [Two-Port Data Order]) gives its S11 against port 1's
//     [Reference], port 2 and its [Noise Data] ignored, said so; a file
//     of more ports, or a one-port with noise data, is refused. [Begin
//     Information] ... [End Information] is passed over. [Version] 2.1 is
//     read the same way.
//
//   Analyzer CSV           Frequency (Hz),R,X,SWR
//                          1000000,50.2,-3.1,1.07
//
//     A header row, then one row a sample; lines that begin with '#' or
//     '!' (an analyzer's notes, before the header or between rows) are
//     comments, but a '#' line that names a frequency column and R and X
//     (or S11) columns is the header ("#Frequency(MHz);R;X"). Fields are
//     separated by commas, or by semicolons, or by tabs, or by spaces
//     between names that make a header ("Freq(MHz)" "Rs" "Xs"), and where
//     commas do not separate them a decimal comma is read too; the rows
//     may use another separator than the header. The frequency column's
//     name begins with "freq", is "f" or is a unit alone, and says its
//     unit (Hz, kHz, MHz or GHz; with
//     none it is Hz, said so, and refused where the values as Hz lie below
//     any load point's frequency). The resistance column is R, Rs or
//     Resistance or ends in "_Resistance", the reactance column likewise,
//     any case, with or without a unit ("Rs (ohm)"); without them S11 is
//     read from ..._Real and ..._Imaginary columns (S11, S, Gamma or Rho
//     named), or from its dB (or magnitude, "|S11|") and phase (degrees,
//     radians where the name says rad), against a Z0/R0/Zref/Reference
//     column, a note naming it ("! Z0 = 75") or 50 ohms, said so. Other
//     columns are ignored, parallel R and X among them ("Rp", "R_parallel");
//     a row with more fields than the header names is refused (a decimal
//     comma between fields of commas). Rows of numbers that commas separate,
//     with no header at all (a comma closing each is fine), are MHz, R and X,
//     said so.
//
//   A Touchstone 1.x line of nine numbers is a two-port's (S11 S21 S12
//   S22): S11 is taken, port 2 terminated in R, the rest and any noise
//   data after it ignored, said so; a two-port's Z or Y is refused.
//
// In every form: blank lines, tabs, CRLF or CR line ends and a UTF-8 byte
// order mark (first, or where a line begins, as joined texts bring them)
// are fine; numbers are read the same whatever the locale (a
// leading '+' allowed, "inf" and "nan" not); frequencies are not negative
// and strictly increase (one out of order is blamed on the sample that
// breaks the run: the one before when it stands above this one while the
// one before it stands below). A sample whose resistance comes out negative (an
// |S11| above 1: calibration noise near a lossless load) or whose
// impedance is infinite (an open circuit) is left out, and a notice names
// its line; the rest of the sweep is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/sweep.h"
#include "text/error.h"

namespace measure {

// The largest sweep read: its text, and its samples.
inline constexpr std::size_t kMaxSweepBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxSamples = 4'000'000;
// Notices kept one by one; any beyond are counted in one last notice.
inline constexpr std::size_t kMaxNotices = 10;

// The sweep's samples are the model's own type (model/sweep.h): the model
// carries the attached sweep as a value, and this folder fills it.
using SweepFormat = vespad::SweepFormat;
using Sample = vespad::SweepSample;
using LeftOut = vespad::SweepLeftOut;
using Sweep = vespad::Sweep;

// Reads a sweep's text: its samples, or the refusal (ErrorCode::invalid),
// whose `where` is the name as messages show it and whose `text`, beginning
// with it, is "NAME:LINE:COLUMN: what is wrong" (lines and columns from 1,
// columns in characters), saying what is allowed. `name` is the sweep's
// name as the user gave it, shown in messages with its control characters
// escaped (text::escaped). A sweep of no usable sample is refused.
outcome::Expected<Sweep> read_sweep(std::string_view text, std::string_view name);

// Where a sweep's text comes from when it is read in pieces, as a file is
// read while it is parsed so that its whole text is never held at once.
class SweepSource {
 public:
  virtual ~SweepSource() = default;
  // Up to `size` more bytes into `into`: how many, 0 at the end, or -1 when
  // reading failed.
  virtual long read(char* into, std::size_t size) = 0;
  // After a failed read: why, in the system's words ("Input/output
  // error"); the refusal puts the sweep's name before it.
  virtual std::string failure() const = 0;
};

// read_sweep on the text `source` gives; `size_hint` is its size in bytes
// if known (else 0), for the room the samples take. A failed read is
// refused with the source's message (ErrorCode::io). A text beyond
// kMaxSweepBytes is refused once that much has been read.
outcome::Expected<Sweep> read_sweep(SweepSource& source, std::size_t size_hint,
                                    std::string_view name);

struct Impedance {
  double r = 0;
  double x = 0;
  bool operator==(const Impedance&) const = default;
};

// The impedance at `freq_mhz`: a sample's own at its frequency, otherwise R
// and X each linear between the two neighbouring samples (never past either
// of them, and theirs exactly when they are equal). A frequency
// outside the sweep (or not finite) is ErrorCode::out_of_range, said as
// "NAME: F MHz is outside the sweep (LOW to HIGH MHz)".
outcome::Expected<Impedance> impedance_at(const Sweep& sweep, std::string_view name,
                                          double freq_mhz);

// One line that sums up the samples left out, for row 25: "NAME:LINE: the
// sample at F MHz is left out: R < 0 (...)" for one, "NAME:LINE: N samples
// left out, the first at F MHz: ..." for more, LINE being the first's; ""
// when none was. At most `width` characters: the detail in parentheses goes
// first, then the name is shortened from the left with "...".
std::string left_out_summary(const Sweep& sweep, std::string_view name, std::size_t width);

// "Touchstone 1.x", "Touchstone 2.0", "analyzer CSV".
const char* format_name(SweepFormat format);

// A frequency or an impedance as messages show it: up to 7 significant
// digits, the same in every locale ("1.5", "0.0001", "2.5e+09").
std::string shown_number(double v);

}  // namespace measure
