/*
 * Converts between UTF-8 bytes and code points. Utf8Reader::feed holds the decoding rules as a
 * small state machine over cp_, left_ and length_, and decode_utf8 runs a fresh reader over a
 * string from i, so both accept the same sequences. append_utf8 goes the other way, and utf8_of
 * wraps it for a single character.
 */
#include "text/utf8.h"

namespace text {
namespace {

bool is_continuation(std::uint8_t b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace

bool is_scalar(char32_t cp) {
  return cp <= kLastCodePoint && (cp < 0xD800 || cp > 0xDFFF);
}

Utf8Reader::Step Utf8Reader::feed(std::uint8_t byte, char32_t& cp) {
  if (is_continuation(byte)) {
    if (left_ == 0) return Step::malformed;  // a stray continuation byte
    cp_ = cp_ << 6 | (byte & 0x3Fu);
    if (--left_ > 0) return Step::more;
    // The least code point each length may hold, indexed by length_; a smaller one is an overlong
    // form. E0 80 80 gives 0, below 0x800, so it is malformed, but that shows only at its last
    // byte.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp_ < kLeast[length_] || !is_scalar(cp_)) return Step::malformed;
    cp = cp_;
    return Step::character;
  }
  // Not a continuation: whatever was unfinished is dropped.
  left_ = 0;
  if (byte < 0x80) {
    cp = byte;
    return Step::character;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    length_ = 2;
    cp_ = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    length_ = 3;
    cp_ = byte & 0x0Fu;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    length_ = 4;
    cp_ = byte & 0x07u;
  } else {
    return Step::malformed;  // 0xC0, 0xC1 and 0xF5 to 0xFF begin nothing
  }
  left_ = length_ - 1;
  return Step::more;
}

Decoded decode_utf8(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const Decoded invalid{byte(i), 1, false};
  Utf8Reader reader;
  char32_t cp = 0;
  for (std::size_t k = i; k < s.size(); ++k) {
    // Must come before feed, which would drop the cut character and start anew: C3 41 would then
    // return 'A' with length 2, hiding the bad C3.
    if (k > i && !is_continuation(byte(k))) return invalid;  // cut short
    switch (reader.feed(byte(k), cp)) {
      case Utf8Reader::Step::character:
        return {cp, k - i + 1, true};
      case Utf8Reader::Step::malformed:
        return invalid;
      case Utf8Reader::Step::more:
        break;
    }
  }
  return invalid;  // cut by the end of the text
}

void append_utf8(std::string& out, char32_t cp) {
  if (!is_scalar(cp)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits, then 6 and 6.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string utf8_of(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

}  // namespace text
