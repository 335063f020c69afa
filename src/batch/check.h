// vespad --check: the band against its VSWR limits, a table for people and
// scripts, and an exit status as cmp and diff give theirs, so that a site's
// networks can be checked in a script.
#pragma once

#include <string>

#include "model/model.h"

namespace vespad {

struct CheckOutcome {
  // 0: every limit holds; 1: one fails (a failure with a value decides,
  // whatever else); 2: it cannot say (no band, no limits, or a limited
  // frequency with no value, or only one the file kept where its sweep is
  // missing or does not reach, and no failure elsewhere).
  int status = 2;
  // For standard output: a heading, one row for each frequency of the band
  // (the carrier and each offset below and above it) with the VSWR at the
  // input and at the transmitter, the limit, its ratio and the result (then
  // "kept" for a load the file kept, "extrapolated" for one beyond the load
  // points), and a last line with the verdict. Empty without a band.
  std::string table;
  // With status 2: why it cannot say, one line for standard error.
  std::string why_not;
};

// The band of `model` (the attached sweep's load, else the load points')
// against its limits. `name` names the file in the heading.
CheckOutcome check_band(const Model& model, const std::string& name);

}  // namespace vespad
