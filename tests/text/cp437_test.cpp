// The PC character set: the glyph of each code, its ASCII stand-in, and the
// way back from Unicode, look-alikes included.
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "text/utf8.h"

namespace {

TEST(Cp437, KnownGlyphsAndStandIns) {
  struct Row {
    int code;
    const char* utf8;
    char ascii;
  };
  // Code 0 shows as a plain space and 255 as a no-break space, written as an escape because it
  // would look just like the blank of code 32.
  const Row rows[] = {
      {0, " ", ' '},   {1, "☺", 'o'},        {3, "♥", '*'},   {7, "•", '*'},   {13, "♪", 'd'},
      {16, "►", '>'},  {17, "◄", '<'},       {24, "↑", '^'},  {25, "↓", 'v'},  {26, "→", '>'},
      {27, "←", '<'},  {31, "▼", 'v'},       {32, " ", ' '},  {'A', "A", 'A'}, {'~', "~", '~'},
      {127, "⌂", '^'}, {128, "Ç", 'C'},      {129, "ü", 'u'}, {154, "Ü", 'U'}, {155, "¢", 'c'},
      {156, "£", 'L'}, {159, "ƒ", 'f'},      {164, "ñ", 'n'}, {168, "¿", '?'}, {174, "«", '<'},
      {175, "»", '>'}, {176, "░", '#'},      {178, "▓", '#'}, {179, "│", '|'}, {180, "┤", '+'},
      {186, "║", '|'}, {187, "╗", '+'},      {191, "┐", '+'}, {192, "└", '+'}, {196, "─", '-'},
      {197, "┼", '+'}, {205, "═", '='},      {206, "╬", '+'}, {217, "┘", '+'}, {218, "┌", '+'},
      {219, "█", '#'}, {223, "▀", '#'},      {224, "α", 'a'}, {225, "ß", 'B'}, {227, "π", 'p'},
      {230, "µ", 'u'}, {234, "Ω", 'O'},      {236, "∞", '8'}, {241, "±", '+'}, {242, "≥", '>'},
      {243, "≤", '<'}, {246, "÷", '/'},      {248, "°", 'o'}, {251, "√", 'v'}, {253, "²", '2'},
      {254, "■", '#'}, {255, "\u00a0", ' '},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("code " + std::to_string(row.code));
    EXPECT_EQ(text::utf8_of(text::pc_glyph(static_cast<std::uint8_t>(row.code))), row.utf8);
    EXPECT_EQ(text::pc_ascii(static_cast<std::uint8_t>(row.code)), row.ascii);
  }
}

// A slip in the table (a glyph left out, one shifted to its neighbour's
// place) shows as a code that is ASCII, a control or a duplicate, and then
// the way back would give another code than the one it came from.
TEST(Cp437, EveryCodeHasItsOwnGlyphAndComesBackFromIt) {
  std::set<char32_t> seen;
  // Code 0 stays out of the loop: its glyph is the space that 32 also has, so it would fail the
  // duplicate check and come back as 32. It is checked by itself below.
  for (int code = 1; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const char32_t cp = text::pc_glyph(static_cast<std::uint8_t>(code));
    // 127 belongs to the other branch, since its glyph is the house and not the DEL control.
    if (code >= 32 && code < 127) {
      EXPECT_EQ(cp, static_cast<char32_t>(code));
    } else {
      // 0xA0 is the no-break space of code 255, the lowest glyph allowed outside ASCII; the values
      // from 0x7F to 0x9F below it are controls.
      EXPECT_GE(cp, 0xA0u) << "a control code or ASCII stands for a PC glyph";
    }
    EXPECT_TRUE(seen.insert(cp).second) << "glyph also used by another code";
    EXPECT_EQ(text::pc_code_of(cp), code);
  }
  EXPECT_EQ(text::pc_glyph(0), U' ');
  EXPECT_EQ(text::pc_code_of(U' '), 32) << "the blank is 32, never 0";
}

TEST(Cp437, StandInsArePrintableAscii) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    char c = text::pc_ascii(static_cast<std::uint8_t>(code));
    EXPECT_GE(c, ' ');
    EXPECT_LE(c, '~');
    // A printable ASCII code must stand for itself, while 127 gives '^' for the house.
    if (code >= 32 && code < 127) {
      EXPECT_EQ(c, code);
    }
  }
}

// The way back takes several characters to one code, so it is no strict inverse: U+03BC gives 230,
// but the glyph of 230 is U+00B5. The argument is a Unicode code point and not a PC code, which is
// why 0x0001 is refused although code 1 has a glyph.
TEST(Cp437, LookAlikesAndWhatHasNoCode) {
  struct Case {
    const char* what;
    char32_t cp;
    int code;
  };
  // The last two rows probe the range: 0x1F600 does not fit in 16 bits, so a lookup that narrowed
  // it would search for 0xF600 instead, and 0x110000 is one past the last Unicode code point,
  // 0x10FFFF.
  const Case cases[] = {
      {"micro sign", 0x00B5, 230},
      {"Greek small mu", 0x03BC, 230},
      {"Greek capital omega", 0x03A9, 234},
      {"ohm sign", 0x2126, 234},
      {"sharp s", 0x00DF, 225},
      {"Greek small beta", 0x03B2, 225},
      {"Greek capital sigma", 0x03A3, 228},
      {"n-ary summation", 0x2211, 228},
      {"Greek small phi", 0x03C6, 237},
      {"phi symbol", 0x03D5, 237},
      {"empty set", 0x2205, 237},
      {"Greek small epsilon", 0x03B5, 238},
      {"element of", 0x2208, 238},
      {"hyphen", 0x2010, '-'},
      {"non-breaking hyphen", 0x2011, '-'},
      {"figure dash", 0x2012, '-'},
      {"en dash", 0x2013, '-'},
      {"minus sign", 0x2212, '-'},
      {"em dash: punctuation", 0x2014, text::kNoPcCode},
      {"NUL", 0x0000, text::kNoPcCode},
      {"a C0 control, not the smiley", 0x0001, text::kNoPcCode},
      {"DEL, not the house", 0x007F, text::kNoPcCode},
      {"a C1 control", 0x009B, text::kNoPcCode},
      {"Latin-1 without a PC glyph", 0x00D8, text::kNoPcCode},
      {"euro sign", 0x20AC, text::kNoPcCode},
      {"beyond the BMP", 0x1F600, text::kNoPcCode},
      {"not a code point", 0x110000, text::kNoPcCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text::pc_code_of(c.cp), c.code);
  }
}

}  // namespace
