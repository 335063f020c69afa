#include "nlopt/loader.h"

#include <dlfcn.h>

#include <type_traits>

namespace vespad::nlopt {

const char* soname() {
  return VESPAD_NLOPT_SONAME;
}

bool load(const char* library_name, fit::NloptLibrary& lib, std::string& why) {
  // RTLD_LOCAL: its names stay out of the program's; RTLD_NOW: a missing
  // function shows here, not in the middle of a fit.
  void* handle = ::dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? error : std::string(library_name) + ": cannot be loaded";
    return false;
  }
  fit::NloptLibrary found;
  bool all = true;
  auto resolve = [&](auto& function, const char* name) {
    if (!all) return;
    void* address = ::dlsym(handle, name);
    if (address == nullptr) {
      why = std::string(library_name) + " has no " + name;
      all = false;
      return;
    }
    // POSIX: a function's address from dlsym converts to its pointer type.
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(address);
  };
  resolve(found.create, "nlopt_create");
  resolve(found.destroy, "nlopt_destroy");
  resolve(found.optimize, "nlopt_optimize");
  resolve(found.force_stop, "nlopt_force_stop");
  resolve(found.set_lower_bounds, "nlopt_set_lower_bounds");
  resolve(found.set_upper_bounds, "nlopt_set_upper_bounds");
  resolve(found.set_min_objective, "nlopt_set_min_objective");
  resolve(found.add_inequality_mconstraint, "nlopt_add_inequality_mconstraint");
  resolve(found.set_ftol_rel, "nlopt_set_ftol_rel");
  resolve(found.set_xtol_abs1, "nlopt_set_xtol_abs1");
  resolve(found.set_stopval, "nlopt_set_stopval");
  resolve(found.set_maxeval, "nlopt_set_maxeval");
  resolve(found.set_initial_step, "nlopt_set_initial_step");
  resolve(found.srand, "nlopt_srand");
  if (!all) {
    ::dlclose(handle);
    return false;
  }
  lib = found;  // the handle stays open for the run: its functions are in use
  return true;
}

const fit::NloptLibrary* library(std::string* why) {
  struct Loaded {
    fit::NloptLibrary lib;
    std::string why;
    bool ok = false;
  };
  static const Loaded loaded = [] {
    Loaded l;
    l.ok = load(soname(), l.lib, l.why);
    return l;
  }();
  if (!loaded.ok && why != nullptr) *why = loaded.why;
  return loaded.ok ? &loaded.lib : nullptr;
}

}  // namespace vespad::nlopt
