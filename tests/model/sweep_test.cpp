// The attached sweep as a part of the model: a model is the same when its
// sweep's samples are, however they were read and named, and a copy of the
// model (an undo step) carries them.
#include "model/sweep.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "model/model.h"
#include "model/network.h"

namespace {

using namespace vespad;

std::shared_ptr<const Sweep> sweep_of(std::vector<SweepSample> samples,
                                      SweepFormat format = SweepFormat::touchstone1) {
  Sweep s;
  s.format = format;
  s.samples = std::move(samples);
  return std::make_shared<const Sweep>(std::move(s));
}

AttachedSweep attached(std::shared_ptr<const Sweep> samples, const std::string& name) {
  AttachedSweep a;
  a.samples = std::move(samples);
  a.name = name;
  return a;
}

// A sweep that could not be read: at `where`, the words after it, and
// whether it is not there at all.
AttachedSweep missing(const std::string& where, const std::string& after, bool absent) {
  AttachedSweep a;
  a.why = outcome::Error::at(absent ? outcome::ErrorCode::not_found : outcome::ErrorCode::invalid,
                             where, after);
  return a;
}

TEST(AttachedSweepTest, TheSameSamplesAreTheSameSweep) {
  const auto two = sweep_of({{0.99, 30, -10}, {1.01, 40, 10}});
  Sweep notes = *two;  // the same samples, read with other notices
  notes.notices = {"t.s1p:1:1: no option line: GHz S MA R 50 taken"};
  const auto noted = std::make_shared<const Sweep>(notes);
  struct Case {
    const char* name;
    AttachedSweep a, b;
    bool equal;
  } cases[] = {
      {"none and none", {}, {}, true},
      {"one shared sweep", attached(two, "t.s1p"), attached(two, "t.s1p"), true},
      {"read again from the same file", attached(two, "t.s1p"),
       attached(sweep_of({{0.99, 30, -10}, {1.01, 40, 10}}), "t.s1p"), true},
      {"named otherwise", attached(two, "t.s1p"), attached(two, "/site/t.s1p"), true},
      {"other notices", attached(two, "t.s1p"), attached(noted, "t.s1p"), true},
      {"a sample changed", attached(two, "t.s1p"),
       attached(sweep_of({{0.99, 30, -10}, {1.01, 40, 10.5}}), "t.s1p"), false},
      {"a sample more", attached(two, "t.s1p"),
       attached(sweep_of({{0.99, 30, -10}, {1.01, 40, 10}, {1.05, 45, 12}}), "t.s1p"), false},
      {"another format", attached(two, "t.s1p"),
       attached(sweep_of({{0.99, 30, -10}, {1.01, 40, 10}}, SweepFormat::analyzer_csv), "t.s1p"),
       false},
      {"a sweep and none", attached(two, "t.s1p"), {}, false},
      {"a sweep and a missing one", attached(two, "t.s1p"), missing("t.s1p", ": gone", true),
       false},
      {"missing and none", missing("t.s1p", ": gone", true), {}, false},
      {"missing twice", missing("t.s1p", ": gone", true), missing("/site/t.s1p", ": gone", true),
       true},
      {"absent and unreadable", missing("t.s1p", ": gone", true),
       missing("t.s1p", ":3:6: not a number", false), false},
      {"unreadable twice, otherwise", missing("t.s1p", ":3:6: not a number", false),
       missing("t.s1p", ": not a regular file", false), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
  }
}

// The model's value carries the sweep both ways, and a model that differs
// only by its sweep's samples is another model (another undo step).
TEST(AttachedSweepTest, TheModelCarriesItsSweep) {
  reset_model();
  Model s;
  s.measurement = "/site/t.s1p";
  s.sweep = attached(sweep_of({{0.99, 30, -10}, {1.01, 40, 10}}), "t.s1p");
  set_draft(s);
  ASSERT_TRUE(network.sweep.attached());
  EXPECT_EQ(network.sweep.samples, s.sweep.samples) << "shared, not copied";
  EXPECT_EQ(network.sweep.name, "t.s1p");
  EXPECT_EQ(draft_model(), s);

  Model other = s;
  other.sweep = attached(sweep_of({{0.99, 30, -10}, {1.01, 40, 11}}), "t.s1p");
  EXPECT_FALSE(other == s);
  set_draft(Model{});
  EXPECT_FALSE(network.sweep.attached()) << "a model without one detaches it";
  EXPECT_TRUE(network == Network{});
}

}  // namespace
