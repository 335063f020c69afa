// The fit of the open network: its problem from the model's tables, and
// the fitted reactances put back into them.
#pragma once

#include "fit/fit.h"

namespace vespad::fit {

// Over the load points in the calculation's present mode (as entered, or
// following frequency), or over the band as the band page has it; the parts'
// Q as the network sets them; the elements marked fixed kept.
Problem problem_of_network(Over over);

// Puts the fitted parts' reactances into the element table (slot k + 1 for
// part k); kinds, frequencies, Q and marks stay.
void take_fit(const Result& result);

}  // namespace vespad::fit
