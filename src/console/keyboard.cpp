#include "console/keyboard.h"

#include <string>
#include <utility>

#include "console/console.h"
#include "console/conversion.h"
#include "console/key_codes.h"

namespace vespad {
namespace {

// Set once a pasted value was refused: the rest of that paste is dropped.
// The next paste clears it.
bool g_dropping_paste = false;
void tell(const std::string& text) {
  con::status_listener().entry_refused(text);
}

// What parts the values of a pasted row (", " too: the comma waits for its
// space).
bool is_separator(int code) {
  return code == '\t' || code == ' ' || code == ';';
}

// The pasted part of one entry: typed at the cursor as text, never acting
// as a key.
class PastedValue {
 public:
  PastedValue(char* inputs, std::int16_t limit, std::int16_t& i, PastedText mode)
      : inputs_(inputs), limit_(limit), i_(i), fields_(mode == PastedText::fields) {}

  // Takes one pasted code; true when a separator ended the entry.
  bool take(int code, bool starts) {
    if (starts) {
      g_dropping_paste = false;
      from_ = i_;
      comma_ = false;
    }
    if (g_dropping_paste) return false;
    if (from_ < 0) from_ = i_;
    if (!fields_) {
      if (code == '\t') code = ' ';
      if (code > 255) code = '?';
      type(code);
      return false;
    }
    if (comma_) {
      comma_ = false;
      if (code == ' ') return separator();
      if (!type(',')) return false;
    }
    if (is_separator(code)) return separator();
    if (code == ',') {
      comma_ = true;
      return false;
    }
    // Letters, S and H among them, and signs are text here: they stop the
    // number where they stand, so "1S5" or "1µ5" never reads as 15.
    if (code > 255) code = '?';  // a character the screen lacks
    if (code < 32) return false;
    type(code);
    return false;
  }

  // A key typed after the paste: a comma still held was the paste's last
  // character.
  void flush() {
    if (std::exchange(comma_, false) && !g_dropping_paste) type(',');
    from_ = -1;
  }

 private:
  char* inputs_;
  std::int16_t limit_;
  std::int16_t& i_;
  bool fields_;             // separators end the value
  std::int16_t from_ = -1;  // where the pasted part of the entry begins
  bool comma_ = false;      // a pasted ',' that a space may make a separator

  std::string pasted_text() const { return std::string(inputs_ + from_, inputs_ + i_); }

  bool type(int code) {
    if (i_ == limit_) {
      refuse(con::format("pasted value longer than %d characters: not taken", limit_));
      return false;
    }
    con::put_char(code);
    inputs_[i_++] = static_cast<char>(code);
    return true;
  }

  // A separator: before any pasted character it is skipped; after them it
  // ends the entry, unless what was pasted holds no number.
  bool separator() {
    if (i_ == from_) return false;
    std::string text = pasted_text();
    if (number_length(text.c_str()) == 0) {
      refuse("pasted \"" + text + "\" is no number: not taken");
      return false;
    }
    return true;
  }

  // The pasted part goes whole, and the rest of the paste with it; what was
  // typed before the paste stays.
  void refuse(const std::string& why) {
    while (i_ > from_) {
      --i_;
      con::put_text("\b \b");
    }
    beep();
    tell(why + "; the rest of the paste dropped");
    g_dropping_paste = true;
  }
};

}  // namespace

void beep() {
  con::put_text("\a");
}

void drop_rest_of_paste() {
  g_dropping_paste = true;
}

void read_entry(char* inputs, std::int16_t limit, PastedText pasted) {
  namespace key = con::key;
  std::int16_t i = 0;
  bool done = false;
  PastedValue paste(inputs, limit, i, pasted);
  while (!done) {
    con::TextKey got = con::read_text_key();  // waits for the key
    if (got.pasted) {
      done = paste.take(got.code, got.paste_starts);
      continue;
    }
    paste.flush();
    if (got.code > 255) {  // kUnshowable: a character the screen lacks
      beep();
      continue;
    }
    // The key is taken as a signed character: codes 128 to 255 are negative.
    signed char ch = static_cast<signed char>(got.code);
    bool full = i == limit;
    signed char upper = (ch >= 'a' && ch <= 'z') ? static_cast<signed char>(ch - 32) : ch;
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
void read_load_cell(std::int16_t pos, std::int16_t line, double* data, std::string* typed) {
  char buffer[130];
  con::go_to(pos, line);
  con::put_text("          ");
  con::go_to(pos, line);
  con::put_text("| ");
  read_entry(buffer, 7);
  *data = text_to_double(buffer);
  if (typed) *typed = buffer;
}

}  // namespace vespad
