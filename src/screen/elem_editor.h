// The element sub-menu: enter (append), change, insert and delete
// elements. Each command works on a draft of the committed model and ends
// in one commit (its undo step and autosave) or a cancel.
#pragma once

namespace vespad {

void net_elem();

}  // namespace vespad
