/*
 * Turns the text of a sweep into samples, and answers questions about a finished sweep: the
 * impedance at a frequency, a one-line account of samples left out. Both read_sweep overloads wrap
 * their input in a Lines and share one path, which checks the leading bytes, picks a format from
 * the first telling line, rewinds and hands the lines to that format's reader. Refusals travel as
 * exceptions inside and become error values at the read_sweep boundary. The lookups rely on
 * samples standing in strictly increasing frequency.
 */
#include "measure/sweep.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "measure/sweep_text.h"
#include "text/escape.h"

namespace measure {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Which reader the text wants, by its first line that is neither blank nor
// begins with '!' or '#' (comments, or an option line), or that begins with
// '#' and names columns (an analyzer's header row): '[' begins version 2.0;
// a number version 1.x, unless commas or semicolons separate the numbers
// (a dump with no header row, CSV); anything else (a header row) CSV.
SweepFormat format_of(detail::Lines& lines) {
  std::string_view line;
  while (lines.next(line)) {
    std::string_view body = detail::trimmed(line);
    // Must come before the skip below, which would pass over a header row beginning with '#' as if
    // it were a comment.
    if (!body.empty() && body[0] == '#' && detail::names_columns_line(body))
      return SweepFormat::analyzer_csv;
    if (body.empty() || body[0] == '!' || body[0] == '#') continue;
    const char c = body[0];
    if (c == '[') return SweepFormat::touchstone2;
    if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))
      return detail::numbers_separated(body) ? SweepFormat::analyzer_csv : SweepFormat::touchstone1;
    return SweepFormat::analyzer_csv;
  }
  return SweepFormat::touchstone1;  // comments and options alone: "no samples"
}

// The sweep of the lines, or a refusal thrown.
Sweep read_lines(detail::Lines& lines, std::string_view name) {
  Sweep sweep;
  sweep.shown_name = text::escaped(name);
  // May give fewer than three bytes when the text is shorter, hence the size check before the
  // first two are looked at.
  const std::string_view start = lines.start(kBom.size());
  if (start.size() >= 2 &&
      ((start[0] == '\xFF' && start[1] == '\xFE') || (start[0] == '\xFE' && start[1] == '\xFF')))
    throw detail::Refusal{1, 1, "UTF-16 text: a sweep is read as ASCII or UTF-8"};
  // Moves the origin that rewind() returns to, so the mark stays skipped on the second pass too.
  if (start == kBom) lines.drop_start(kBom.size());
  sweep.format = format_of(lines);
  // Until here a source's buffer keeps all it has read, so the lines looked at can be read again.
  // rewind() ends that: later refills discard lines already taken, so the format must be settled
  // first and no second rewind may follow.
  lines.rewind();
  switch (sweep.format) {
    case SweepFormat::touchstone1:
      detail::read_touchstone1(lines, name, sweep);
      break;
    case SweepFormat::touchstone2:
      detail::read_touchstone2(lines, name, sweep);
      break;
    case SweepFormat::analyzer_csv:
      detail::read_analyzer_csv(lines, name, sweep);
      break;
  }
  return sweep;
}

outcome::Error refusal_error(std::string_view name, const detail::Refusal& refusal) {
  return outcome::Error::at(outcome::ErrorCode::invalid, text::escaped(name),
                            ":" + std::to_string(refusal.line) + ":" +
                                std::to_string(refusal.column) + ": " + refusal.what);
}

}  // namespace

outcome::Expected<Sweep> read_sweep(std::string_view text, std::string_view name) {
  try {
    // Checked here because the size is known up front; a source is held to the same limit as its
    // pieces arrive, in Lines::refill.
    if (text.size() > kMaxSweepBytes)
      throw detail::Refusal{1, 1,
                            "a sweep of " + std::to_string(text.size()) + " bytes: more than the " +
                                std::to_string(kMaxSweepBytes >> 20) + " MiB read"};
    detail::Lines lines(text);
    return read_lines(lines, name);
  } catch (const detail::Refusal& refusal) {
    return refusal_error(name, refusal);
  }
}

outcome::Expected<Sweep> read_sweep(SweepSource& source, std::size_t size_hint,
                                    std::string_view name) {
  try {
    detail::Lines lines(source, size_hint);
    return read_lines(lines, name);
  } catch (const detail::Refusal& refusal) {
    return refusal_error(name, refusal);
  } catch (const detail::SourceFailure&) {
    // SourceFailure carries no message, so the reason is asked of the source itself.
    const std::string why = source.failure();
    return outcome::Error::at(outcome::ErrorCode::io, text::escaped(name), ": " + why, why);
  }
}

