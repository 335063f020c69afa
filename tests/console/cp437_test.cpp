// The PC glyphs as the terminal shows them: the code page's Unicode text, the
// ASCII stand-ins, the glyph a cell is drawn with, and the too-small notice.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>

#include "console/render.h"

namespace {

// Decodes one UTF-8 sequence; returns the code point, or -1 when the text is
// not exactly one well-formed code point.
long decode_one(const char* text) {
  // Bytes are read as unsigned, because char may be signed and a lead byte such as 0xE2 would then
  // compare as a negative number.
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t len = std::strlen(text);
  // The lead byte fixes the length. A continuation byte in first place, or the lead of a four-byte
  // sequence, gives 0 and so -1; an empty text asks for one byte, has none, and fails the length
  // check as well.
  int need = p[0] < 0x80 ? 1 : (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3 : 0;
  if (need == 0 || len != static_cast<std::size_t>(need)) return -1;
  long cp = need == 1 ? p[0] : need == 2 ? (p[0] & 0x1F) : (p[0] & 0x0F);
  for (int i = 1; i < need; ++i) {
    if ((p[i] & 0xC0) != 0x80) return -1;
    // Each continuation byte adds its low six bits. For E2 98 BA the lead gives 2, then 0x98, then
    // 0x263A, the face of code 1.
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  return cp;
}

TEST(Cp437, KnownGlyphsAndStandIns) {
  struct Row {
    int code;
    const char* utf8;
    char ascii;
  };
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
    // The code is in the trace and the texts are compared by content, so a failing row names both
    // the code and the glyph found.
    EXPECT_STREQ(con::cp437_utf8(static_cast<std::uint8_t>(row.code)), row.utf8);
    EXPECT_EQ(con::cp437_ascii(static_cast<std::uint8_t>(row.code)), row.ascii);
  }
}

// A slip in the table (a glyph left out, one shifted to its neighbour's
// place) shows as a code that is ASCII, malformed or a duplicate.
TEST(Cp437, EveryCodeHasItsOwnGlyph) {
  // Holds the code points met so far; insert reports false for one already there, which is how a
  // glyph used twice is noticed.
  std::set<long> seen;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const char* text = con::cp437_utf8(static_cast<std::uint8_t>(code));
    long cp = decode_one(text);
    // Fatal, since the -1 of a malformed text would otherwise go into the set and make the next
    // malformed one look like a duplicate.
    ASSERT_GE(cp, 0) << "not one UTF-8 code point";
    // The range stops before 127, which is not ASCII's delete here but the glyph U+2302, so it has
    // to pass the check for PC glyphs.
    if (code >= 32 && code < 127) {
      EXPECT_EQ(cp, code);
    } else if (code != 0) {
      // 0xA0 itself is allowed: code 255 is the no-break space, U+00A0.
      EXPECT_GE(cp, 0xA0) << "a control code or ASCII stands for a PC glyph";
    }
    // Code 0 is drawn as a blank, the same code point as code 32, so it is left out of the search
    // for duplicates.
    if (code != 0) {
      EXPECT_TRUE(seen.insert(cp).second) << "glyph also used by another code";
    }
  }
}

TEST(Cp437, StandInsArePrintableAscii) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    char c = con::cp437_ascii(static_cast<std::uint8_t>(code));
    EXPECT_GE(c, ' ');
    EXPECT_LE(c, '~');
    if (code >= 32 && code < 127) {
      EXPECT_EQ(c, code);
    }
  }
}

