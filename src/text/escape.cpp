/*
 * Walks raw bytes one character at a time to make text for a message. Escaping and quoting share
 * one step, add_char, which appends a character and moves the index past it. Counting and cutting
 * step with the same decoder, so a cut falls between characters and agrees with the counts
 * quoted() prints.
 */
#include "text/escape.h"

#include <cstdint>

#include "text/utf8.h"

namespace text {
namespace {

// The length of the valid UTF-8 sequence at s[i] and its code point; 0 when
// the byte there starts none.
std::size_t utf8_at(std::string_view s, std::size_t i, std::uint32_t& cp) {
  const Decoded d = decode_utf8(s, i);
  cp = d.code_point;
  return d.valid ? d.length : 0;
}

bool is_control(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Writes the highest digit first, padded with zeros: 0x1B in 4 digits gives 001B.
void add_hex(std::string& out, const char* prefix, std::uint32_t v, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += prefix;
  for (int d = digits - 1; d >= 0; --d) out += kHex[(v >> (4 * d)) & 0xFu];
}

// Appends s[i...] (one character) escaped, advancing i; `in_quotes` escapes
// quotes and backslashes too.
void add_char(std::string& out, std::string_view s, std::size_t& i, bool in_quotes) {
  std::uint32_t cp = 0;
  const std::size_t len = utf8_at(s, i, cp);
  if (len == 0) {
    add_hex(out, "\\x", static_cast<unsigned char>(s[i]), 2);
    // Passing just one byte lets a valid character after a bad one show whole: FF 41 becomes \xFF
    // and then A.
    ++i;
    return;
  }
  if (cp == '\t') {
    out += "\\t";
  } else if (cp == '\n') {
    out += "\\n";
  } else if (cp == '\r') {
    out += "\\r";
  } else if (is_control(cp)) {
    add_hex(out, "\\u", cp, 4);
  } else if (in_quotes && (cp == '"' || cp == '\\')) {
    out += '\\';
    out += static_cast<char>(cp);
  } else {
    out.append(s.substr(i, len));
  }
  i += len;
}

}  // namespace

std::string escaped(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) add_char(out, s, i, false);
  return out;
}

std::string quoted(std::string_view s, std::size_t max_chars) {
  const std::string_view shown = first_chars(s, max_chars);
  std::string out = "\"";
  for (std::size_t i = 0; i < shown.size();) add_char(out, shown, i, true);
  out += '"';
  // Both sizes are in bytes, but `shown` is a prefix of `s`, so they differ exactly when
  // characters were left out.
  if (shown.size() < s.size())
    out += " (cut: " + std::to_string(max_chars) + " of " + std::to_string(char_count(s)) +
           " characters)";
  return out;
}

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  std::uint32_t cp = 0;
  for (std::size_t i = 0; i < s.size(); ++n) {
    const std::size_t len = utf8_at(s, i, cp);
    // A bad byte has length 0 and must still advance `i`, or the loop would not end.
    i += len == 0 ? 1 : len;
  }
  return n;
}

std::string_view first_chars(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  std::uint32_t cp = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) {
    const std::size_t len = utf8_at(s, i, cp);
    i += len == 0 ? 1 : len;
  }
  // A view into the caller's bytes, valid only while they live.
  return s.substr(0, i);
}

}  // namespace text
