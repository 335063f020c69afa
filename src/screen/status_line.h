// Row 25, the status line: at rest a key bar naming the keys that work where
// the user is; after an event a notice (why a value was refused, that a hard
// copy was appended, that results need Z0) that stays until the next key.
#pragma once

#include <string>

namespace vespad {

// Where the user is, for the key bar.
enum class Place {
  main_menu,  // the main menu
  elements,   // the element sub-menu
  loads,      // the load sub-menu
  entry,      // inside a typed value or a one-key prompt
};

// Shows `text` on row 25 until the next key arrives.
void show_notice(const std::string& text);

// Shows the key bar for `place` on row 25 (unless a notice is showing).
void show_key_bar(Place place);

}  // namespace vespad
