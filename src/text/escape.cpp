#include "text/escape.h"

#include <cstdint>

namespace text {
namespace {

// The length of the valid UTF-8 sequence at s[i] and its code point; 0 when
// the byte there starts none (a stray continuation, an overlong form, a
// surrogate, beyond U+10FFFF, cut short).
std::size_t utf8_at(std::string_view s, std::size_t i, std::uint32_t& cp) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  std::size_t len;
  std::uint32_t min;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    min = 0x80;
    cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    min = 0x800;
    cp = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    min = 0x10000;
    cp = b & 0x07u;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char c = byte(i + k);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool is_control(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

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
  return s.substr(0, i);
}

}  // namespace text
