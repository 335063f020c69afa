/*
 * Drives the whole program on a scripted console and holds the finished run open for reading until
 * its ProgramRun is destroyed. The helpers each make one such run and copy out what the caller
 * wants before the teardown. Console, draft model and session are reached through free functions,
 * not through the object, so runs should follow one another and not overlap. Linking this in also
 * makes a test program fail at its end if a test had a notice cut.
 */
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "model/model.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "screen/status_line.h"

namespace test {
namespace {

// Every notice the program shows fits row 25: in each test program that
// runs the screens, a test that made one wider than the row (its end lost
// at column 80) is named at the end, and the program fails.
class NoticesFitRow25 : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { before_ = vespad::notices_cut(); }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    // The count is compared with its value at the test's start, so a cut is charged to the test
    // that made it. Several cuts in one test give one entry, quoting the last.
    if (vespad::notices_cut() != before_)
      cut.push_back(std::string(info.test_suite_name()) + "." + info.name() + ": \"" +
                    vespad::last_notice_cut() + "\"");
  }
  std::vector<std::string> cut;

 private:
  std::size_t before_ = 0;
};

class NoticesChecked : public ::testing::Environment {
 public:
  explicit NoticesChecked(NoticesFitRow25* listener) : listener_(listener) {}
  void TearDown() override {
    for (const std::string& c : listener_->cut)
      ADD_FAILURE() << "a notice wider than row 25 was cut at column 80 in " << c;
  }

 private:
  NoticesFitRow25* listener_;
};

// Registered as the program starts; gtest owns both.
const bool kNoticesChecked = [] {
  auto* listener = new NoticesFitRow25;
  ::testing::UnitTest::GetInstance()->listeners().Append(listener);
  ::testing::AddGlobalTestEnvironment(new NoticesChecked(listener));
  // The value itself means nothing: initialising the constant is what runs the registration before
  // main.
  return true;
}();

}  // namespace

ProgramRun::ProgramRun(const std::vector<int>& codes, const Start& start) : backend_(codes) {
  if (start.model) vespad::set_draft(*start.model);
  const std::string name = start.name;
  const std::function<void()> begin =
      start.begin ? start.begin : [name] { vespad::begin_session(nullptr, name); };
  // Running out of codes arrives as InputEnded, and then ended stays false and status stays -1.
  try {
    status = vespad::run_from(backend_, start.model.has_value(), begin);
    ended = true;
  } catch (const con::InputEnded&) {
  }
}

ProgramRun::~ProgramRun() {
  // backend_ is destroyed only after this body, so the console lets go of it here first.
  con::detach();
  vespad::end_session();
}

const con::Screen& ProgramRun::screen() const {
  return con::screen();
}

vespad::Model ProgramRun::model() const {
  return vespad::draft_model();
}

Run run_program(const std::vector<int>& codes) {
  const ProgramRun program(codes);
  return Run{program.screen(), program.bells(), program.ended, program.status};
}

vespad::Model model_after(const vespad::Model& start, const std::vector<int>& codes) {
  // The model converts implicitly to a Start, so the run opens on the data screen.
  const ProgramRun run(codes, start);
  return run.model();
}

std::string trimmed_row(const con::Screen& s, int r) {
  std::string text = s.row_text(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace test
