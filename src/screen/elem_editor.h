// The element sub-menu: append, change, insert and delete elements.
#pragma once

namespace vespad {

void net_elem();
void change_elem();
void del_elem();
void ins_elem();
int elem_data(int elem_x);  // ok when stored and drawn, not_ok when cancelled

}  // namespace vespad
