#include "console/cursor.h"

#include "console/console.h"

namespace vespad {
namespace {

constexpr std::uint8_t kHideBit = 0x20;

// Reads the cursor shape (function 3, page 0) and sets it again (function 1)
// with only the hide bit of the start line changed.
void set_hide_bit(bool hidden) {
  con::VideoRegs regs;
  regs.ah = 3;
  regs.bh = 0;
  con::video_service(regs);
  std::uint8_t start = regs.ch, end = regs.cl;
  con::VideoRegs set;
  set.ah = 1;
  set.ch = hidden ? static_cast<std::uint8_t>(start | kHideBit)
                  : static_cast<std::uint8_t>(start & ~kHideBit);
  set.cl = end;
  con::video_service(set);
}

}  // namespace

void curoff() {
  set_hide_bit(true);
}
void curon() {
  set_hide_bit(false);
}

}  // namespace vespad
