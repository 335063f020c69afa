// NLopt, loaded when the first fit starts rather than with the program: its
// shared library took about 0.3 ms of every start-up (README, Measurements),
// for a command most runs never give. The fit's function table, each
// function resolved by name from the library's soname; the one user of the
// dynamic loader.
#pragma once

#include <string>

#include "fit/nlopt_library.h"
#include "text/error.h"

namespace vespad::nlopt {

// The soname the build found NLopt under ("libnlopt.so.0").
const char* soname();

// Loads the library `library_name` and resolves every function: the table,
// or an error at the library's name saying what failed: the library
// (ErrorCode::not_found, as the dynamic loader puts it) or a function in it
// (ErrorCode::invalid, "NAME has no nlopt_create").
outcome::Expected<fit::NloptLibrary> load(const char* library_name);

// The library of soname(), loaded at the first call and kept for the run,
// or why it cannot be loaded.
outcome::Expected<const fit::NloptLibrary*> library();

}  // namespace vespad::nlopt
