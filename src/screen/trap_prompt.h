// F6's trap design (R at the design prompt): for load point 1's frequency
// as the one to pass, a reject frequency and the trap's coil, the tank with
// the part that cancels it there, or the resonant branch to ground, put in
// at the tower end (element 1 onward) as one undo step.
#pragma once

#include <string>

namespace vespad {

// Asks for the reject frequency and the coil, shows the two offers (Left
// and Right, Enter takes one, Esc cancels) and commits the one taken.
// Returns the undo step's name, empty when nothing was taken. After the
// branch, which detunes the match, it offers the fit.
std::string run_trap_design();

}  // namespace vespad
