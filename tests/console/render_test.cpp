// The screen as the terminal shows it: the glyph a cell is drawn with and
// the too-small notice.
#include "console/render.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

#include "text/cp437.h"

namespace {

// Every glyph must take one column, or a row would push the rest of the
// screen out of place.
TEST(CellGlyph, EveryPcGlyphIsOneColumnWide) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int code = 1; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(con::cell_glyph(static_cast<std::uint8_t>(code), true))),
              1);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(CellGlyph, CodesFromUnicodeShowWhereTheyTakeOneColumn) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  struct Case {
    std::uint16_t code;
    char32_t utf8, elsewhere;
  };
  const Case cases[] = {
      {0x2800, U'\u2800', U'?'},                             // braille, the chart's dots
      {0x28FF, U'\u28FF', U'?'}, {0x20AC, U'\u20AC', U'?'},  // a euro sign in a file's name
      {0x2B50, U'?', U'?'},                                  // a star, two columns wide
      {0x094D, U'?', U'?'},  // a combining mark, no column of its own
      {0x0378, U'?', U'?'},  // unassigned
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("code " + std::to_string(k.code));
    EXPECT_EQ(con::cell_glyph(k.code, true), k.utf8);
    EXPECT_EQ(con::cell_glyph(k.code, false), k.elsewhere);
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
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(con::cell_glyph(c, true), text::pc_glyph(c));
    EXPECT_EQ(con::cell_glyph(c, false), static_cast<char32_t>(text::pc_ascii(c)));
  }
}

TEST(TerminalSize, FitsFromEightyByTwentyFive) {
  struct Row {
    int cols, rows;
    bool fits;
  };
  const Row rows[] = {{80, 25, true},  {81, 25, true},  {200, 60, true}, {79, 25, false},
                      {80, 24, false}, {60, 20, false}, {0, 0, false},   {120, 10, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.cols) + "x" + std::to_string(row.rows));
    EXPECT_EQ(con::terminal_fits(row.cols, row.rows), row.fits);
  }
}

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
  std::vector<std::string> lines = con::size_notice(60, 20);
  std::string joined;
  for (const std::string& line : lines) joined += (joined.empty() ? "" : " ") + line;
  EXPECT_EQ(joined, "vespad needs a terminal of at least 80x25; this one is 60x20.");
  // Broken between words, not inside one.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "60x20.");

  EXPECT_EQ(con::size_notice(79, 24).size(), 1u);
  EXPECT_TRUE(con::size_notice(0, 10).empty());
  EXPECT_TRUE(con::size_notice(10, 0).empty());
}

}  // namespace
