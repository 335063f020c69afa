#include "text/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace text {
namespace {

// The glyph of every code as the PC's video adapter draws it. Codes 1 to 31
// and 127 are the graphic symbols the adapter shows for control codes when
// they are put into video memory directly.
// clang-format off
constexpr char32_t kGlyph[256] = {
    // 0 to 31
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 32 to 127
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 128 to 175: accented letters, currency, punctuation
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 176 to 223: shades, box drawing, blocks
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 224 to 255: Greek letters and mathematical signs; 255 is a no-break space
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', 0x00A0,
};
// clang-format on

// Stand-ins for terminals that cannot show the glyphs: the nearest ASCII
// letter or sign, '+' '-' '|' for box drawing, '#' for shades and blocks.
constexpr char kAscii[256 + 1] =
    // 0 to 31
    " oo*****#o#mfdd*><|!PS_|^v><L-^v"
    // 32 to 127
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    // 128 to 175
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    // 176 to 223
    "###|++++++|+++++++++-++++++++=++"
    "+++++++++++#####"
    // 224 to 255
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";

static_assert(sizeof kAscii == 257, "one stand-in per code");

// Characters that look like a PC glyph and stand for it (cp437.h).
constexpr std::pair<char32_t, int> kLookAlikes[] = {
    {0x03B2, 225}, {0x03BC, 230}, {0x03D5, 237}, {0x2010, '-'}, {0x2011, '-'}, {0x2012, '-'},
    {0x2013, '-'}, {0x2126, 234}, {0x2205, 237}, {0x2208, 238}, {0x2211, 228}, {0x2212, '-'},
};

struct Entry {
  char32_t code_point;
  int code;
};

// Every glyph of codes 1 to 255 and every look-alike, sorted by code point.
const std::array<Entry, 255 + std::size(kLookAlikes)>& by_code_point() {
  static const auto table = [] {
    std::array<Entry, 255 + std::size(kLookAlikes)> t{};
    std::size_t n = 0;
    for (int code = 1; code < 256; ++code) t[n++] = {kGlyph[code], code};
    for (const auto& [cp, code] : kLookAlikes) t[n++] = {cp, code};
    std::sort(t.begin(), t.end(),
              [](const Entry& a, const Entry& b) { return a.code_point < b.code_point; });
    return t;
  }();
  return table;
}

}  // namespace

char32_t pc_glyph(std::uint8_t code) {
  return kGlyph[code];
}

char pc_ascii(std::uint8_t code) {
  return kAscii[code];
}

int pc_code_of(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return kNoPcCode;
  const auto& table = by_code_point();
  const auto* it =
      std::lower_bound(table.begin(), table.end(), cp,
                       [](const Entry& entry, char32_t value) { return entry.code_point < value; });
  return it != table.end() && it->code_point == cp ? it->code : kNoPcCode;
}

}  // namespace text
