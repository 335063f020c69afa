#include "console/scripted_backend.h"

namespace con {

int ScriptedBackend::show_and_wait(const Screen&) {
  if (next_ >= codes_.size()) throw InputEnded("script ended");
  return codes_[next_++];
}

}  // namespace con
