#include "text/screen_text.h"

#include <algorithm>
#include <iterator>

#include "text/cp437.h"
#include "text/utf8.h"

namespace text {
namespace {

struct Range {
  char32_t first, last;
};

// From U+0100 to U+FFFF, what does not take one column of its own, sorted.
constexpr Range kNotOneColumn[] = {
    {0x0300, 0x036F},  // combining diacritical marks
    {0x0483, 0x0489},  // combining Cyrillic
    {0x0591, 0x05C7},  // Hebrew points
    {0x0610, 0x061A},  // Arabic marks
    {0x061C, 0x061C},  // Arabic letter mark
    {0x064B, 0x065F},  // Arabic marks
    {0x1100, 0x115F},  // Hangul leading consonants (wide)
    {0x1AB0, 0x1AFF},  // combining marks extended
    {0x1DC0, 0x1DFF},  // combining marks supplement
    {0x200B, 0x200F},  // zero-width characters, direction marks
    {0x2028, 0x202E},  // separators, direction embeddings and overrides
    {0x2060, 0x206F},  // word joiner, invisible operators, direction isolates
    {0x20D0, 0x20FF},  // combining marks for symbols
    {0x2E80, 0x303E},  // CJK radicals, punctuation (wide)
    {0x3041, 0x33FF},  // kana, CJK compatibility (wide)
    {0x3400, 0x4DBF},  // CJK extension A (wide)
    {0x4E00, 0x9FFF},  // CJK ideographs (wide)
    {0xA000, 0xA4CF},  // Yi (wide)
    {0xAC00, 0xD7A3},  // Hangul syllables (wide)
    {0xD800, 0xF8FF},  // surrogates, private use
    {0xF900, 0xFAFF},  // CJK compatibility ideographs (wide)
    {0xFE00, 0xFE0F},  // variation selectors
    {0xFE20, 0xFE2F},  // combining half marks
    {0xFE30, 0xFE4F},  // CJK compatibility forms (wide)
    {0xFEFF, 0xFEFF},  // zero-width no-break space
    {0xFF00, 0xFF60},  // full-width forms (wide)
    {0xFFE0, 0xFFE6},  // full-width signs (wide)
    {0xFFF0, 0xFFFC},  // specials: annotation controls, object replacement
    {0xFFFE, 0xFFFF},  // non-characters (U+FFFD, the replacement sign, shows)
};

bool one_column(char32_t cp) {
  const auto* it =
      std::upper_bound(std::begin(kNotOneColumn), std::end(kNotOneColumn), cp,
                       [](char32_t value, const Range& range) { return value < range.first; });
  return it == std::begin(kNotOneColumn) || cp > std::prev(it)->last;
}

}  // namespace

int cell_of(char32_t cp) {
  const int code = pc_code_of(cp);
  if (code != kNoPcCode) return code;
  if (cp < kFirstUnicodeCell || cp > 0xFFFF || !one_column(cp)) return kNoCell;
  return static_cast<int>(cp);
}

char32_t cell_glyph(std::uint16_t cell) {
  return cell >= kFirstUnicodeCell ? char32_t{cell} : pc_glyph(static_cast<std::uint8_t>(cell));
}

std::vector<std::uint16_t> cells_of_utf8(std::string_view utf8, std::uint16_t unshowable) {
  std::vector<std::uint16_t> cells;
  for (std::size_t i = 0; i < utf8.size();) {
    const Decoded d = decode_utf8(utf8, i);
    i += d.length;
    const int cell = d.valid ? cell_of(d.code_point) : kNoCell;
    cells.push_back(cell == kNoCell ? unshowable : static_cast<std::uint16_t>(cell));
  }
  return cells;
}

std::string pc_text_of_utf8(std::string_view utf8, char unshowable) {
  std::string out;
  for (std::uint16_t cell : cells_of_utf8(utf8, kFirstUnicodeCell))
    out += cell < kFirstUnicodeCell ? static_cast<char>(cell) : unshowable;
  return out;
}

std::string utf8_of_pc_text(std::string_view pc_text) {
  std::string out;
  for (char c : pc_text) append_utf8(out, pc_glyph(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace text
