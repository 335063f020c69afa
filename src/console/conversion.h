// The conversion of typed text to a number, independent of the locale.
#pragma once

namespace vespad {

// The leading decimal number of `text` (optional blanks, sign, digits with at
// most one point, optional exponent); 0 when there is none. Reads decimal
// only, whatever the locale; no hexadecimal, infinity or not-a-number. A
// number beyond the range of a double gives 0, like no number at all; one
// too small to represent gives 0 as well.
double text_to_double(const char* text);

}  // namespace vespad
