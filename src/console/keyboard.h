// Keyboard input of the program: the bell, the line editor that every typed
// value goes through, the cell entry of the load table, and the conversion of
// typed text to a number.
#pragma once

#include <cstdint>

namespace vespad {

// Sounds the bell: the program's only error signal.
void beep();

// Reads a text of at most `limit` characters at the cursor, echoing it.
// Backspace erases; S or s abandons the entry (empty text); H and h are
// dropped; keys beyond the limit ring. On return inputs[0..limit-1] holds the
// typed characters padded with spaces and inputs[limit] is NUL.
void get_kybrd(char* inputs, std::int16_t limit);

// Blanks the load cell whose left border is at (pos, line), reopens it with
// "| ", reads up to 7 characters there and stores their value through data.
void get_data(std::int16_t pos, std::int16_t line, double* data);

// The leading decimal number of `text` (optional blanks, sign, digits with at
// most one point, optional exponent); 0 when there is none. Reads decimal
// only, whatever the locale; no hexadecimal, infinity or not-a-number. A
// number beyond the range of a double gives 0, like no number at all; one
// too small to represent gives 0 as well.
double text_to_double(const char* text);

}  // namespace vespad
