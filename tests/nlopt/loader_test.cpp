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
  std::string why;
  const NloptLibrary* lib = library(&why);
  ASSERT_NE(lib, nullptr) << why;
  EXPECT_EQ(library(), lib) << "loaded once for the run";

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

// A library that cannot be had says why, naming what failed, and leaves
// what the caller holds as it was.
TEST(NloptLoader, ALibraryThatWillNotDoIsRefusedWithItsReason) {
  struct Case {
    const char* soname;
    const char* said;
  } cases[] = {
      {"libvespad-no-such-library.so.9", "libvespad-no-such-library.so.9"},
      {"libm.so.6", "libm.so.6 has no nlopt_create"},  // loads, but is not NLopt
  };
  // What the caller holds: the real library's functions, which a failed
  // load must not overwrite, not even the ones it found before failing.
  const NloptLibrary* held = library();
  ASSERT_NE(held, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soname);
    NloptLibrary lib = *held;
    std::string why;
    EXPECT_FALSE(load(c.soname, lib, why));
    EXPECT_NE(why.find(c.said), std::string::npos) << why;
    EXPECT_EQ(lib.create, held->create);
    EXPECT_EQ(lib.optimize, held->optimize);
    EXPECT_EQ(lib.set_initial_step, held->set_initial_step);
  }
}

}  // namespace
}  // namespace vespad::nlopt
