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
// (key::kUnshowable) rings. On return inputs[0..limit-1] holds the typed
// characters padded with spaces and inputs[limit] is NUL.
//
// Pasted text is typed as text and never acts as a key: its letters (S and H
// too) and signs stay in the entry, where they end the number, and a
// character the screen lacks stands as '?', so a paste never makes a number
// that was not in it. A separator (a tab, a space, ';', or a comma followed
// by a space) after pasted characters ends the entry as Enter would, and the
// rest of the paste goes on to the next entry: a pasted row fills the
// prompts that follow in turn; separators before them are skipped. A pasted
// value longer than the entry, or one ended by a separator that holds no
// number, is refused whole: its characters are erased (what was typed
// before the paste stays), the bell rings, the entry notice says why, and
// the rest of that paste is dropped.
//
// With PastedText::whole (an entry that takes a list) a paste is one value:
// its separators are typed as text, a tab as a blank.
enum class PastedText { fields, whole };
void read_entry(char* inputs, std::int16_t limit, PastedText pasted = PastedText::fields);

// Drops what is left of the paste being read (until the next paste): the
// callers of read_entry call it when they refuse a value.
void drop_rest_of_paste();

// Blanks the load cell whose left border is at (pos, line), reopens it with
// "| ", reads up to 7 characters there and stores their value through data;
// the typed text (7 characters, padded with blanks) through `typed` if given.
void read_load_cell(std::int16_t pos, std::int16_t line, double* data,
                    std::string* typed = nullptr);

}  // namespace vespad
