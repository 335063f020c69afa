/*
 * Hands out one scripted code per call without looking at the screen, turning typed characters
 * into PC codes on the way.
 */
#include "console/scripted_backend.h"

#include "text/cp437.h"

namespace con {

int ScriptedBackend::show_and_wait(const Screen&) {
  if (next_ >= codes_.size()) throw InputEnded("script ended");
  const int code = codes_[next_++];
  typed_ = 0;
  if (code < kTypedBase) return code;
  typed_ = static_cast<char32_t>(code - kTypedBase);
  const int pc = text::pc_code_of(typed_);
  return (pc >= 32 && pc < 127) || pc >= 128 ? pc : key::kUnshowable;
}

}  // namespace con
