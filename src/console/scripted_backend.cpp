#include "console/scripted_backend.h"

namespace con {

int ScriptedBackend::wait_code(const Screen&) {
  if (next_ >= codes_.size()) throw InputEnded("script ended");
  return codes_[next_++];
}

}  // namespace con
