// What the three sweep readers share: the text cut into lines, words and
// numbers with their positions, a refusal at a position, and the sink that
// takes each sample, checks its order and keeps or leaves it out.
#pragma once

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "measure/sweep.h"

namespace measure::detail {

// A refusal at a line and column (both from 1); read_sweep catches it and
// writes the message.
struct Refusal {
  std::size_t line;
  std::size_t column;
  std::string what;
};

// A plain decimal at [p, end): an optional '-', at most 19 digits with a
// point among them or not, an optional exponent of at most 4 digits, whose
// value one correctly rounded operation gives: the digits making at most
// 2^53 and the power of ten at most 22 either way (Clinger's fast path),
// so the same double from_chars gives. Eight digits at a time where there
// are eight. Where it ends, or null for anything else (from_chars reads
// that).
inline const char* plain_decimal(const char* p, const char* end, double& v) {
  static_assert(std::endian::native == std::endian::little, "eight digits read little-endian");
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  auto digit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
  auto eight_digits = [](const char* at, std::uint64_t& value) {
    std::uint64_t w;
    std::memcpy(&w, at, 8);
    if ((((w & 0xF0F0F0F0F0F0F0F0) | (((w + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) !=
         0x3333333333333333))
      return false;
    w = ((w & 0x0F0F0F0F0F0F0F0F) * 2561) >> 8;
    w = ((w & 0x00FF00FF00FF00FF) * 6553601) >> 16;
    value = ((w & 0x0000FFFF0000FFFF) * 42949672960001) >> 32;
    return true;
  };
  const char* s = p;
  const bool negative = s < end && *s == '-';
  if (negative) ++s;
  std::uint64_t m = 0, eight = 0;
  auto digits = [&](const char*& at) {
    const char* first = at;
    while (end - at >= 8 && eight_digits(at, eight)) {
      m = m * 100000000 + eight;
      at += 8;
    }
    while (at < end && digit(*at)) m = m * 10 + static_cast<unsigned char>(*at++ - '0');
    return static_cast<int>(at - first);
  };
  const int whole = digits(s);
  int fraction = 0;
  if (s < end && *s == '.') fraction = digits(++s);
  if (whole + fraction == 0 || whole + fraction > 19) return nullptr;
  int e = -fraction;
  if (s < end && (*s == 'e' || *s == 'E')) {
    const char* x = s + 1;
    const bool down = x < end && *x == '-';
    if (x < end && (*x == '-' || *x == '+')) ++x;
    if (x == end || !digit(*x)) return nullptr;
    int power = 0;
    for (int n = 0; x < end && digit(*x); ++x, ++n) {
      if (n == 4) return nullptr;
      power = power * 10 + (*x - '0');
    }
    e += down ? -power : power;
    s = x;
  }
  if (m > (std::uint64_t{1} << 53)) return nullptr;
  if (m != 0 && (e < -22 || e > 22)) return nullptr;
  const double d = static_cast<double>(m);
  v = m == 0 ? 0.0 : e >= 0 ? d * kPow10[e] : d / kPow10[-e];
  if (negative) v = -v;
  return s;
}

// The text's lines in order, without their line ends (LF, CRLF or a lone
// CR): from a text in memory, or from a source read in pieces as the lines
// are taken. A line given stays valid until the next call of next() or
// next_numbers() (in memory, for as long as the text).
class Lines {
 public:
  explicit Lines(std::string_view text);
  // From `source`, `size_hint` its size in bytes if known (else 0). Until
  // rewind() every byte read is kept, so that the reader can be chosen by
  // the first lines and then read them again.
  Lines(SweepSource& source, std::size_t size_hint);
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  // The next line, or false at the end of the text.
  bool next(std::string_view& line);
  // The next line when it is three numbers and nothing else but spaces
  // and tabs (the common sample of a Touchstone file), or, with a
  // `separator`, three numbers with one separator between each two and
  // spaces and tabs about them (a CSV row; a tab separator is no space):
  // the numbers, where each stands, and the line, taken. False, and
  // nothing taken, otherwise.
  bool next_numbers(double v[3], const char* at[3], std::string_view& line, char separator = 0);
  std::size_t number() const { return number_; }  // of the line last given
  // The line and column just after the text's last byte, for "ends too soon".
  std::size_t end_line() const { return number_ == 0 ? 1 : number_; }

  // Before the first line: the text's first `n` bytes (fewer if it is
  // shorter), and dropping them (a byte order mark).
  std::string_view start(std::size_t n);
  void drop_start(std::size_t n);
  // Back to the first line, after what drop_start dropped.
  void rewind();

  // The text's size in bytes: exact in memory, the source's hint otherwise.
  std::size_t size_hint() const { return size_hint_; }
  // The bytes of the text before the next line.
  std::size_t offset() const { return dropped_ + begin_; }

 private:
  // next_numbers wants this much text after a line's start (or the end of
  // the text) before it reads numbers from it, so that none is cut short.
  static constexpr std::size_t kNumbersRoom = 512;
  static bool blank(char c) { return c == ' ' || c == '\t'; }
  void refill();
  std::size_t line_end();  // where the line at begin_ ends, or end_

  SweepSource* source_ = nullptr;
  std::unique_ptr<char[]> owned_;  // the buffer, when reading a source
  const char* data_ = nullptr;
  std::size_t capacity_ = 0, begin_ = 0, end_ = 0, origin_ = 0;
  std::size_t dropped_ = 0;  // bytes moved out of the buffer before data_
  std::size_t read_ = 0;     // bytes read from the source
  std::size_t size_hint_ = 0;
  // The next LF at or after begin_ (npos: none before searched_).
  std::size_t lf_ = std::string_view::npos, searched_ = 0;
  bool eof_ = true, keep_ = false;
  std::size_t number_ = 0;
  bool done_ = false;
};

inline bool Lines::next_numbers(double v[3], const char* at[3], std::string_view& line,
                                char separator) {
  if (done_) return false;
  if (!eof_ && end_ - begin_ < kNumbersRoom) refill();
  const char* p = data_ + begin_;
  const char* const end = data_ + end_;
  auto pad = [separator](char c) { return c == ' ' || (c == '\t' && separator != '\t'); };
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && separator != 0) {
      while (p < end && pad(*p)) ++p;
      if (p == end || *p != separator) return false;
      ++p;
    }
    while (p < end && pad(*p)) ++p;
    // A finite number: "inf", "nan" (and a '+', which from_chars does not
    // take) are left to the general path, which reads or refuses them.
    const char* after = plain_decimal(p, end, v[i]);
    if (!after) {
      const std::from_chars_result read = std::from_chars(p, end, v[i]);
      if (read.ec != std::errc() || !std::isfinite(v[i])) return false;
      after = read.ptr;
    }
    if ((after == end && !eof_) || (after < end && !pad(*after) && *after != '\n' &&
                                    *after != '\r' && (separator == 0 || *after != separator)))
      return false;
    at[i] = p;
    p = after;
  }
  while (p < end && pad(*p)) ++p;
  std::size_t skip = 0;
  if (p == end) {
    if (!eof_) return false;
  } else if (*p == '\n') {
    skip = 1;
  } else if (*p == '\r') {
    if (p + 1 == end && !eof_) return false;
    skip = p + 1 < end && p[1] == '\n' ? 2 : 1;
  } else {
    return false;  // a comment, or more words
  }
  ++number_;
  line = std::string_view(data_ + begin_, static_cast<std::size_t>(p - (data_ + begin_)));
  begin_ = static_cast<std::size_t>(p - data_) + skip;
  if (begin_ == end_ && eof_) done_ = true;
  return true;
}

// The column (from 1, in characters) of `at` within `line`.
std::size_t column_of(std::string_view line, const char* at);
// A refusal at `at` within `line`, the line numbered `number`.
[[noreturn]] void refuse(std::size_t number, std::string_view line, const char* at,
                         std::string what);

// The line up to its first `mark` ('!' for Touchstone), spaces and tabs
// trimmed at both ends (and byte order marks at its start).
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
inline void z_of_s(double re, double im, double mag2, double r0, double& r, double& x) {
  if (!std::isfinite(mag2)) {
    // An |S| whose square is beyond a double (far above 1, R < 0): Z
    // tends to -r0 as |S| grows; by S scaled down to |S| of about 1.
    const double most = std::max(std::abs(re), std::abs(im));
    if (!(most < INFINITY)) {
      r = -r0;
      x = 0;
      return;
    }
    const double k = 1 / most, a = re * k, b = im * k;
    const double dk = (k - a) * (k - a) + b * b;
    r = r0 * (k * k - (a * a + b * b)) / dk;
    x = r0 * 2 * k * b / dk;
    return;
  }
  const double d = (1 - re) * (1 - re) + im * im;
  if (d == 0) {
    r = x = INFINITY;
    return;
  }
  const double scale = r0 / d;
  r = (1 - mag2) * scale;
  x = 2 * im * scale;
}

// A source's read failed: read_sweep says the source's message.
struct SourceFailure {};

// Takes the samples in the order they are written.
class SampleSink {
 public:
  // `lines`, where given, lets the sink reserve room for the samples once
  // the first of them show how long a line is.
  SampleSink(std::string_view name, Sweep& out, const Lines* lines = nullptr)
      : name_(name), out_(out), lines_(lines) {}
  // A sample at `freq_mhz` (as converted from the file's unit) with its
  // impedance; `at` is where its frequency stands, for a refusal or a
  // notice (or `column`, where not 0, when its line is gone);
  // `s11_squared` is the |S11|² the file gave, the |S11| named in the
  // notice of a negative resistance, or below 0 when the file gave no S.
  void add(double freq_mhz, double r, double x, std::size_t line_number, std::string_view line,
           const char* at, double s11_squared = -1, std::size_t column = 0) {
    // The common sample, above the last, kept, its frequency first on its
    // line and the room for it reserved: taken here; any other by take().
    if (written_ > kReserveAfter && freq_mhz > last_freq_ && freq_mhz < INFINITY && r >= 0 &&
        r < INFINITY && x > -INFINITY && x < INFINITY && written_ < kMaxSamples &&
        at == line.data() && column == 0) {
      before_last_ = last_freq_;
      last_freq_ = freq_mhz;
      last_line_ = line_number;
      last_column_ = 1;
      ++written_;
      out_.samples.push_back({freq_mhz, r + 0.0, x + 0.0});  // + 0.0: no negative zero
      return;
    }
    take(freq_mhz, r, x, line_number, line, at, s11_squared, column);
  }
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
  // The samples after which room is reserved for the rest.
  static constexpr std::size_t kReserveAfter = 64;
  void take(double freq_mhz, double r, double x, std::size_t line_number, std::string_view line,
            const char* at, double s11_squared, std::size_t column);
  // The column of `at` (or `given` where not 0).
  std::size_t column(std::size_t line_number, std::string_view line, const char* at,
                     std::size_t given);
  void reserve_room();

  std::string name_;
  Sweep& out_;
  const Lines* lines_;
  // The last column found: its line, where that line and the column stand,
  // and the characters before it.
  std::size_t column_line_ = 0, column_chars_ = 0;
  const char* column_start_ = nullptr;
  const char* column_at_ = nullptr;
  std::size_t first_offset_ = 0;  // the text's bytes before the second sample's line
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
void read_touchstone1(Lines& lines, std::string_view name, Sweep& out);
void read_touchstone2(Lines& lines, std::string_view name, Sweep& out);
void read_analyzer_csv(Lines& lines, std::string_view name, Sweep& out);

}  // namespace measure::detail
