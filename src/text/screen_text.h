// What the screen can show. A cell holds a PC code (0 to 255, code page
// 437) or, from kFirstUnicodeCell up, a Unicode code point drawn as itself
// (the chart's braille dots, a file name's €). Text from outside comes to
// the screen through here, so that the same character is the same cell on
// every row and in every file the program writes.
//
// A character can be shown when it has a PC code (cp437.h, look-alikes
// included), or when it lies from U+0100 to U+FFFF and takes exactly one
// column: not a control, not a combining mark, a zero-width or a
// direction-changing format character (which would move or reorder what
// follows), not a wide character (CJK, Hangul, full-width forms), not a
// private-use or a non-character. A code point from U+0080 to U+00FF
// without a PC glyph (Ø, ©) cannot be a cell, since those cells are PC
// codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text {

inline constexpr std::uint16_t kFirstUnicodeCell = 256;

// The cell that shows `cp`, or kNoCell.
inline constexpr int kNoCell = -1;
int cell_of(char32_t cp);

// The character a cell shows: the glyph of a PC code, or the code point
// itself from kFirstUnicodeCell up.
char32_t cell_glyph(std::uint16_t cell);

// A cell for each character of UTF-8 text (and each byte that is not
// UTF-8), `unshowable` where the screen cannot show it.
std::vector<std::uint16_t> cells_of_utf8(std::string_view utf8, std::uint16_t unshowable);

// UTF-8 text as PC codes, a byte a character, as a row of PC text holds
// it: the same characters as cells_of_utf8, and `unshowable` also for one
// the screen shows only as a Unicode cell.
std::string pc_text_of_utf8(std::string_view utf8, char unshowable);

// PC text (a byte a code) as UTF-8, each code as its glyph.
std::string utf8_of_pc_text(std::string_view pc_text);

}  // namespace text
