#include "console/keyboard.h"

#include "console/console.h"
#include "console/conversion.h"

namespace vespad {
namespace {

constexpr signed char bkup = 8;
constexpr signed char enter = 13;

}  // namespace

void beep() {
  con::put_text("\a");
}

void get_kybrd(char* inputs, std::int16_t limit) {
  std::int16_t i = 0;
  bool done = false;
  while (!done) {
    while (!con::key_waiting()) {
    }
    // The key is taken as a signed character: codes 128 to 255 are negative.
    signed char ch = static_cast<signed char>(con::read_key());
    bool full = i == limit;
    signed char upper = (ch >= 'a' && ch <= 'z') ? static_cast<signed char>(ch - 32) : ch;
    if (ch == enter) {
      done = true;
    } else if (upper == 'S') {
      i = 0;
      done = true;
    } else if (upper == 'H') {
      // dropped
    } else if (ch == bkup && (full || i > 0)) {
      --i;
      con::put_text("\b \b");
    } else if (full) {
      beep();
      if (ch == 0) con::read_key();  // the scan code of an extended key
    } else if (ch == 0) {
      con::read_key();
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
