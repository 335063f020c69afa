// The load sub-menu: load points 1 to 3, Z0 and the label. Each command
// works on a draft of the committed model and ends in one commit.
#pragma once

#include <cstdint>

#include "model/model.h"

namespace vespad {

void net_load();
// The entries, each into a draft of the committed model, which the caller
// commits: load point i (1 to 3), cleared first; its row blanked and the
// point emptied; Z0; the label.
void enter_load_point(Model& draft, std::int16_t i);
void clear_load_point(Model& draft, std::int16_t i);
void enter_z0(Model& draft);
void label_entry(Model& draft);

}  // namespace vespad
