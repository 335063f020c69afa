// NLopt, loaded when the first fit starts rather than with the program: its
// shared library took about 0.3 ms of every start-up (README, Measurements),
// for a command most runs never give. The functions the fit calls, resolved
// by name from the library's soname; the fit calls them through here and
// nowhere else.
#pragma once

#include <nlopt.h>

#include <string>

namespace vespad::fit {

struct NloptLibrary {
  decltype(&::nlopt_create) create = nullptr;
  decltype(&::nlopt_destroy) destroy = nullptr;
  decltype(&::nlopt_optimize) optimize = nullptr;
  decltype(&::nlopt_force_stop) force_stop = nullptr;
  decltype(&::nlopt_set_lower_bounds) set_lower_bounds = nullptr;
  decltype(&::nlopt_set_upper_bounds) set_upper_bounds = nullptr;
  decltype(&::nlopt_set_min_objective) set_min_objective = nullptr;
  decltype(&::nlopt_add_inequality_mconstraint) add_inequality_mconstraint = nullptr;
  decltype(&::nlopt_set_ftol_rel) set_ftol_rel = nullptr;
  decltype(&::nlopt_set_xtol_abs1) set_xtol_abs1 = nullptr;
  decltype(&::nlopt_set_stopval) set_stopval = nullptr;
  decltype(&::nlopt_set_maxeval) set_maxeval = nullptr;
  decltype(&::nlopt_set_initial_step) set_initial_step = nullptr;
  // The library's own random numbers, seeded before every fit: none of the
  // methods the fit uses draws on them today, but a fit must not depend on
  // what ran before it should one start to.
  decltype(&::nlopt_srand) srand = nullptr;
};

// The soname the build found NLopt under ("libnlopt.so.0").
const char* nlopt_soname();

// Loads the library `soname` and resolves every function. False, with `why`
// saying what failed (the library or the function not found, as the dynamic
// loader puts it), when it cannot be done; `lib` is then left as it was.
bool load_nlopt(const char* soname, NloptLibrary& lib, std::string& why);

// The library of nlopt_soname(), loaded at the first call and kept for the
// run; null, with `why` set (when given), when it cannot be loaded.
const NloptLibrary* nlopt(std::string* why = nullptr);

}  // namespace vespad::fit
