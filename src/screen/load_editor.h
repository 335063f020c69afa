// The load sub-menu: load points 1 to 3, Z0 and the label.
#pragma once

#include <cstdint>

namespace vespad {

void net_load();
void load(std::int16_t i);
void clr_load(std::int16_t i);
void zo();
void label_entry();

}  // namespace vespad