// Every glyph must take one column, or a row would push the rest of the
// screen out of place.
TEST(Cp437, EveryGlyphIsOneColumnWide) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  // Copied before the next setlocale call, which may overwrite the string that the query returned.
  std::string saved = old ? old : "C";
  // wcwidth answers by the LC_CTYPE locale, and in the plain C locale it may call the PC glyphs
  // unprintable, so the test needs a UTF-8 one.
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int code = 1; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    // Demanding exactly 1 refuses a wide glyph (2), a combining one (0) and an unprintable one
    // (-1) in one comparison.
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(con::cell_glyph(static_cast<std::uint8_t>(code), true))),
              1);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(CellGlyph, UnicodeInUtf8AsciiElsewhere) {
  EXPECT_EQ(con::cell_glyph(24, true), U'↑');
  EXPECT_EQ(con::cell_glyph(25, true), U'↓');
  EXPECT_EQ(con::cell_glyph(196, true), U'─');
  EXPECT_EQ(con::cell_glyph(0, true), U' ');
  EXPECT_EQ(con::cell_glyph(24, false), U'^');
  EXPECT_EQ(con::cell_glyph(25, false), U'v');
  // The spelled-out arrows could pass with a second, differing table; this loop ties each of the
  // 256 cells to the two code page functions.
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(static_cast<long>(con::cell_glyph(c, true)), decode_one(con::cp437_utf8(c)));
    EXPECT_EQ(con::cell_glyph(c, false), static_cast<char32_t>(con::cp437_ascii(c)));
  }
}

TEST(TerminalSize, FitsFromEightyByTwentyFive) {
  struct Row {
    int cols, rows;
    bool fits;
  };
  // Both sides of each limit are tried, and a terminal that is ample one way but short the other,
  // 120x10, must still be refused.
  const Row rows[] = {{80, 25, true},  {81, 25, true},  {200, 60, true}, {79, 25, false},
                      {80, 24, false}, {60, 20, false}, {0, 0, false},   {120, 10, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.cols) + "x" + std::to_string(row.rows));
    EXPECT_EQ(con::terminal_fits(row.cols, row.rows), row.fits);
  }
}

// A line break takes the place of a blank, so the notice is compared with its blanks removed; the
// result then does not depend on where the lines were broken.
std::string without_blanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// However small the terminal, the notice stays inside it and loses nothing
// but what does not fit below its last row.
TEST(TerminalSize, NoticeFitsTheTerminalItDescribes) {
  struct Row {
    int cols, rows;
    bool whole;  // room for all of it
  };
  // The full notice is about 60 characters. Two rows of 20 cannot hold it, and at 5 columns even
  // "vespad" has to be split inside the word.
  const Row rows[] = {{79, 25, true}, {60, 20, true}, {30, 5, true}, {12, 40, true},
                      {20, 2, false}, {5, 3, false},  {1, 1, false}};
  for (const Row& row : rows) {
    std::string size = std::to_string(row.cols) + "x" + std::to_string(row.rows);
    SCOPED_TRACE(size);
    const std::string full =
        without_blanks("vespad needs a terminal of at least 80x25; this one is " + size + ".");
    std::vector<std::string> lines = con::size_notice(row.cols, row.rows);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), static_cast<std::size_t>(row.rows));
    std::string shown;
    for (const std::string& line : lines) {
      // The notice is ASCII, so its size in bytes is also its width in columns.
      EXPECT_LE(line.size(), static_cast<std::size_t>(row.cols)) << line;
      EXPECT_FALSE(line.empty());
      EXPECT_NE(line.front(), ' ') << line;
      shown += without_blanks(line);
    }
    if (row.whole)
      EXPECT_EQ(shown, full);
    else
      EXPECT_EQ(full.rfind(shown, 0), 0u) << shown;
  }
}

TEST(TerminalSize, NoticeNamesBothSizesWhenThereIsRoom) {
  // The sentence has 61 characters, one more than the width, so just its last word moves to a
  // second line; at 79 columns it fits on one.
  std::vector<std::string> lines = con::size_notice(60, 20);
  std::string joined;
  for (const std::string& line : lines) joined += (joined.empty() ? "" : " ") + line;
  EXPECT_EQ(joined, "vespad needs a terminal of at least 80x25; this one is 60x20.");
  // Broken between words, not inside one.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "60x20.");

  EXPECT_EQ(con::size_notice(79, 24).size(), 1u);
  // With no columns or no rows there is no cell to write in, so the notice has no lines at all,
  // not one empty line.
  EXPECT_TRUE(con::size_notice(0, 10).empty());
  EXPECT_TRUE(con::size_notice(10, 0).empty());
}

}  // namespace
