// The one loop that runs components (screen/component.h): it holds the
// stack of open components, waits for each key with the console's one wait
// (con::read_key: no CPU while it waits, Ctrl+P, resize and signals served
// there), hands it to the component on top and carries out its action.
#pragma once

#include <memory>

#include "screen/component.h"

namespace vespad {

// Runs `first` and whatever it opens until the last of them closes. A
// component's commit goes to the session (screen/session.h), a cancel
// drops the command's draft. InputEnded passes through when the keys stop
// for good, the components closing with nothing put back.
void run_components(std::unique_ptr<Component> first);

// The next key as a component gets it: an extended key's 0 and scan code
// read as one key.
Key read_component_key();
// The key that `code`, read already, begins: for the PC's 0, the scan code
// read after it.
Key component_key(int code);

}  // namespace vespad
