// NLopt, loaded when the first fit starts rather than with the program: its
// shared library took about 0.3 ms of every start-up (README, Measurements),
// for a command most runs never give. The fit's function table, each
// function resolved by name from the library's soname; the one user of the
// dynamic loader.
#pragma once

#include <string>

#include "fit/nlopt_library.h"

namespace vespad::nlopt {

// The soname the build found NLopt under ("libnlopt.so.0").
const char* soname();

// Loads the library `library_name` and resolves every function. False, with `why`
// saying what failed (the library or the function not found, as the dynamic
// loader puts it), when it cannot be done; `lib` is then left as it was.
bool load(const char* library_name, fit::NloptLibrary& lib, std::string& why);

// The library of soname(), loaded at the first call and kept for the run;
// null, with `why` set (when given), when it cannot be loaded.
const fit::NloptLibrary* library(std::string* why = nullptr);

}  // namespace vespad::nlopt
