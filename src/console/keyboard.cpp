#include "console/keyboard.h"

#include "console/console.h"
#include "console/conversion.h"
#include "console/key_codes.h"

namespace vespad {

void beep() {
  con::put_text("\a");
}

void get_kybrd(char* inputs, std::int16_t limit) {
  namespace key = con::key;
  std::int16_t i = 0;
  bool done = false;
  bool paste_rang = false;  // this paste has already rung for overflowing
  while (!done) {
    con::TextKey got = con::read_text_key();  // waits for the key
    if (got.code > 255) {                     // kUnshowable: a character the screen lacks
      beep();
      continue;
    }
    // The key is taken as a signed character: codes 128 to 255 are negative.
    signed char ch = static_cast<signed char>(got.code);
    bool full = i == limit;
    signed char upper = (ch >= 'a' && ch <= 'z') ? static_cast<signed char>(ch - 32) : ch;
    if (got.pasted) {
      // Pasted text is typed, but never ends or abandons the entry: S and H
      // are dropped like the control characters and the codes above 127, and
      // a paste too long for the field rings once.
      if (got.paste_starts) paste_rang = false;
      if (upper == 'S' || upper == 'H' || ch < 32) continue;
      if (full) {
        if (!paste_rang) beep();
        paste_rang = true;
        continue;
      }
      con::put_char(static_cast<unsigned char>(ch));
      inputs[i] = ch;
      ++i;
      continue;
    }
    if (ch == key::kEnter) {
      done = true;
    } else if (upper == 'S') {
      i = 0;
      done = true;
    } else if (upper == 'H') {
      // dropped
    } else if (ch == key::kBackspace && (full || i > 0)) {
      --i;
      con::put_text("\b \b");
    } else if (full) {
      beep();
      if (ch == key::kExtended) con::read_text_key();  // the scan code of an extended key
    } else if (ch == key::kExtended) {
      con::read_text_key();
    } else if (ch >= 32) {  // 32 to 127; 128 to 255 are negative
      con::put_char(static_cast<unsigned char>(ch));
      inputs[i] = ch;
      ++i;
    }
  }
  for (; i < limit; ++i) inputs[i] = ' ';
  inputs[limit] = '\0';
}

void get_data(std::int16_t pos, std::int16_t line, double* data, std::string* typed) {
  char buffer[130];
  con::go_to(pos, line);
  con::put_text("          ");
  con::go_to(pos, line);
  con::put_text("| ");
  get_kybrd(buffer, 7);
  *data = text_to_double(buffer);
  if (typed) *typed = buffer;
}

}  // namespace vespad
