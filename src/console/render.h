// How the terminal backend shows the emulated screen, as pure functions of
// the screen and the terminal: the glyph of a cell and the notice shown while
// the terminal is too small.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace con {

// The character a cell with `code` shows: in a UTF-8 locale the Unicode code
// point of its PC glyph, elsewhere its ASCII stand-in. A code from 256 up is
// a Unicode code point; without UTF-8 it shows as '?' (pages that draw such
// codes draw ASCII instead when the locale is not UTF-8).
char32_t cell_glyph(std::uint16_t code, bool utf8);

// True when a terminal of cols x rows can show the whole 80x25 screen.
bool terminal_fits(int cols, int rows);

// The notice shown instead of the screen on a terminal of cols x rows that is
// too small: its lines, each at most `cols` characters, at most `rows` lines,
// broken between words where it can be.
std::vector<std::string> size_notice(int cols, int rows);

}  // namespace con
