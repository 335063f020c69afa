// The one number prompt: a value asked until it is within its limit, by
// the rules of the prompt's row of the limits table (model/limits.h).
#pragma once

#include <functional>
#include <string>

#include "model/limits.h"

namespace vespad {

struct NumberAnswer {
  enum class Kind {
    value,  // `value` was typed and is allowed
    ended,  // 0 (or an empty entry read as 0) ended the entry
    kept,   // a blank entry where the rule keeps the value
  };
  Kind kind = Kind::kept;
  double value = 0;
};

// Asks by `rule`: `read` draws the prompt and reads the text typed, each
// time it is asked (again). A number the rule refuses rings, drops the
// rest of a paste, says `refusal` on row 25 (the limit's own text when
// empty) and asks again. An entry that 0 ends runs `on_end` (what the
// screen shows of the value ended), then rings when the rule says so.
NumberAnswer ask_number(const EntryRule& rule, const std::function<std::string()>& read,
                        const std::string& refusal = {}, const std::function<void()>& on_end = {});

// A prompt on row 24 of the rules' kind: the row cleared, `prompt` written
// and a text of at most `width` characters typed after it.
std::string read_on_prompt_row(const std::string& prompt, int width);

}  // namespace vespad
