// The one error type and the value-or-error every layer returns: which one
// it holds, what it gives back, and that reading the wrong one ends the
// program instead of handing out garbage.
#include "text/error.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using outcome::Error;
using outcome::ErrorCode;
using outcome::Expected;

Expected<std::vector<int>> parsed(bool ok) {
  if (!ok) return Error::at(ErrorCode::invalid, "a.s1p", ": line 3: not a number");
  return std::vector<int>{1, 2, 3};
}

TEST(Error, SaysWhetherItIsAFailure) {
  EXPECT_FALSE(Error{});
  const Error e{ErrorCode::lock_held, "in use by vespad (pid 12)"};
  EXPECT_TRUE(e);
  EXPECT_EQ(e.where, "");
}

// An error at a place is its line with the place first; the words after
// the place come back without reading the line, so a message that names the
// place its own way (shortened, its last part) keeps the rest whole.
TEST(Error, AtAPlaceKeepsTheWordsAfterIt) {
  struct Case {
    const char* name;
    Error error;
    const char* where;
    const char* text;
    const char* after;
    const char* cause;
  } cases[] = {
      {"a system's reason",
       Error::at(ErrorCode::io, "/tmp/x", ": Permission denied", "Permission denied"), "/tmp/x",
       "/tmp/x: Permission denied", ": Permission denied", "Permission denied"},
      {"a line and column", Error::at(ErrorCode::invalid, "a.s1p", ":3:6: not a number"), "a.s1p",
       "a.s1p:3:6: not a number", ":3:6: not a number", ""},
      // A place that is also how its words begin ("x: x: ...") is cut once.
      {"a place its words repeat", Error::at(ErrorCode::io, "x", ": x: gone"), "x", "x: x: gone",
       ": x: gone", ""},
      {"no place", Error{ErrorCode::not_found, "no measurement is attached"}, "",
       "no measurement is attached", "no measurement is attached", ""},
      {"an empty place", Error::at(ErrorCode::not_found, "", "nothing there"), "", "nothing there",
       "nothing there", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.where, c.where);
    EXPECT_EQ(c.error.text, c.text);
    EXPECT_EQ(c.error.after_where(), c.after);
    EXPECT_EQ(c.error.cause, c.cause);
  }
  // A place set by hand beyond its line gives nothing after it, never a
  // read past the line's end.
  Error odd{ErrorCode::io, "short"};
  odd.where = "a place longer than its line";
  EXPECT_EQ(odd.after_where(), "");
}

TEST(Expected, HoldsTheValueOrTheError) {
  Expected<std::vector<int>> good = parsed(true);
  ASSERT_TRUE(good);
  EXPECT_TRUE(good.has_value());
  EXPECT_EQ(good->size(), 3u);
  (*good).push_back(4);  // the value is the caller's to change
  EXPECT_EQ(good.value(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(good.value_or(std::vector<int>{}).size(), 4u);

  const Expected<std::vector<int>> bad = parsed(false);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, ErrorCode::invalid);
  EXPECT_EQ(bad.error().where, "a.s1p");
  EXPECT_EQ(bad.error().text, "a.s1p: line 3: not a number");
  EXPECT_EQ(bad.error().after_where(), ": line 3: not a number");
  EXPECT_EQ(bad.value_or(std::vector<int>{9}), std::vector<int>{9});
}

// A value that can only move (a parsed sweep held by a unique pointer)
// goes in and comes out without a copy.
TEST(Expected, MovesAValueThatCannotBeCopied) {
  Expected<std::unique_ptr<int>> p = std::make_unique<int>(7);
  ASSERT_TRUE(p);
  std::unique_ptr<int> taken = std::move(p).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);
}

// A string value and an error are told apart by type, not by content: an
// empty string is a value, not a failure.
TEST(Expected, AnEmptyValueIsStillAValue) {
  Expected<std::string> empty = std::string();
  EXPECT_TRUE(empty);
  EXPECT_EQ(empty.value(), "");
}

// Work that gives nothing: done by default, or the error that stopped it.
TEST(Expected, OfNothingIsDoneOrAnError) {
  const Expected<void> done;
  EXPECT_TRUE(done);
  EXPECT_TRUE(done.has_value());
  const Expected<void> failed = Error::at(ErrorCode::exists, "net.toml", ": File exists");
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error().code, ErrorCode::exists);
  EXPECT_EQ(failed.error().text, "net.toml: File exists");
}

TEST(ExpectedDeathTest, ReadingTheWrongSideEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Expected<int> bad = Error{ErrorCode::io, "disk full"};
  EXPECT_DEATH((void)bad.value(), "");
  const Expected<int> good = 3;
  EXPECT_DEATH((void)good.error(), "");
  // An error that says none is no reason at all.
  EXPECT_DEATH((void)Expected<int>(Error{}), "");
  EXPECT_DEATH((void)Expected<void>().error(), "");
  EXPECT_DEATH((void)Expected<void>(Error{}), "");
}

}  // namespace
