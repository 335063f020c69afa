#include "measure/sweep_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "text/escape.h"

namespace measure::detail {

namespace {

// The buffer a source is read into at first, and the least room a refill
// makes: a line longer than that grows it.
constexpr std::size_t kChunk = std::size_t{256} << 10;
// The least room a read is given.
constexpr std::size_t kLeastRead = 4096;

}  // namespace

Lines::Lines(std::string_view text)
    : data_(text.data()), capacity_(text.size()), end_(text.size()), size_hint_(text.size()) {}

Lines::Lines(SweepSource& source, std::size_t size_hint)
    : source_(&source), size_hint_(size_hint), eof_(false), keep_(true) {}

void Lines::refill() {
  char* buffer = owned_.get();
  if (!keep_ && begin_ > 0) {
    // What was taken goes; the line begun moves to the front.
    std::memmove(buffer, buffer + begin_, end_ - begin_);
    dropped_ += begin_;
    end_ -= begin_;
    if (lf_ != std::string_view::npos) {
      if (lf_ >= begin_) {
        lf_ -= begin_;
      } else {  // taken: the search starts again at the line begun
        lf_ = std::string_view::npos;
        searched_ = begin_;
      }
    }
    searched_ = searched_ > begin_ ? searched_ - begin_ : 0;
    begin_ = 0;
  }
  // A text known to be small gets a buffer of its size (and room to see
  // its end); a larger one pieces of kChunk, grown where a line is longer.
  if (capacity_ - end_ < kLeastRead) {
    const std::size_t grown = capacity_ == 0 && size_hint_ > 0 && size_hint_ < kChunk
                                  ? size_hint_ + kLeastRead
                                  : std::max(kChunk, capacity_ * 2);
    std::unique_ptr<char[]> bigger(new char[grown]);  // not zeroed: it is written before it is read
    if (end_ > 0) std::memcpy(bigger.get(), buffer, end_);
    owned_ = std::move(bigger);
    buffer = owned_.get();
    capacity_ = grown;
  }
  const long got = source_->read(buffer + end_, capacity_ - end_);
  if (got < 0) throw SourceFailure{};
  if (got == 0) eof_ = true;
  end_ += static_cast<std::size_t>(got);
  read_ += static_cast<std::size_t>(got);
  data_ = buffer;
  if (read_ > kMaxSweepBytes)
    throw Refusal{number_ + 1, 1,
                  "a sweep of more than " + std::to_string(kMaxSweepBytes) +
                      " bytes: more than the " + std::to_string(kMaxSweepBytes >> 20) +
                      " MiB read"};
}

std::size_t Lines::line_end() {
  // The next LF is searched for once, from where the last search stopped;
  // a CR before it ends the line first. Both with memchr, so each byte is
  // looked at twice at most whatever the line ends.
  if (lf_ == std::string_view::npos || lf_ < begin_) {
    const std::size_t from = std::max(begin_, lf_ == std::string_view::npos ? searched_ : begin_);
    const void* lf = from < end_ ? std::memchr(data_ + from, '\n', end_ - from) : nullptr;
    lf_ = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data_)
             : std::string_view::npos;
    searched_ = end_;
  }
  const std::size_t limit = lf_ == std::string_view::npos ? end_ : lf_;
  const void* cr = limit > begin_ ? std::memchr(data_ + begin_, '\r', limit - begin_) : nullptr;
  return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data_) : limit;
}

bool Lines::next(std::string_view& line) {
  if (done_) return false;
  while (true) {
    const std::size_t end = line_end();
    if (end < end_) {
      // A CR last in the buffer may be the first half of a CRLF.
      if (data_[end] == '\r' && end + 1 == end_ && !eof_) {
        refill();
        continue;
      }
      ++number_;
      line = std::string_view(data_ + begin_, end - begin_);
      const bool crlf = data_[end] == '\r' && end + 1 < end_ && data_[end + 1] == '\n';
      begin_ = end + (crlf ? 2 : 1);
      if (begin_ == end_ && eof_) done_ = true;
      return true;
    }
    if (!eof_) {
      refill();
      continue;
    }
    done_ = true;
    // A last line end is not followed by another, empty line.
    if (begin_ == end_ && number_ > 0) return false;
    ++number_;
    line = std::string_view(data_ + begin_, end_ - begin_);
    begin_ = end_;
    return true;
  }
}

std::string_view Lines::start(std::size_t n) {
  while (end_ < n && !eof_) refill();
  return std::string_view(data_, std::min(n, end_));
}

void Lines::drop_start(std::size_t n) {
  origin_ = begin_ = searched_ = std::min(n, end_);
}

