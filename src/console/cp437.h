// The PC character set's ASCII stand-ins, for the pages that draw without
// UTF-8; the character set itself is text/cp437.h.
#pragma once

#include <cstdint>

#include "text/cp437.h"

namespace con {

inline char cp437_ascii(std::uint8_t code) {
  return text::pc_ascii(code);
}

}  // namespace con
