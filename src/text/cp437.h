// The PC character set (code page 437): the glyph of each code, its ASCII
// stand-in, and the way back from Unicode.
//
// The way back takes the glyph of each code 1 to 255 to that code, and a
// few characters that look the same, and that keyboards, character maps and
// typeset text offer in their stead, to the same code:
//
//   Greek small mu U+03BC           230, as the micro sign U+00B5
//   Greek small beta U+03B2         225, as the sharp s U+00DF
//   N-ary summation U+2211          228, as Greek capital sigma U+03A3
//   ohm sign U+2126                 234, as Greek capital omega U+03A9
//   phi symbol U+03D5, empty set
//   U+2205                          237, as Greek small phi U+03C6
//   element of U+2208               238, as Greek small epsilon U+03B5
//   hyphen U+2010, non-breaking
//   hyphen U+2011, figure dash
//   U+2012, en dash U+2013, minus
//   sign U+2212                     '-', so that a number copied from a
//                                   typeset page keeps its sign
//
// The em dash U+2014 is punctuation, not a minus: it has no code.
// A control character (U+0000 to U+001F, U+007F to U+009F) has no code:
// the glyphs of codes 1 to 31 and 127 are the PC's pictures (☺, ↑, ⌂), not
// the controls. Code 0 shows as a blank and nothing maps to it.
#pragma once

#include <cstdint>

namespace text {

// The code point of the glyph the PC shows for `code`.
char32_t pc_glyph(std::uint8_t code);

// A printable ASCII stand-in for `code`, for terminals without UTF-8:
// codes 32 to 126 are themselves, the arrows 24 and 25 are '^' and 'v', and so on.
char pc_ascii(std::uint8_t code);

// The PC code (1 to 255) that shows `cp`, or kNoPcCode.
inline constexpr int kNoPcCode = -1;
int pc_code_of(char32_t cp);

}  // namespace text
