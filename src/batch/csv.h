// The network and its figures as CSV (--csv), for scripts and spreadsheets.
#pragma once

#include <string>

#include "model/model.h"

namespace vespad {

// The load points with their results, then the elements with their values,
// then the details page's table of each load point's nodes (0 the load, k
// after element k) with element k's RMS current and peak voltage at power_kw,
// as CSV (RFC 4180: CRLF line ends, one header row each block, a blank line
// between the blocks), numbers with the decimals the screens show. The
// calculation follows the model's mode (follow_frequency).
std::string csv_text(const Model& m);

}  // namespace vespad
