#include "nlopt/loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vespad::nlopt {
namespace {

using fit::NloptLibrary;

double parabola(unsigned n, const double* x, double* grad, void*) {
  (void)grad;
  double sum = 0;
  for (unsigned k = 0; k < n; ++k) sum += (x[k] - 2.0 * (k + 1)) * (x[k] - 2.0 * (k + 1));
  return sum;
}

// The functions resolved are NLopt's own: a subplex descent through them
// finds the minimum of (x - 2)^2 + (y - 4)^2, and the bounds set through
// them hold.
TEST(NloptLoader, TheFunctionsFoundRunASearch) {
  const outcome::Expected<const NloptLibrary*> loaded = library();
  ASSERT_TRUE(loaded) << loaded.error().text;
  const NloptLibrary* lib = *loaded;
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(*library(), lib) << "loaded once for the run";

  struct Case {
    double upper;  // of y
    double x, y;   // where the search ends
  } cases[] = {{10, 2, 4}, {3, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("y at most " + std::to_string(c.upper));
    nlopt_opt opt = lib->create(NLOPT_LN_SBPLX, 2);
    ASSERT_NE(opt, nullptr);
    const double lo[2] = {-10, -10}, hi[2] = {10, c.upper};
    lib->set_lower_bounds(opt, lo);
    lib->set_upper_bounds(opt, hi);
    lib->set_min_objective(opt, parabola, nullptr);
    lib->set_xtol_abs1(opt, 1e-10);
    lib->set_maxeval(opt, 5000);
    double x[2] = {0, 0}, value = -1;
    EXPECT_GT(lib->optimize(opt, x, &value), 0);
    lib->destroy(opt);
    EXPECT_NEAR(x[0], c.x, 1e-6);
    EXPECT_NEAR(x[1], c.y, 1e-6);
    EXPECT_NEAR(value, (c.y - 4) * (c.y - 4), 1e-9);
  }
}

// A library that cannot be had says why, naming what failed, of its kind:
// one not there, or one that is not NLopt.
TEST(NloptLoader, ALibraryThatWillNotDoIsRefusedWithItsReason) {
  struct Case {
    const char* soname;
    outcome::ErrorCode code;
    const char* said;
  } cases[] = {
      {"libvespad-no-such-library.so.9", outcome::ErrorCode::not_found,
       "libvespad-no-such-library.so.9"},
      {"libm.so.6", outcome::ErrorCode::invalid, "libm.so.6 has no nlopt_create"},  // not NLopt
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soname);
    const outcome::Expected<NloptLibrary> lib = load(c.soname);
    ASSERT_FALSE(lib);
    EXPECT_EQ(lib.error().code, c.code);
    EXPECT_EQ(lib.error().where, c.soname);
    EXPECT_NE(lib.error().text.find(c.said), std::string::npos) << lib.error().text;
    EXPECT_EQ(lib.error().text.substr(0, lib.error().where.size()), c.soname);
    // The dynamic loader's last words are the system's reason, which row 25
    // shows alone; a library that is not NLopt has none.
    if (c.code == outcome::ErrorCode::not_found) {
      ASSERT_FALSE(lib.error().cause.empty());
      EXPECT_EQ(lib.error().text.substr(lib.error().text.size() - lib.error().cause.size() - 2),
                ": " + lib.error().cause);
      EXPECT_EQ(lib.error().cause.find(": "), std::string::npos) << lib.error().cause;
    } else {
      EXPECT_EQ(lib.error().cause, "");
    }
  }
}

}  // namespace
}  // namespace vespad::nlopt
