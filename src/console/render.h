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
// a Unicode code point; it shows as '?' without UTF-8 (pages that draw such
// codes draw ASCII instead when the locale is not UTF-8) and where the
// locale does not give it one column, as for a wide character in a name.
char32_t cell_glyph(std::uint16_t code, bool utf8);

// How a cell with attribute `attr` shows, in every frame whoever draws it:
// a coloured background as reverse video, high intensity as bold, and the
// foreground colour of foreground_colour().
struct CellLook {
  bool bold = false, reverse = false;
  int colour = 0;
  bool operator==(const CellLook&) const = default;
};
CellLook cell_look(std::uint8_t attr);

// The PC colour (1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown) that a
// cell with attribute `attr` shows its character in on a terminal with
// colours, or 0 for the terminal's own colours: the foreground is light grey
// (7, the default) or black (0, the reverse attribute 0x70's), which show as
// plain or reverse video exactly as on a terminal without colours.
int foreground_colour(std::uint8_t attr);

// The screen draws 80x25 only, but a terminal may report any size up to
// 65535x65535, which curses would allocate (and at 32768 rows crash on). The
// size curses is told is the terminal's, capped at this in each direction;
// whether the screen fits is still decided on the terminal's own size.
inline constexpr int kMaxCursesSize = 256;
int size_told_to_curses(int terminal_size);

// True when a terminal of cols x rows can show the whole 80x25 screen.
bool terminal_fits(int cols, int rows);

// The notice shown instead of the screen on a terminal of cols x rows that is
// too small: its lines, each at most `cols` characters, at most `rows` lines,
// broken between words where it can be.
std::vector<std::string> size_notice(int cols, int rows);

}  // namespace con
