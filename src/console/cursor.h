// Hiding and showing the text cursor without changing its shape.
#pragma once

namespace vespad {

void hide_cursor();  // sets the hide bit of the cursor's start scan line
void show_cursor();  // clears it

}  // namespace vespad
