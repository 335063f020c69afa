// An element's own Q and the fit's fixed mark belong to the element: they
// move with it through insert and delete, stay through a change and come
// back with undo; a new element has neither.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"
#include "model/element_form.h"
#include "model/model.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "support/key_script.h"
#include "support/run_program.h"

namespace {

using namespace vespad;

// Runs the program from `start` with `keys`, and returns the model after.
Model after_keys(const Model& start, const std::string& keys) {
  return test::model_after(start, con::keys(keys));
}

TEST(ElementMarks, TravelWithTheirElement) {
  Model start;
  start.elem_count = 3;
  start.elements[0] = {ser, 10, 1};
  start.elements[1] = {par, -20, 1, 200, false};
  start.elements[2] = {ser, 30, 1, 0, true};
  start.z0 = 50;
  const std::string undo(1, static_cast<char>(con::key::kCtrlU));
  struct Case {
    const char* name;
    std::string keys;
    int count;
    double q[4];
    bool fixed[4];
  } cases[] = {
      {"insert before them", "EI1p10\r1\r", 4, {0, 0, 200, 0}, {false, false, false, true}},
      {"delete the one before", "ED1", 2, {200, 0}, {false, true}},
      {"delete the one with a Q", "ED2", 2, {0, 0}, {false, true}},
      {"change keeps them", "EC2p-40\r1\rC3s5\r1\r", 3, {0, 200, 0}, {false, false, true}},
      {"append a new one", "EEs7\r1\r", 4, {0, 200, 0, 0}, {false, false, true, false}},
      {"undo a delete", "ED2" + undo, 3, {0, 200, 0}, {false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model s = after_keys(start, c.keys);
    ASSERT_EQ(s.elem_count, c.count);
    for (int k = 0; k < c.count; ++k) {
      EXPECT_EQ(s.elements[static_cast<std::size_t>(k)].q, c.q[k]) << "element " << k + 1;
      EXPECT_EQ(s.elements[static_cast<std::size_t>(k)].fixed, c.fixed[k]) << "element " << k + 1;
    }
  }
}

}  // namespace

namespace {

TEST(ElementMarks, TuneFMarksTheChosenElementFixedAndRowFourSaysSo) {
  using con::operator+;
  Model start;
  start.elem_count = 2;
  start.elements[0] = {ser, 10, 1};
  start.elements[1] = {par, -20, 1};
  const std::vector<int> tune = con::extended_key(con::key::kScanF4);
  const std::vector<int> right = con::extended_key(con::key::kScanRight);
  {
    const test::ProgramRun run(tune + right + con::keys("F\r"), start);
    EXPECT_TRUE(network.elem_fixed[2]);
    EXPECT_FALSE(network.elem_fixed[1]);
    // "fixed" above element 2's column (columns 24 to 33), nothing above 1's
    // (13 to 22).
    EXPECT_EQ(run.row(4).substr(23, 10), "  fixed   ");
    EXPECT_EQ(run.row(4).substr(12, 10), std::string(10, ' '));
  }
  const test::ProgramRun again(tune + right + con::keys("F\r") + std::vector<int>{con::key::kCtrlU},
                               start);
  EXPECT_FALSE(network.elem_fixed[2]);
  EXPECT_EQ(again.row(25).substr(0, 22), "undone: fix element 2 ");
}

}  // namespace

namespace {

// R in tune frees a tank's or a branch's resonance for the fit and takes
// the freedom back; row 4 and the undo say which. A classic element has no
// resonance: R rings, says why and changes nothing.
TEST(ElementMarks, TuneRFreesATwoPartElementsResonanceAndRowFourSaysSo) {
  using con::operator+;
  Model start;
  start.elem_count = 2;
  start.elements[0] = {ser, 10, 1};
  start.elements[1] = {par, 0, 1};
  start.elements[1].two = {ElementForm::tank, 20, 1009.66, 0, 0};
  start.elements[1].react = walked_lossless_impedance(start.elements[1].two, 1).imag();
  const std::vector<int> tune = con::extended_key(con::key::kScanF4);
  const std::vector<int> right = con::extended_key(con::key::kScanRight);
  {
    const test::ProgramRun run(tune + right + con::keys("R\r"), start);
    EXPECT_TRUE(network.elem_two[2].resonance_free);
    EXPECT_EQ(run.row(4).substr(23, 10), " f0 free  ");
  }
  {
    const test::ProgramRun again(
        tune + right + con::keys("R\r") + std::vector<int>{con::key::kCtrlU}, start);
    EXPECT_FALSE(network.elem_two[2].resonance_free);
    EXPECT_EQ(again.row(25).substr(0, 34), "undone: free element 2's resonance");
    EXPECT_EQ(again.row(4).substr(23, 10), std::string(10, ' '));
  }
  {
    // Fixed, the fit leaves it whole: row 4 says fixed first.
    const test::ProgramRun both(tune + right + con::keys("RF\r"), start);
    EXPECT_TRUE(network.elem_two[2].resonance_free);
    EXPECT_EQ(both.row(4).substr(23, 10), "  fixed   ");
  }
  {
    const test::ProgramRun without(tune + con::keys("\r"), start);
    const test::ProgramRun plain(tune + con::keys("R\r"), start);
    EXPECT_EQ(plain.bells(), without.bells() + 1);
    EXPECT_FALSE(network.elem_two[1].resonance_free);
    const test::ProgramRun told(tune + con::keys("R"), start);
    EXPECT_NE(told.row(25).find("R frees the resonance of a tank or a branch"), std::string::npos)
        << told.row(25);
  }
}

}  // namespace
