// A file of the model that reaches the screen, which its layer may not: one
// way with each of VESPAD_INCLUDES_SCREEN (a screen header included) and
// VESPAD_CALLS_STATUS_LINE (the status line called, declared by hand as a
// file that cannot include its header would). Built against the model's
// layer alone neither builds; built against the whole program both do, so
// the layers and nothing else are what refuses them (CMakeLists.txt here).
#include <string>

#include "model/network.h"

#ifdef VESPAD_INCLUDES_SCREEN
#include "screen/status_line.h"
#endif

#ifdef VESPAD_CALLS_STATUS_LINE
namespace vespad {
void show_notice(const std::string& text);
}
#endif

int main() {
#ifdef VESPAD_CALLS_STATUS_LINE
  vespad::show_notice("the model has no business here");
#endif
  return vespad::network.elem_no;
}
