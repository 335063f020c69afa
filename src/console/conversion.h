// The conversion of typed text to a number, independent of the locale.
#pragma once

#include <cstddef>
#include <string>

namespace vespad {

// The leading decimal number of `text` (optional blanks, sign, digits with at
// most one point, optional exponent); 0 when there is none. Reads decimal
// only, whatever the locale; no hexadecimal, infinity or not-a-number. A
// number beyond the range of a double gives +infinity or -infinity, so that
// every range check refuses it; one too small to be a normal double (an
// underflow, a subnormal result included) gives 0.
double text_to_double(const char* text);

// How many characters of `text` the leading number took, the blanks before it
// included; 0 when the text holds no number (text_to_double then gives 0).
std::size_t number_length(const char* text);

// What a notice says when `text` held more than its leading number, e.g.
// `read 1; ignored ",5"` for "1,5"; empty when only blanks follow the number
// or the text holds no number at all.
std::string reading_note(const char* text);

}  // namespace vespad
