// Text from outside (a file's content, a file name) as a message may show it
// on a terminal: no control character of it reaches the terminal, where it
// could move the cursor, set the clipboard or clear the screen, and a key or
// a value is quoted at a length a line can hold.
//
// Control characters are the C0 codes (U+0000 to U+001F), DEL (U+007F) and
// the C1 codes (U+0080 to U+009F); a byte that is not part of valid UTF-8 is
// shown as a byte, since a terminal that is not in UTF-8 takes 0x80 to 0x9F
// as the C1 codes themselves. Nothing of the rest of the program is included
// here: every layer may use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// How many characters of a key or a value a message quotes.
inline constexpr std::size_t kQuoteMax = 60;

// `s` with each control character written as an escape: tab, line feed and
// carriage return as \t, \n and \r, the others as \u001B, \u009B, and each
// byte that is not UTF-8 as \xFF. Everything else, backslashes included, is
// kept, so that escaping escaped text changes nothing. Always valid UTF-8.
std::string escaped(std::string_view s);

// `s` in double quotes, as a TOML basic string writes it (quotes and
// backslashes escaped too, control characters as escaped() writes them),
// with at most `max_chars` of its characters. A longer one is cut there and
// says so: "aaaa" (cut: 60 of 250000 characters).
std::string quoted(std::string_view s, std::size_t max_chars = kQuoteMax);

// The characters of `s` (a code point of valid UTF-8, or a byte that is not
// part of one, each counts one).
std::size_t char_count(std::string_view s);

// The first `n` characters of `s`, all of it when it is shorter.
std::string_view first_chars(std::string_view s, std::size_t n);

}  // namespace text
