/*
 * Repeats a caller's read step until its text ends the entry, keeps the old value or gives a
 * number the rule takes; read_on_prompt_row is the usual read step, on row 24.
 */
#include "screen/number_prompt.h"

#include <cstring>

#include "console/console.h"
#include "console/conversion.h"
#include "console/keyboard.h"
#include "screen/status_line.h"

namespace vespad {
namespace {

bool blank(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

// The text is wholly one number (blanks around it allowed).
bool only_a_number(const std::string& text) {
  std::size_t n = number_length(text.c_str());
  // For "5 10" the search starts after the 5 and finds the 1, so two numbers are refused.
  return n > 0 && text.find_first_not_of(' ', n) == std::string::npos;
}

}  // namespace

NumberAnswer ask_number(const EntryRule& rule, const std::function<std::string()>& read,
                        const std::string& refusal, const std::function<void()>& on_end) {
  const Limit& limit = *rule.limit;
  for (;;) {
    const std::string text = read();
    // Comes before the conversion: a blank entry read as 0 could otherwise end the entry.
    if (rule.empty_keeps && blank(text)) return {NumberAnswer::Kind::kept, 0};
    const double v = text_to_double(text.c_str());
    if (rule.notes_reading)
      if (std::string note = reading_note(text.c_str()); !note.empty()) show_notice(note);
    if (v == 0 && rule.zero == ZeroEntry::ends_entry) {
      if (on_end) on_end();
      if (rule.end_rings) beep();
      return {NumberAnswer::Kind::ended, 0};
    }
    // A 0 that means none passes even where the limit excludes it.
    const bool taken = (!rule.one_number || only_a_number(text)) &&
                       ((v == 0 && rule.zero == ZeroEntry::means_none) || limit.allows(v));
    if (taken) return {NumberAnswer::Kind::value, v};
    beep();
    // What is left of a paste would otherwise answer the next asking.
    drop_rest_of_paste();
    show_notice(refusal.empty() ? limit.describe() : refusal);
  }
}

std::string read_on_prompt_row(const std::string& prompt, int width) {
  // Holds `width` characters and the closing null, so `width` may be 129 at most.
  char text[130] = {};
  con::go_to(1, 24);
  con::clear_eol();
  con::put_text(prompt.c_str());
  read_entry(text, static_cast<std::int16_t>(width));
  return text;
}

}  // namespace vespad
