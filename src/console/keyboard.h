// Keyboard input of the program: the bell, the line editor that every typed
// value goes through and the cell entry of the load table.
#pragma once

#include <cstdint>
#include <string>

#include "console/conversion.h"

namespace vespad {

// Sounds the bell: the program's only error signal.
void beep();

// Reads a text of at most `limit` characters at the cursor, echoing it.
// Backspace erases; S or s abandons the entry (empty text); H and h are
// dropped; keys beyond the limit ring; a character the screen cannot show
// (key::kUnshowable) rings. Pasted text is typed as it comes, except that
// its S, H, control characters and codes above 127 are dropped, so a paste
// never ends or abandons the entry; a paste too long rings once. On return
// inputs[0..limit-1] holds the typed characters padded with spaces and
// inputs[limit] is NUL.
void get_kybrd(char* inputs, std::int16_t limit);

// Blanks the load cell whose left border is at (pos, line), reopens it with
// "| ", reads up to 7 characters there and stores their value through data;
// the typed text (7 characters, padded with blanks) through `typed` if given.
void get_data(std::int16_t pos, std::int16_t line, double* data, std::string* typed = nullptr);

}  // namespace vespad
