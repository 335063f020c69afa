// A sweep read as most tests want it: into a Sweep of their own, with the
// refusal's line for the assertion's message when it is refused.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "measure/sweep.h"
#include "model/sweep.h"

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

// `sweep` attached as a model holds it, named `name` as the user gave it.
inline vespad::AttachedSweep attached(measure::Sweep sweep, const std::string& name) {
  return {std::make_shared<const measure::Sweep>(std::move(sweep)), name, "", false};
}

// The sweep a model names that could not be read, and why.
inline vespad::AttachedSweep missing(const std::string& why) {
  return {nullptr, "", why, false};
}

}  // namespace test
