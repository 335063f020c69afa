// The PC character set (code page 437) as terminals can show it.
#pragma once

#include <cstdint>

namespace con {

// UTF-8 text of the glyph the PC shows for `code` (code 0 shows as a blank).
const char* cp437_utf8(std::uint8_t code);

// A printable ASCII stand-in for `code`, for terminals without UTF-8:
// codes 32 to 126 are themselves, the arrows 24 and 25 are '^' and 'v', and so on.
char cp437_ascii(std::uint8_t code);

}  // namespace con
