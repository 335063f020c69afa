// Hiding and showing the text cursor without changing its shape.
#pragma once

namespace vespad {

void curoff();  // sets the hide bit of the cursor's start scan line
void curon();   // clears it

}  // namespace vespad
