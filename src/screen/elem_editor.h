// The element sub-menu: append, change, insert and delete elements.
#pragma once

namespace vespad {

void net_elem();
// Each returns the element it changed, deleted or inserted (1 to elem_no),
// or 0 when the user gave the command up.
int change_elem();
int del_elem();
int ins_elem();
int elem_data(int elem_x);  // ok when stored and drawn, not_ok when cancelled

}  // namespace vespad