void Lines::rewind() {
  begin_ = searched_ = origin_;
  lf_ = std::string_view::npos;
  number_ = 0;
  done_ = false;
  keep_ = false;
}

std::size_t column_of(std::string_view line, const char* at) {
  const auto bytes = static_cast<std::size_t>(at - line.data());
  return text::char_count(line.substr(0, bytes)) + 1;
}

void refuse(std::size_t number, std::string_view line, const char* at, std::string what) {
  throw Refusal{number, column_of(line, at), std::move(what)};
}

std::string_view trimmed(std::string_view s) {
  // A byte order mark where a line or a field begins is passed over like a
  // space: texts joined together bring theirs along, and it cannot be seen.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.starts_with(kBom)))
    s.remove_prefix(s.front() == kBom.front() ? kBom.size() : 1);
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
  if (plain_decimal(word.data(), word.data() + word.size(), v) == word.data() + word.size())
    return v;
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

std::size_t SampleSink::column(std::size_t line_number, std::string_view line, const char* at,
                               std::size_t given) {
  if (given != 0) return given;
  if (at == line.data()) return 1;
  // Along one line the count goes on from the last column found, so that
  // a line of many wrapped samples is walked once.
  if (line_number != column_line_ || line.data() != column_start_ || at < column_at_) {
    column_line_ = line_number;
    column_start_ = column_at_ = line.data();
    column_chars_ = 0;
  }
  column_chars_ +=
      text::char_count(std::string_view(column_at_, static_cast<std::size_t>(at - column_at_)));
  column_at_ = at;
  return column_chars_ + 1;
}

void SampleSink::take(double freq_mhz, double r, double x, std::size_t line_number,
                      std::string_view line, const char* at, double s11_squared,
                      std::size_t given_column) {
  auto here = [&](std::string what) -> Refusal {
    return Refusal{line_number, column(line_number, line, at, given_column), std::move(what)};
  };
  if (freq_mhz < 0) throw here("a frequency is not negative");
  if (!std::isfinite(freq_mhz))  // a finite number of GHz beyond a double's MHz
    throw here("a frequency too large for any sweep");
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
    throw here("frequency " + shown_number(freq_mhz) + " MHz is not above the previous sample's " +
               shown_number(last_freq_) + " MHz (frequencies must increase)");
  }
  if (written_ == kMaxSamples)
    throw here("more than " + std::to_string(kMaxSamples) + " samples: the most a sweep may hold");
  before_last_ = last_freq_;
  last_freq_ = freq_mhz;
  last_line_ = line_number;
  last_column_ = column(line_number, line, at, given_column);
  ++written_;
  if (lines_) reserve_room();
  const bool infinite = !std::isfinite(r) || !std::isfinite(x);
  if (infinite || r < 0) {
    // An |S11|² beyond a double names no |S11| that could be shown.
    const double s11 = s11_squared < 0 || s11_squared == INFINITY ? -1 : std::sqrt(s11_squared);
    if (out_.left_out == 0)
      out_.first_left_out = {line_number, freq_mhz, infinite, infinite ? 0.0 : r, s11};
    ++out_.left_out;
    if (out_.notices.size() + 1 >= kMaxNotices && extra_ > 0) {
      ++extra_;  // only counted
      return;
    }
    notice(line_number, last_column_,
           "the sample at " + shown_number(freq_mhz) + " MHz is left out: " +
               (infinite ? std::string("its impedance is infinite (an open circuit)")
                         : "its resistance comes out negative (" + shown_number(r) + " ohms" +
                               (s11 < 0 ? "" : "; |S11| = " + shown_number(s11)) + ")"));
    return;
  }
  out_.samples.push_back({freq_mhz, r + 0.0, x + 0.0});  // + 0.0: no negative zero
}

void SampleSink::reserve_room() {
  // Room for the samples once 64 of them show how many bytes a sample
  // takes, from there to the end of the text; what is reserved and never
  // written costs no memory.
  constexpr std::size_t kShown = kReserveAfter;
  if (written_ == 1) first_offset_ = lines_->offset();
  if (written_ != kShown + 1 || lines_->size_hint() <= lines_->offset()) return;
  const std::size_t taken = lines_->offset() - first_offset_;
  if (taken == 0) return;
  const double per_sample = static_cast<double>(taken) / kShown;
  const double more = static_cast<double>(lines_->size_hint() - lines_->offset()) / per_sample;
  const std::size_t room =
      std::min(kMaxSamples, out_.samples.size() + static_cast<std::size_t>(more * 1.02) + 16);
  if (room > out_.samples.capacity()) out_.samples.reserve(room);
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
