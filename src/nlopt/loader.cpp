#include "nlopt/loader.h"

#include <dlfcn.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace vespad::nlopt {
namespace {

// The dynamic loader's refusal of `library_name` as an error at its name.
// Its words ("NAME: cannot open shared object file: No such file or
// directory") name the library first, as they are kept; the last of their
// parts after ": " is the system's reason, which a narrow place shows
// alone. Words of another form follow the name.
outcome::Error refusal(const std::string& library_name, const char* said) {
  const std::string_view words = said != nullptr ? said : "";
  std::string after;
  if (words.empty())
    after = ": cannot be loaded";
  else if (words.starts_with(library_name + ": "))
    after = words.substr(library_name.size());
  else
    after = ": " + std::string(words);
  std::string cause = after.substr(after.rfind(": ") + 2);
  return outcome::Error::at(outcome::ErrorCode::not_found, library_name, after, std::move(cause));
}

}  // namespace

const char* soname() {
  return VESPAD_NLOPT_SONAME;
}

outcome::Expected<fit::NloptLibrary> load(const char* library_name) {
  // RTLD_LOCAL: its names stay out of the program's; RTLD_NOW: a missing
  // function shows here, not in the middle of a fit.
  void* handle = ::dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    return refusal(library_name, ::dlerror());
  }
  fit::NloptLibrary found;
  const char* missing = nullptr;
  auto resolve = [&](auto& function, const char* name) {
    if (missing != nullptr) return;
    void* address = ::dlsym(handle, name);
    if (address == nullptr) {
      missing = name;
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
  if (missing != nullptr) {
    ::dlclose(handle);
    return outcome::Error::at(outcome::ErrorCode::invalid, library_name,
                              std::string(" has no ") + missing);
  }
  return found;  // the handle stays open for the run: its functions are in use
}

outcome::Expected<const fit::NloptLibrary*> library() {
  static const outcome::Expected<fit::NloptLibrary> loaded = load(soname());
  if (!loaded) return loaded.error();
  return &*loaded;
}

}  // namespace vespad::nlopt
