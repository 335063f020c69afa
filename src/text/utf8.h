// UTF-8, one code point at a time.
//
// The rule for bytes that are not UTF-8 is the same everywhere: a sequence
// is well formed when its lead byte is 0x00 to 0x7F, 0xC2 to 0xF4, it has
// the continuation bytes (0x80 to 0xBF) its lead byte asks for, and it is
// neither an overlong form, nor a surrogate (U+D800 to U+DFFF), nor beyond
// U+10FFFF. Anything else is malformed, one byte at a time: a decoder of a
// string gives each such byte on its own as invalid and goes on at the next
// byte, so that a cut character, a stray continuation byte or a Latin-1
// byte costs only itself and the text after it decodes as it should.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// The largest code point of Unicode.
inline constexpr char32_t kLastCodePoint = 0x10FFFF;

// U+FFFD, written in place of a value that is not a character.
inline constexpr char32_t kReplacement = 0xFFFD;

// One character read from a string: its code point and the bytes it took;
// for a byte that starts no well-formed sequence, `valid` is false,
// `length` is 1 and `code_point` is the byte's value.
struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;
  bool valid = false;
};

// The character at s[i]; i must be less than s.size().
Decoded decode_utf8(std::string_view s, std::size_t i);

// Whether `cp` is a Unicode scalar value (what UTF-8 may hold): up to
// U+10FFFF and not a surrogate.
bool is_scalar(char32_t cp);

// Appends the UTF-8 of `cp`; a value that is not a scalar value is written
// as U+FFFD, so that what comes out is always valid UTF-8.
void append_utf8(std::string& out, char32_t cp);
std::string utf8_of(char32_t cp);

// Reads UTF-8 a byte at a time, as a terminal sends it, keeping what a
// character cut by a pause has so far. The same rule as decode_utf8: a
// byte that cannot go on with the character in progress drops it, and a
// lead byte then starts a new one.
class Utf8Reader {
 public:
  enum class Step {
    character,  // the byte completed one: it is in `cp`
    more,       // the byte is part of a character still unfinished
    malformed,  // the byte (and any unfinished character) is dropped
  };
  Step feed(std::uint8_t byte, char32_t& cp);
  // Drops the unfinished character, if any.
  void reset() { left_ = 0; }
  bool unfinished() const { return left_ > 0; }

 private:
  char32_t cp_ = 0;
  int left_ = 0;    // continuation bytes still expected
  int length_ = 0;  // bytes of the character being read
};

}  // namespace text
