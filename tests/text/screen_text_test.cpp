// What the screen can show: the cell of each character, text as cells and
// as PC text, and PC text back to UTF-8.
#include "text/screen_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/cp437.h"

namespace {

// Runs tables of characters and strings through the cell and PC text functions, then sweeps U+0000
// to U+FFFF to see that cell_of and cell_glyph agree. In the expected cells, numbers below 0x100
// are PC codes and numbers from 0x100 up are the code points themselves. Strings follow the same
// mapping, with '?' put in where a character has no cell or no PC code.
TEST(ScreenText, CellOfACharacter) {
  struct Case {
    const char* what;
    char32_t cp;
    int cell;
  };
  // U+00D8 gets no cell, although it is printable: the number 0xD8 already means a PC code, so the
  // code point can't serve as its own cell. From 0x100 up there is no such clash.
  const Case cases[] = {
      {"ASCII", U'a', 'a'},
      {"a PC glyph", U'°', 248},
      {"a control code's picture", U'☺', 1},
      {"a look-alike", 0x03BC, 230},
      {"a control", U'\t', text::kNoCell},
      {"DEL", 0x7F, text::kNoCell},
      {"a C1 control", 0x85, text::kNoCell},
      {"Latin-1 without a PC glyph", 0xD8, text::kNoCell},
      {"the first Unicode cell", 0x100, 0x100},
      {"euro sign", 0x20AC, 0x20AC},
      {"braille", 0x2801, 0x2801},
      {"the last one-column BMP sign", 0xFFFD, 0xFFFD},
      {"combining acute", 0x0301, text::kNoCell},
      {"zero-width space", 0x200B, text::kNoCell},
      {"right-to-left override", 0x202E, text::kNoCell},
      {"first strong isolate", 0x2068, text::kNoCell},
      {"a CJK ideograph (two columns)", 0x4E2D, text::kNoCell},
      {"a Hangul syllable (two columns)", 0xAC00, text::kNoCell},
      {"full-width A", 0xFF21, text::kNoCell},
      {"private use", 0xE000, text::kNoCell},
      {"byte order mark", 0xFEFF, text::kNoCell},
      {"non-character", 0xFFFF, text::kNoCell},
      {"beyond U+FFFF", 0x1F600, text::kNoCell},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text::cell_of(c.cp), c.cell);
  }
}

TEST(ScreenText, CellsOfUtf8) {
  constexpr std::uint16_t q = '?';
  struct Case {
    const char* what;
    std::string in;
    std::vector<std::uint16_t> cells;
  };
  // A replacement stands for one decoded unit: the four bytes of U+1F600 give one '?', while the
  // stray 0xFF and the lone lead byte 0xC3 give one each. A two-column character also gives a
  // single '?'.
  const Case cases[] = {
      {"ASCII", "a/b", {'a', '/', 'b'}},
      {"PC set", "µ°", {230, 248}},
      {"Greek mu as the PC's micro", "\u03bc", {230}},
      {"beyond the PC set", "€⠁", {0x20AC, 0x2801}},
      {"Latin-1 without a PC glyph", "\xc3\x98", {q}},
      {"not UTF-8, a byte each", "a\xff\xc3", {'a', q, q}},
      {"control code", "a\tb", {'a', q, 'b'}},
      {"beyond U+FFFF", "\xf0\x9f\x98\x80", {q}},
      {"a wide character", "\u4e2d.toml", {q, '.', 't', 'o', 'm', 'l'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text::cells_of_utf8(c.in, q), c.cells);
  }
}

TEST(ScreenText, PcTextAndBack) {
  struct Case {
    const char* what;
    std::string utf8, pc;
  };
  const Case cases[] = {
      {"ASCII", "tower-2.toml", "tower-2.toml"},
      {"PC characters", "\u00b5-match \u03a9", "\xe6-match \xea"},
      {"look-alikes", "\u03bcH \u2126 \u22125", "\xe6H \xea -5"},
      {"a Unicode cell has no PC code", "\u20ac1", "?1"},
      {"not UTF-8", "\xff", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text::pc_text_of_utf8(c.utf8, '?'), c.pc);
  }
  // PC text back to UTF-8: each code as its glyph, 0 as a blank.
  EXPECT_EQ(text::utf8_of_pc_text(std::string("50\xea \xe6H\x18", 7) + std::string(1, '\0')),
            "50Ω µH↑ ");
  // Every code 1 to 255 goes there and back.
  std::string all;
  // Code 0 is left out because it becomes a blank, which would come back as a space.
  for (int code = 1; code < 256; ++code) all += static_cast<char>(code);
  EXPECT_EQ(text::pc_text_of_utf8(text::utf8_of_pc_text(all), '?'), all);
}

TEST(ScreenText, EveryCellShowsTheCharacterItWasMadeOf) {
  for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
    const int cell = text::cell_of(cp);
    // Skipped before the cast below, so that kNoCell is never narrowed to a cell number.
    if (cell == text::kNoCell) continue;
    const char32_t shown = text::cell_glyph(static_cast<std::uint16_t>(cell));
    // A look-alike shows as the PC's glyph, which is its own cell.
    ASSERT_EQ(text::cell_of(shown), cell) << static_cast<unsigned long>(cp);
    // Only a character with a PC code may show as another one: U+03BC has cell 230, which shows as
    // U+00B5. Without a PC code the glyph must be the character itself.
    if (text::pc_code_of(cp) == text::kNoPcCode) {
      ASSERT_EQ(shown, cp);
    }
  }
}

}  // namespace
