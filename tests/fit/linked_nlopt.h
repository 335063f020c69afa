// The fit's function table from NLopt linked into the test program: the
// fit loads no library itself (the program's loader is a layer above it,
// nlopt/loader.h), so its tests hand it NLopt's own functions.
#pragma once

#include <nlopt.h>

#include "fit/nlopt_library.h"

namespace test {

inline const vespad::fit::NloptLibrary& linked_nlopt() {
  static_assert(sizeof(vespad::fit::NloptLibrary) == 14 * sizeof(&::nlopt_create),
                "a function added to the fit's table is added here too");
  static const vespad::fit::NloptLibrary table = [] {
    vespad::fit::NloptLibrary t;
    t.create = &::nlopt_create;
    t.destroy = &::nlopt_destroy;
    t.optimize = &::nlopt_optimize;
    t.force_stop = &::nlopt_force_stop;
    t.set_lower_bounds = &::nlopt_set_lower_bounds;
    t.set_upper_bounds = &::nlopt_set_upper_bounds;
    t.set_min_objective = &::nlopt_set_min_objective;
    t.add_inequality_mconstraint = &::nlopt_add_inequality_mconstraint;
    t.set_ftol_rel = &::nlopt_set_ftol_rel;
    t.set_xtol_abs1 = &::nlopt_set_xtol_abs1;
    t.set_stopval = &::nlopt_set_stopval;
    t.set_maxeval = &::nlopt_set_maxeval;
    t.set_initial_step = &::nlopt_set_initial_step;
    t.srand = &::nlopt_srand;
    return t;
  }();
  return table;
}

}  // namespace test
