// The model value's former names, while work written against them is
// brought over: use model/model.h, Model, draft_model() and set_draft().
#pragma once

#include "model/model.h"

namespace vespad {

using Snapshot = Model;

inline Model take_snapshot() {
  return draft_model();
}
inline void apply_snapshot(const Model& s) {
  set_draft(s);
}

}  // namespace vespad
