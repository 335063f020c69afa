/*
 * Holds the draft and checks it through a Model copy.
 */
#include "model/network.h"

#include <string>

#include "model/model.h"

namespace vespad {

Network network;

void reset_model() {
  network = Network{};
}

std::string check_invariants() {
  // Tested before draft_model(), whose loop runs up to this count.
  if (network.elem_no < 0 || network.elem_no > kMaxElements)
    return "element count " + std::to_string(network.elem_no) + " outside 0 to 6";
  return check_invariants(draft_model());
}

}  // namespace vespad
