// What row 25 says of a sweep just attached: how the file was read where it
// does not spell that out, and the samples it left out.
#pragma once

#include <string>

#include "measure/sweep.h"

namespace vespad {

// Shows the sweep's reading notices and the one line that sums up its
// samples left out (measure::left_out_summary), each until a key; the
// summary first, the others at the keys after it. Each keeps to row 25,
// the sweep's name shortened from the left where it would not.
void show_sweep_notices(const measure::Sweep& sweep, const std::string& name);

}  // namespace vespad
