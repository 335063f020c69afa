// The same text is the same character everywhere it enters or leaves: typed
// on the keyboard, read from a network file's label, shown as the file name
// on row 2 and in the hard copy's footer, and written back to a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/key_decoder.h"
#include "screen/session.h"
#include "screen/status_line.h"
#include "store/network_file.h"
#include "text/screen_text.h"

namespace {

constexpr int kNone = -1;

int typed(const std::string& utf8) {
  con::KeyDecoder d;
  d.set_utf8(true);
  std::vector<int> out;
  for (char c : utf8) d.feed(static_cast<std::uint8_t>(c), out);
  return out.size() == 1 && out[0] != con::key::kUnshowable ? out[0] : kNone;
}

int in_label(const std::string& utf8) {
  std::string pc;
  std::size_t bad = 0;
  if (!store::label_from_utf8(utf8, pc, bad)) return kNone;
  return pc.size() == 1 ? static_cast<unsigned char>(pc[0]) : kNone - 1;
}

int on_row_two(const std::string& utf8) {
  std::vector<std::uint16_t> cells = vespad::file_name_cells(utf8, 48);
  if (cells.size() != 1) return kNone - 1;
  return cells[0] == '?' ? kNone : cells[0];
}

// The cell the hard copy's row 25 shows for the name, which follows the
// first dot (PC code 250) and a blank.
int in_footer(const std::string& utf8) {
  vespad::set_document_name(utf8);
  const std::vector<std::uint16_t> cells = text::cells_of_utf8(vespad::hard_copy_footer(0), '?');
  vespad::set_document_name("no file");
  std::size_t at = 0;
  while (at < cells.size() && cells[at] != 250) ++at;
  if (at + 3 >= cells.size() || cells[at + 3] != ' ') return kNone - 1;
  return cells[at + 2] == '?' ? kNone : cells[at + 2];
}

TEST(SameText, OneCharacterOneCodeEverywhere) {
  struct Case {
    const char* what;
    std::string utf8;
    int code;          // the PC code, or kNone where the PC set lacks it
    std::string back;  // what a file gets back for it
  };
  const Case cases[] = {
      {"micro sign", "\u00b5", 230, "\u00b5"},
      {"Greek small mu", "\u03bc", 230, "\u00b5"},
      {"Greek capital omega", "\u03a9", 234, "\u03a9"},
      {"ohm sign", "\u2126", 234, "\u03a9"},
      {"sharp s", "\u00df", 225, "\u00df"},
      {"Greek small beta", "\u03b2", 225, "\u00df"},
      {"degree", "\u00b0", 248, "\u00b0"},
      {"u diaeresis", "\u00fc", 129, "\u00fc"},
      {"box drawing", "\u2500", 196, "\u2500"},
      {"minus sign", "\u2212", '-', "-"},
      {"en dash", "\u2013", '-', "-"},

      {"Latin-1 without a PC glyph", "\u00d8", kNone, ""},
      {"a CJK ideograph", "\u4e2d", kNone, ""},
      {"beyond U+FFFF", "\U0001F600", kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(typed(c.utf8), c.code) << "keyboard";
    EXPECT_EQ(in_label(c.utf8), c.code) << "label";
    EXPECT_EQ(on_row_two(c.utf8), c.code) << "row 2";
    EXPECT_EQ(in_footer(c.utf8), c.code) << "hard copy footer";
    EXPECT_EQ(vespad::file_name_cells(c.utf8, 48), text::cells_of_utf8(c.utf8, '?'));
    if (c.code != kNone) {
      EXPECT_EQ(store::label_to_utf8(std::string(1, static_cast<char>(c.code))), c.back);
    }
  }
}

}  // namespace

// What only a Unicode cell can show (the em dash, which is no minus, the
// euro sign) has no key and no place in a label, but row 2 and the hard
// copy's footer show it alike.
TEST(SameText, UnicodeCellsOnRowTwoAndInTheFooterAlike) {
  for (const std::string utf8 : {"\u2014", "\u20ac", "\u2801"}) {
    SCOPED_TRACE(utf8);
    EXPECT_EQ(typed(utf8), kNone);
    EXPECT_EQ(in_label(utf8), kNone);
    const int cell = on_row_two(utf8);
    EXPECT_GE(cell, text::kFirstUnicodeCell);
    EXPECT_EQ(in_footer(utf8), cell);
  }
}
