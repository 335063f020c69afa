#include "console/cp437.h"

namespace con {
namespace {

// The glyph of every code as the PC's video adapter draws it. Codes 1 to 31
// and 127 are the graphic symbols the adapter shows for control codes when
// they are put into video memory directly.
// clang-format off
constexpr const char* kUtf8[256] = {
    // 0 to 31
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    // 32 to 127
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    // 128 to 175: accented letters, currency, punctuation
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    // 176 to 223: shades, box drawing, blocks
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    // 224 to 255: Greek letters and mathematical signs; 255 is a no-break space
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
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

}  // namespace

const char* cp437_utf8(std::uint8_t code) {
  return kUtf8[code];
}

char cp437_ascii(std::uint8_t code) {
  return kAscii[code];
}

}  // namespace con
