// NLopt's functions the fit calls, as a table it is handed (fit() in
// fit/fit.h): it calls them through here and nowhere else, and never loads
// a library itself. The program fills the table when the first fit starts
// (nlopt/loader.h); the fit's tests fill it from NLopt linked in.
#pragma once

#include <nlopt.h>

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

}  // namespace vespad::fit
