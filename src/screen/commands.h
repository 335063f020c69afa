// The commands on function keys F1 to F7 (scan codes 59 to 65), which no
// menu reads as a letter. Alt+1 to Alt+7 reach the program as F1 to F7.
#pragma once

#include "screen/status_line.h"

namespace vespad {

// True for the scan code of a function key that runs a command.
bool is_command_key(int scan_code);

// What read_menu_key gives when the key ran a command.
inline constexpr int kCommandRan = -2;

// The next key of a sub-menu (the element and load sub-menus): a key code,
// or for an extended key its scan code, which the menus take as a key of its
// own; F1 to F7 run their command from `where` and give kCommandRan.
int read_menu_key(Place where);

// Runs the command of `scan_code` from `where` (a menu); the menu then shows
// its prompt again as it was. A scan code that is no command does nothing.
void run_command_key(int scan_code, Place where);

}  // namespace vespad
