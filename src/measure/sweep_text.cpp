#include "measure/sweep_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "text/escape.h"

namespace measure::detail {

bool Lines::next(std::string_view& line) {
  if (done_) return false;
  std::size_t end = 0;
  while (end < rest_.size() && rest_[end] != '\n' && rest_[end] != '\r') ++end;
  ++number_;
  line = rest_.substr(0, end);
  if (end == rest_.size()) {
    done_ = true;
    // A last line end is not followed by another, empty line.
    return !line.empty() || number_ == 1;
  }
  std::size_t skip =
      (rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n') ? 2 : 1;
  rest_.remove_prefix(end + skip);
  if (rest_.empty()) done_ = true;
  return true;
}

std::size_t column_of(std::string_view line, const char* at) {
  const auto bytes = static_cast<std::size_t>(at - line.data());
  return text::char_count(line.substr(0, bytes)) + 1;
}

void refuse(std::size_t number, std::string_view line, const char* at, std::string what) {
  throw Refusal{number, column_of(line, at), std::move(what)};
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view before_comment(std::string_view line, char mark) {
  std::size_t at = line.find(mark);
  return trimmed(at == std::string_view::npos ? line : line.substr(0, at));
}

bool next_word(std::string_view& rest, std::string_view& word) {
  std::size_t begin = 0;
  while (begin < rest.size() && (rest[begin] == ' ' || rest[begin] == '\t')) ++begin;
  if (begin == rest.size()) {
    rest = rest.substr(rest.size());
    return false;
  }
  std::size_t end = begin;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  word = rest.substr(begin, end - begin);
  rest.remove_prefix(end);
  return true;
}

std::optional<double> number_of(std::string_view word) {
  // from_chars takes no '+', and would take "inf", "nan" and a bare "-".
  if (word.size() > 1 && word[0] == '+' && word[1] != '-' && word[1] != '+') word.remove_prefix(1);
  std::string_view digits = word.substr(!word.empty() && word[0] == '-' ? 1 : 0);
  if (digits.empty() || !(digits[0] == '.' || (digits[0] >= '0' && digits[0] <= '9')))
    return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec == std::errc::result_out_of_range && end == word.data() + word.size()) {
    // Too small for a double is zero; too large is no number of a sweep.
    std::size_t e = word.find_first_of("eE");
    if (e != std::string_view::npos && e + 1 < word.size() && word[e + 1] == '-') return 0.0;
    return std::nullopt;
  }
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void z_of_s(double re, double im, double mag2, double r0, double& r, double& x) {
  const double d = (1 - re) * (1 - re) + im * im;
  r = d == 0 ? INFINITY : r0 * (1 - mag2) / d;
  x = d == 0 ? INFINITY : r0 * 2 * im / d;
}

void SampleSink::add(double freq_mhz, double r, double x, std::size_t line_number,
                     std::string_view line, const char* at, double s11) {
  if (freq_mhz < 0) refuse(line_number, line, at, "a frequency is not negative");
  if (!std::isfinite(freq_mhz))  // a finite number of GHz beyond a double's MHz
    refuse(line_number, line, at, "a frequency too large for any sweep");
  if (written_ > 0 && !(freq_mhz > last_freq_)) {
    // The sample that breaks the run is the last one when it stands above
    // this one while the one before it stands below (a slip in one
    // frequency: 0.9745, 9.755, 0.976); otherwise it is this one.
    if (written_ > 1 && last_freq_ > freq_mhz && before_last_ < freq_mhz)
      throw Refusal{last_line_, last_column_,
                    "frequency " + shown_number(last_freq_) +
                        " MHz is out of order: above the next sample's " + shown_number(freq_mhz) +
                        " MHz, which follows the one before it at " + shown_number(before_last_) +
                        " MHz (frequencies must increase)"};
    refuse(line_number, line, at,
           "frequency " + shown_number(freq_mhz) + " MHz is not above the previous sample's " +
               shown_number(last_freq_) + " MHz (frequencies must increase)");
  }
  if (written_ == kMaxSamples)
    refuse(line_number, line, at,
           "more than " + std::to_string(kMaxSamples) + " samples: the most a sweep may hold");
  before_last_ = last_freq_;
  last_freq_ = freq_mhz;
  last_line_ = line_number;
  last_column_ = at == line.data() ? 1 : column_of(line, at);
  ++written_;
  const bool infinite = !std::isfinite(r) || !std::isfinite(x);
  if (infinite || r < 0) {
    if (out_.left_out == 0) out_.first_left_out = {line_number, freq_mhz, infinite, r, s11};
    ++out_.left_out;
    if (out_.notices.size() + 1 >= kMaxNotices && extra_ > 0) {
      // Only counted: the text, and the column (a walk along what may be a
      // long line of wrapped samples), are not needed.
      ++extra_;
      return;
    }
    notice(line_number, column_of(line, at),
           "the sample at " + shown_number(freq_mhz) + " MHz is left out: " +
               (infinite ? std::string("its impedance is infinite (an open circuit)")
                         : "its resistance comes out negative (" + shown_number(r) + " ohms" +
                               (s11 < 0 ? "" : "; |S11| = " + shown_number(s11)) + ")"));
    return;
  }
  out_.samples.push_back({freq_mhz, r + 0.0, x + 0.0});  // + 0.0: no negative zero
}

void SampleSink::notice(std::size_t line, std::size_t column, const std::string& what,
                        bool reading) {
  std::string text = text::escaped(name_) + ":" + std::to_string(line) + ":" +
                     std::to_string(column) + ": " + what;
  if (reading && out_.reading_notices.size() < kMaxNotices) out_.reading_notices.push_back(text);
  if (out_.notices.size() + 1 < kMaxNotices) {
    out_.notices.push_back(std::move(text));
  } else {
    if (extra_ == 0) last_ = std::move(text);
    ++extra_;
  }
}

void SampleSink::finish(std::size_t end_line) {
  if (out_.samples.empty()) {
    if (written_ == 0) throw Refusal{end_line, 1, "no samples: the sweep holds no data"};
    throw Refusal{end_line, 1,
                  "no usable sample: all " + std::to_string(written_) +
                      " have a negative resistance or an infinite impedance"};
  }
  if (extra_ == 1)
    out_.notices.push_back(std::move(last_));
  else if (extra_ > 1)
    out_.notices.push_back(text::escaped(name_) + ": " + std::to_string(extra_) +
                           " more notices like these (" + std::to_string(out_.left_out) +
                           " samples left out in all)");
}

}  // namespace measure::detail
