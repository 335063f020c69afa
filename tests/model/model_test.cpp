// The invariants of a model: what every committed model holds, each broken
// one named.
#include "model/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace vespad;

// Two elements, load points 1 and 3, Z0, a label of the longest length and
// a limit at each offset: every invariant held near its edge.
Model legal() {
  Model m;
  m.elem_count = 2;
  // The smallest reactance still has to count as nonzero, so 1e-300 passes where the row below
  // that sets exactly 0 fails. The frequency sits on the lower bound, 0.5.
  m.elements[0] = {ser, 1e-300, 0.5};
  m.elements[1] = {par, -1e300, 500};
  // The point between these two stays empty, so a gap in the load points is legal. R and X stand
  // at the ends of their ranges here and in the next point.
  m.loads[0] = {0.5, 0.01, -10000};
  m.loads[2] = {500, 10000, 10000};
  m.z0 = 1000;
  m.label = std::string(kLabelMax, 'x');
  m.carrier_limit_vswr = 1.5;
  // One entry for each of the three offsets a default Model has. A limit of 0 is accepted beside
  // real ones, and 100 is the largest.
  m.band_limits_vswr = {0, 2, 100};
  return m;
}

TEST(ModelInvariants, AnEmptyAndALegalModelHoldThem) {
  EXPECT_EQ(check_invariants(Model{}), "");
  EXPECT_EQ(check_invariants(legal()), "");
}

TEST(ModelInvariants, EachBrokenOneIsNamed) {
  struct Row {
    const char* name;
    // Breaks one thing in a legal model. Indexes count from 0 but the messages from 1, so
    // elements[1] is reported as element 2.
    std::function<void(Model&)> brk;
    const char* said;
  };
  const Row rows[] = {
      {"seven elements", [](Model& m) { m.elem_count = 7; }, "element count 7 outside 0 to 6"},
      {"a negative count", [](Model& m) { m.elem_count = -1; }, "element count -1 outside 0 to 6"},
      {"an element without a type", [](Model& m) { m.elements[1].type = none; },
       "element 2 has no type"},
      {"a reactance of 0", [](Model& m) { m.elements[0].react = 0; }, "element 1 has reactance 0"},
      {"a NaN reactance", [](Model& m) { m.elements[0].react = NAN; }, "element 1 has reactance 0"},
      {"a frequency below 0.5", [](Model& m) { m.elements[1].freq = 0.4999; },
       "element 2 frequency outside 0.5 to 500"},
      {"something beyond the last element", [](Model& m) { m.elements[2].q = 100; },
       "element 3 beyond the last"},
      {"a load point without R", [](Model& m) { m.loads[1].freq = 1; },
       "load point 2 neither empty nor complete"},
      {"an R beyond 10000", [](Model& m) { m.loads[2].r = 10000.5; },
       "load point 3 neither empty nor complete"},
      {"a negative Z0", [](Model& m) { m.z0 = -50; }, "Z0 outside 0 to 1000"},
      {"Z0 beyond 1000", [](Model& m) { m.z0 = 1000.1; }, "Z0 outside 0 to 1000"},
      {"a label of 73", [](Model& m) { m.label += 'x'; }, "label beyond 72 characters"},
      {"two limits for three offsets", [](Model& m) { m.band_limits_vswr.pop_back(); },
       "2 band limits for 3 band offsets"},
      {"a carrier limit of 1", [](Model& m) { m.carrier_limit_vswr = 1; },
       "carrier VSWR limit neither 0 nor above 1"},
      {"a band limit beyond 100", [](Model& m) { m.band_limits_vswr[1] = 101; },
       "band VSWR limit neither 0 nor above 1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh model for each row, so no breakage carries over into the next.
    Model m = legal();
    row.brk(m);
    // The whole text must match, which also pins the order of the checks: with a count of 7 the
    // unset elements have no type either, yet the count is what must be named.
    EXPECT_EQ(check_invariants(m), row.said);
  }
}

}  // namespace
