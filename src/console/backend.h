// What sits under the console layer: something that shows the emulated screen
// and delivers key codes. The terminal backend talks to a real terminal; the
// scripted backend feeds keys from a list for tests.
#pragma once

#include <stdexcept>

#include "console/key_codes.h"
#include "console/screen.h"

namespace con {

// Key codes are the PC's: a byte for an ordinary key, and for an extended key
// (cursor, editing and function keys) two codes, 0 and then the scan code.
class Backend {
 public:
  virtual ~Backend() = default;

  // Brings the display up to date with `screen`, then waits (in the kernel,
  // costing no CPU) until something happens. Returns the next code: a key's,
  // 0 to 255; key::kPasteBegin (0x100) and key::kPasteEnd (0x101) around
  // pasted text; key::kUnshowable (0x102) for a character the screen cannot
  // show; or -1 when the wait ended without a key (a resize was handled, a
  // signal arrived), and callers simply ask again.
  virtual int show_and_wait(const Screen& screen) = 0;

  // Brings the display up to date with `screen` and returns at once: a code
  // that has already arrived, as show_and_wait would return it, or -1. For
  // work that runs a while and must show its progress and hear Esc. A
  // backend that cannot tell (the scripted one) never has a code waiting.
  virtual int show_and_poll(const Screen& screen) {
    (void)screen;
    return -1;
  }

  // The character the code show_and_wait or show_and_poll last returned was
  // typed (or pasted) as, where the terminal sent it as UTF-8: its code
  // point, which the code may not show (a look-alike's PC code, the minus
  // sign's '-', key::kUnshowable); 0 for any other code. For a path typed as
  // it is.
  virtual char32_t typed_character() const { return 0; }

  // Sounds the bell once.
  virtual void bell() = 0;
};

// Thrown out of show_and_wait when no key can ever come again: the terminal hung
// up or its input ended, or a test's list of keys ran out.
struct InputEnded : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace con
