// What the three sweep readers share: the text cut into lines, words and
// numbers with their positions, a refusal at a position, and the sink that
// takes each sample, checks its order and keeps or leaves it out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "measure/sweep.h"

namespace measure::detail {

// A refusal at a line and column (both from 1); read_sweep catches it and
// writes the message.
struct Refusal {
  std::size_t line;
  std::size_t column;
  std::string what;
};

// The text's lines in order, without their line ends (LF, CRLF or a lone CR).
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  // The next line, or false at the end of the text.
  bool next(std::string_view& line);
  std::size_t number() const { return number_; }  // of the line last given
  // The line and column just after the text's last byte, for "ends too soon".
  std::size_t end_line() const { return number_ == 0 ? 1 : number_; }

 private:
  std::string_view rest_;
  std::size_t number_ = 0;
  bool done_ = false;
};

// The column (from 1, in characters) of `at` within `line`.
std::size_t column_of(std::string_view line, const char* at);
// A refusal at `at` within `line`, the line numbered `number`.
[[noreturn]] void refuse(std::size_t number, std::string_view line, const char* at,
                         std::string what);

// The line up to its first `mark` ('!' for Touchstone), spaces and tabs
// trimmed at both ends.
std::string_view before_comment(std::string_view line, char mark);
std::string_view trimmed(std::string_view s);
// The next word of `rest` (words are separated by spaces and tabs), taken
// off `rest`; false when none is left.
bool next_word(std::string_view& rest, std::string_view& word);

// The number a word spells, if it is one: decimal, optional sign, fraction
// and exponent, finite. Never by locale.
std::optional<double> number_of(std::string_view word);
std::string lower(std::string_view s);

// The series impedance of a reflection coefficient re + j·im (|S|² given as
// `mag2`, exact where it came from a magnitude) against `r0` ohms: Z = r0
// (1 + S) / (1 - S), infinite at S = 1.
void z_of_s(double re, double im, double mag2, double r0, double& r, double& x);

// Takes the samples in the order they are written.
class SampleSink {
 public:
  SampleSink(std::string_view name, Sweep& out) : name_(name), out_(out) {}
  // A sample at `freq_mhz` (as converted from the file's unit) with its
  // impedance; `at` is where its frequency stands, for a refusal or a
  // notice; `s11` is the |S11| the file gave, named in the notice of a
  // negative resistance, or below 0 when the file gave no S.
  void add(double freq_mhz, double r, double x, std::size_t line_number, std::string_view line,
           const char* at, double s11 = -1);
  // A notice at a position; `reading` when it says how the file was read
  // (kept in Sweep::reading_notices as well).
  void notice(std::size_t line, std::size_t column, const std::string& what, bool reading = false);
  // After the last sample: refuses a sweep with no sample kept, writes the
  // count of notices not listed.
  void finish(std::size_t end_line);
  std::size_t written() const { return written_; }
  // The last sample's frequency in MHz, once one is written.
  double last_freq() const { return last_freq_; }

 private:
  std::string name_;
  Sweep& out_;
  std::size_t written_ = 0;
  std::size_t extra_ = 0;                        // notices beyond the listed ones
  std::string last_;                             // the first of them, listed if it is the only one
  double last_freq_ = -1;                        // the last sample's frequency
  double before_last_ = -1;                      // the one before it, when written_ > 1
  std::size_t last_line_ = 0, last_column_ = 0;  // where the last sample's frequency stands
};

// Whether a line (trimmed, beginning with '#') is an analyzer's header
// row rather than an option line or a comment: without its '#' it names a
// frequency column and R and X, or S11, columns.
bool names_columns_line(std::string_view body);

// Whether a line is a row of numbers that commas separate, or semicolons
// (then with decimal commas): a sweep with no header row.
bool numbers_separated(std::string_view body);

// The sweep's three readers. Each fills `out` through a SampleSink, or
// throws a Refusal.
void read_touchstone1(std::string_view text, std::string_view name, Sweep& out);
void read_touchstone2(std::string_view text, std::string_view name, Sweep& out);
void read_analyzer_csv(std::string_view text, std::string_view name, Sweep& out);

}  // namespace measure::detail
