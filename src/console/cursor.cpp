#include "console/cursor.h"

#include "console/console.h"

namespace vespad {
namespace {

constexpr std::uint8_t kHideBit = 0x20;

// Sets the cursor shape again with only the hide bit of the start line
// changed.
void set_hide_bit(bool hidden) {
  con::CursorShape shape = con::cursor_shape();
  shape.start = hidden ? static_cast<std::uint8_t>(shape.start | kHideBit)
                       : static_cast<std::uint8_t>(shape.start & ~kHideBit);
  con::set_cursor_shape(shape);
}

}  // namespace

void hide_cursor() {
  set_hide_bit(true);
}
void show_cursor() {
  set_hide_bit(false);
}

}  // namespace vespad