outcome::Expected<Impedance> impedance_at(const Sweep& sweep, std::string_view name,
                                          double freq_mhz) {
  const std::vector<Sample>& s = sweep.samples;
  // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
  // refused as well. Past this point a sample at or above the frequency exists.
  if (s.empty() || !(freq_mhz >= s.front().freq_mhz && freq_mhz <= s.back().freq_mhz)) {
    std::string after = ": " + shown_number(freq_mhz) + " MHz is outside the sweep";
    if (!s.empty())
      after += " (" + shown_number(s.front().freq_mhz) + " to " + shown_number(s.back().freq_mhz) +
               " MHz)";
    return outcome::Error::at(outcome::ErrorCode::out_of_range, text::escaped(name), after);
  }
  auto above = std::lower_bound(s.begin(), s.end(), freq_mhz,
                                [](const Sample& a, double f) { return a.freq_mhz < f; });
  // Also settles the first sample's frequency, so the step back to the sample below stays within
  // the vector.
  if (above->freq_mhz == freq_mhz) return Impedance{above->r, above->x};
  const Sample& below = *(above - 1);
  // From 0 at the lower sample to 1 at the upper; strictly increasing frequencies keep the divisor
  // above zero. With R 50 at 10 MHz and 58 at 14 MHz, 11 MHz gives t = 0.25 and R = 0.75 * 50 +
  // 0.25 * 58 = 52.
  const double t = (freq_mhz - below.freq_mhz) / (above->freq_mhz - below.freq_mhz);
  // Clamped, so that rounding never takes a value past its neighbours (nor
  // past the largest double).
  auto between = [t](double a, double b) {
    return std::clamp((1 - t) * a + t * b, std::min(a, b), std::max(a, b));
  };
  return Impedance{between(below.r, above->r), between(below.x, above->x)};
}

std::string left_out_summary(const Sweep& sweep, std::string_view name, std::size_t width) {
  if (sweep.left_out == 0) return {};
  const LeftOut& first = sweep.first_left_out;
  const std::string at = shown_number(first.freq_mhz) + " MHz";
  std::string body = sweep.left_out == 1 ? "sample at " + at + " left out: "
                                         : std::to_string(sweep.left_out) +
                                               " samples left out; the first at " + at + ": ";
  body += first.open_circuit ? "an open circuit" : "R < 0";
  // A negative s11 marks a sample with no |S11| to show; R is given instead.
  const std::string detail = first.open_circuit ? ""
                             : first.s11 >= 0   ? " (|S11| " + shown_number(first.s11) + ")"
                                                : " (R " + shown_number(first.r) + " ohms)";
  std::string shown = text::escaped(name);
  const std::string place = ":" + std::to_string(first.line) + ": ";
  const std::size_t fixed = place.size() + body.size();  // all ASCII
  if (text::char_count(shown) + fixed + detail.size() <= width)
    return shown + place + body + detail;
  // The name from the left: "..." and as much of its end as fits, whole
  // characters only.
  const std::size_t room = width > fixed + 3 ? width - fixed : 3;
  if (text::char_count(shown) > room) {
    std::size_t keep = room - 3, from = shown.size();
    // Each turn steps back one character: the inner loop passes over UTF-8 continuation bytes
    // (10xxxxxx) to the byte that begins it, so the cut never splits one.
    while (keep > 0 && from > 0) {
      --from;
      while (from > 0 && (static_cast<unsigned char>(shown[from]) & 0xC0) == 0x80) --from;
      --keep;
    }
    shown = "..." + shown.substr(from);
  }
  return shown + place + body;
}

const char* format_name(SweepFormat format) {
  switch (format) {
    case SweepFormat::touchstone1:
      return "Touchstone 1.x";
    case SweepFormat::touchstone2:
      return "Touchstone 2.0";
    case SweepFormat::analyzer_csv:
      return "analyzer CSV";
  }
  return "?";
}

std::string shown_number(double v) {
  char buf[32];
  // to_chars ignores the locale and writes no terminating NUL, so the string is built from the
  // range up to end. Seven digits turn 1234567.8 into "1234568".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

}  // namespace measure
