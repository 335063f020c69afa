// A measured sweep on disk: a regular file of at most
// measure::kMaxSweepBytes, read in pieces as it is parsed (its whole text is
// never held), and where a network file names it.
#pragma once

#include <string>

#include "measure/sweep.h"
#include "model/model.h"

namespace store {

// Reads and parses the sweep at `path`: its samples, or an error at the
// path as messages show it, whose line ("vespad"-less) is "SWEEP: why" for
// a file that is missing (ErrorCode::not_found), not a regular file or too
// large (invalid), or cannot be opened or read (io), or the reader's
// "SWEEP:LINE:COLUMN: what" (invalid).
outcome::Expected<measure::Sweep> read_sweep_file(const std::string& path);

// The path of the sweep a network file at `network_path` names as
// `measurement`: as it is when absolute, else against the network file's
// directory (where a symbolic link to the file leads, for one read through
// a link).
std::string resolve_measurement(const std::string& measurement, const std::string& network_path);

// How a network file at `network_path` names the sweep at `sweep_path`:
// relative to the file's directory when the sweep lies below it, else the
// sweep's absolute path.
std::string measurement_for(const std::string& sweep_path, const std::string& network_path);

// `model` as a network file at `network_path` holds it: its measurement
// (an absolute path in the model) named as measurement_for gives it.
vespad::Model rebased(const vespad::Model& model, const std::string& network_path);

}  // namespace store
