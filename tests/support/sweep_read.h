// A sweep read as most tests want it: into a Sweep of their own, with the
// refusal's line for the assertion's message when it is refused.
#pragma once

#include <string>
#include <utility>

#include "measure/sweep.h"

namespace test {

// Whether `read` holds a sweep: then it is moved into `out`; else `out`
// is left as it was and `error` is the refusal's line.
inline bool read_into(measure::Sweep& out, std::string& error,
                      outcome::Expected<measure::Sweep> read) {
  if (!read) {
    error = read.error().text;
    return false;
  }
  out = std::move(read).value();
  return true;
}

}  // namespace test
