// The load sub-menu: load points 1 to 3, Z0 and the label.
#pragma once

#include <cstdint>

namespace vespad {

void net_load();
void load(std::int16_t i);
void clr_load(std::int16_t i);
void zo();
void label_entry();

// Draw what the model holds: the label on row 3, load point n's three cells
// (nothing for an empty point), Z0 on row 15 (blank when not set).
void show_label();
void show_load_point(std::int16_t n);
void show_z0();

}  // namespace vespad
