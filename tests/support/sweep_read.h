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
  return {std::make_shared<const measure::Sweep>(std::move(sweep)), name, {}};
}

// The sweep `where` a model names that could not be read, and why: the
// words after its name (": No such file or directory"), of the kind `code`
// (not_found: it is not there at all).
inline vespad::AttachedSweep missing(const std::string& where, const std::string& after,
                                     outcome::ErrorCode code = outcome::ErrorCode::not_found) {
  return {nullptr, "", outcome::Error::at(code, where, after)};
}

}  // namespace test
