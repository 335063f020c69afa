// The key codes the program sees, named once. They are the PC's: a byte for
// an ordinary key, and for an extended key (cursor, editing and function
// keys) two codes, kExtended and then the key's scan code.
#pragma once

namespace con::key {

// Ordinary keys.
inline constexpr int kExtended = 0;  // an extended key's scan code follows
inline constexpr int kBell = 7;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kCtrlO = 15;  // attach a sweep (the load menu)
inline constexpr int kCtrlP = 16;  // hard copy of the screen
inline constexpr int kCtrlR = 18;  // redo
inline constexpr int kCtrlT = 20;  // an element of two parts (the element menu)
inline constexpr int kCtrlU = 21;  // undo
inline constexpr int kEsc = 27;

// Scan codes of the extended keys.
inline constexpr int kScanCtrlAt = 3;
inline constexpr int kScanF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr int kScanF2 = 60;
inline constexpr int kScanF3 = 61;
inline constexpr int kScanF4 = 62;
inline constexpr int kScanF5 = 63;
inline constexpr int kScanF6 = 64;
inline constexpr int kScanF7 = 65;
inline constexpr int kScanHome = 71;
inline constexpr int kScanUp = 72;
inline constexpr int kScanPgUp = 73;
inline constexpr int kScanLeft = 75;
inline constexpr int kScanRight = 77;
inline constexpr int kScanEnd = 79;
inline constexpr int kScanDown = 80;
inline constexpr int kScanPgDn = 81;
inline constexpr int kScanIns = 82;
inline constexpr int kScanDel = 83;
inline constexpr int kScanF11 = 133;
inline constexpr int kScanF12 = 134;

// Not keys: a backend marks pasted text by putting it between these two
// codes, which lie outside the byte range, so the console can tell a paste
// from typing. Between them come only the text up to its first line break,
// without control characters, at most 256 codes: printable codes (32 to 126,
// and 128 to 255 for the glyphs above ASCII) and kUnshowable. Every
// kPasteBegin is followed by a kPasteEnd, also when the terminal's end marker
// is lost.
inline constexpr int kPasteBegin = 0x100;
inline constexpr int kPasteEnd = 0x101;
// A character typed (or pasted) that the screen's character set cannot show:
// a typed value refuses it with the bell, a menu ignores it.
inline constexpr int kUnshowable = 0x102;

}  // namespace con::key
