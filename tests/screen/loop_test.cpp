// The one loop that runs components, and the main menu as one: which
// component gets each key, when each is drawn and rings, what each action
// does to the stack and to the session.
#include "screen/loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"
#include "screen/help_screen.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "support/key_script.h"

namespace {

using con::extended_key;
using con::keys;
using con::operator+;
using vespad::Action;
using vespad::Key;
namespace act = vespad::act;

using Log = std::vector<std::string>;

// A component that writes down what the loop does with it and answers
// each key with the next of its scripted answers (Close when none is
// left). Its render puts its name in the top left cell.
class Probe : public vespad::Component {
 public:
  using Answer = std::function<Action(Key)>;
  Probe(std::string name, Log& log, std::deque<Answer> answers, bool rings = false)
      : name_(std::move(name)), log_(log), answers_(std::move(answers)), rings_(rings) {}
  void opened(con::Screen& /*s*/) override { log_.push_back(name_ + " opened"); }
  void render(con::Screen& s, const vespad::Model& /*model*/) override {
    log_.push_back(name_ + " render");
    s.at(1, 1).ch = static_cast<std::uint16_t>(name_[0]);
  }
  bool rings() const override { return rings_; }
  Action on_key(Key key, const vespad::Model& /*model*/) override {
    log_.push_back(name_ + (key.extended ? " scan " : " key ") + std::to_string(key.code));
    if (answers_.empty()) return act::Close{};
    Answer next = std::move(answers_.front());
    answers_.pop_front();
    return next(key);
  }
  void closed(con::Screen& /*s*/) override { log_.push_back(name_ + " closed"); }

 private:
  std::string name_;
  Log& log_;
  std::deque<Answer> answers_;
  bool rings_;
};

Probe::Answer stay(bool redraw) {
  return [redraw](Key) -> Action { return act::Stay{redraw}; };
}

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override { con::attach(backend_); }
  void TearDown() override {
    vespad::end_session();
    con::detach();
  }
  con::ScriptedBackend backend_;
  Log log_;
};

TEST_F(LoopTest, DrawsOnlyWhenAskedAndReadsAnExtendedKeyAsOne) {
  backend_.add(keys("ab") + extended_key(con::key::kScanF2) + keys("c"));
  vespad::run_components(std::make_unique<Probe>(
      "A", log_, std::deque<Probe::Answer>{stay(false), stay(true), stay(false)}));
  const Log want = {"A opened", "A render",  "A key 97", "A key 98",
                    "A render", "A scan 60", "A key 99", "A closed"};
  EXPECT_EQ(log_, want);
  EXPECT_EQ(backend_.keys_left(), 0u);
  EXPECT_EQ(backend_.bells(), 0);
}

// A ringing component rings at each of its renders, and a key put off
// comes back after one, a 0 with the scan code read after it.
TEST_F(LoopTest, RingsAtEachRenderAndTakesAPutOffKeyAfterIt) {
  backend_.add(keys("x") + std::vector<int>{con::key::kScanF3} + keys("e"));
  vespad::run_components(std::make_unique<Probe>(
      "M", log_,
      std::deque<Probe::Answer>{[](Key) -> Action { return act::Again{'q'}; },
                                [](Key) -> Action { return act::Again{0}; }, stay(false)},
      true));
  const Log want = {"M opened", "M render",  "M key 120", "M render", "M key 113",
                    "M render", "M scan 61", "M key 101", "M closed"};
  EXPECT_EQ(log_, want);
  EXPECT_EQ(backend_.bells(), 3);
}

// One opened on top gets the keys until it closes; then the one under it
// is drawn again and gets the next key; the last to close ends the loop.
TEST_F(LoopTest, OpensOnTopAndComesBackUnderneath) {
  backend_.add(keys("oxyz"));
  Log& log = log_;
  auto open_b = [&log](Key) -> Action {
    return act::Open{std::make_unique<Probe>("B", log, std::deque<Probe::Answer>{stay(false)})};
  };
  vespad::run_components(std::make_unique<Probe>("A", log_, std::deque<Probe::Answer>{open_b}));
  const Log want = {"A opened",  "A render", "A key 111", "B opened",  "B render", "B key 120",
                    "B key 121", "B closed", "A render",  "A key 122", "A closed"};
  EXPECT_EQ(log_, want);
  EXPECT_EQ(con::screen().at(1, 1).ch, 'A');
}

// A page whose cells the one above put back is not drawn again: it is
// told it was uncovered, and rings as a render would.
TEST_F(LoopTest, OneUncoveredIsToldSoInsteadOfARender) {
  class Page : public Probe {
   public:
    Page(Log& log, std::deque<Answer> answers)
        : Probe("P", log, std::move(answers), true), log_(log) {}
    void uncovered(con::Screen& /*s*/, const vespad::Model& /*model*/) override {
      log_.push_back("P uncovered");
    }

   private:
    Log& log_;
  };
  backend_.add(keys("oxz"));
  Log& log = log_;
  auto open_b = [&log](Key) -> Action {
    return act::Open{std::make_unique<Probe>("B", log, std::deque<Probe::Answer>{})};
  };
  vespad::run_components(std::make_unique<Page>(log_, std::deque<Probe::Answer>{open_b}));
  const Log want = {"P opened",  "P render", "P key 111",   "B opened",  "B render",
                    "B key 120", "B closed", "P uncovered", "P key 122", "P closed"};
  EXPECT_EQ(log_, want);
  EXPECT_EQ(backend_.bells(), 2);  // its first render, and its uncovering
}

// A commit becomes the session's committed model, one undo step, and
// closes the component or leaves it open; a cancel closes with nothing
// changed; a command run where it stands is followed by a render.
TEST_F(LoopTest, CommitsAndCancelsThroughTheSession) {
  vespad::begin_session(nullptr, "");
  vespad::Model changed = vespad::committed_model();
  changed.label = "changed";
  int ran = 0;
  backend_.add(keys("abcd"));
  vespad::run_components(std::make_unique<Probe>(
      "A", log_,
      std::deque<Probe::Answer>{[&](Key) -> Action { return act::Run{[&ran] { ++ran; }}; },
                                [&](Key) -> Action {
                                  return act::Commit{changed, "set label", false};
                                },
                                [&](Key) -> Action {
                                  vespad::Model again = changed;
                                  again.label = "undone by the cancel";
                                  vespad::show_draft(again);
                                  return act::Cancel{};
                                }}));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(vespad::committed_model(), changed);
  EXPECT_EQ(vespad::undo_steps(), 1);
  const Log want = {"A opened", "A render", "A key 97", "A render",
                    "A key 98", "A render", "A key 99", "A closed"};
  EXPECT_EQ(log_, want);
  EXPECT_EQ(backend_.keys_left(), 1u);
}

TEST_F(LoopTest, TheEndOfInputPassesThroughWithNothingClosed) {
  backend_.add(keys("a"));
  EXPECT_THROW(vespad::run_components(
                   std::make_unique<Probe>("A", log_, std::deque<Probe::Answer>{stay(false)})),
               con::InputEnded);
  const Log want = {"A opened", "A render", "A key 97"};
  EXPECT_EQ(log_, want);
}

// The main menu's keys as actions, without running them.
TEST(MainMenuComponent, AnswersEachKeyWithItsAction) {
  namespace key = con::key;
  enum Want { stay, again, close, open_help, run };
  struct Case {
    const char* name;
    Key key;
    Want want;
  };
  const Case cases[] = {
      {"Enter quits", {key::kEnter, false}, close},
      {"Q quits", {'Q', false}, close},
      {"q quits", {'q', false}, close},
      {"E runs the element sub-menu", {'e', false}, run},
      {"L runs the load sub-menu", {'L', false}, run},
      {"R opens the help", {'r', false}, open_help},
      {"S starts over", {'s', false}, run},
      {"Ctrl+U undoes", {key::kCtrlU, false}, run},
      {"Ctrl+R redoes", {key::kCtrlR, false}, run},
      {"F1 runs its command", {key::kScanF1, true}, run},
      {"F7 runs its command", {key::kScanF7, true}, run},
      {"Ins is R after the prompt comes round", {key::kScanIns, true}, again},
      {"an unknown letter", {'z', false}, stay},
      {"Esc", {key::kEsc, false}, stay},
  };
  vespad::Model model;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vespad::MainMenu menu;
    Action a = menu.on_key(c.key, model);
    switch (c.want) {
      case stay:
        ASSERT_TRUE(std::holds_alternative<act::Stay>(a));
        EXPECT_TRUE(std::get<act::Stay>(a).redraw);  // the prompt comes round
        break;
      case again:
        ASSERT_TRUE(std::holds_alternative<act::Again>(a));
        EXPECT_EQ(std::get<act::Again>(a).code, c.key.code);
        break;
      case close:
        EXPECT_TRUE(std::holds_alternative<act::Close>(a));
        break;
      case open_help:
        ASSERT_TRUE(std::holds_alternative<act::Open>(a));
        EXPECT_NE(dynamic_cast<vespad::HelpScreen*>(std::get<act::Open>(a).next.get()), nullptr);
        break;
      case run:
        ASSERT_TRUE(std::holds_alternative<act::Run>(a));
        EXPECT_TRUE(static_cast<bool>(std::get<act::Run>(a).command));
        break;
    }
  }
}

// Its render: the prompt on row 24, the cursor in its brackets; its close
// clears the screen.
TEST(MainMenuComponent, DrawsItsPromptAndClearsTheScreenAtTheEnd) {
  con::ScriptedBackend backend;
  con::attach(backend);
  con::Screen& s = con::screen();
  vespad::MainMenu menu;
  menu.render(s, vespad::Model{});
  EXPECT_EQ(s.row_text(24).substr(0, 75),
            "EDIT NETWORK <E>lements, <L>oads, <R>ead info, <S>tart-over, or <Q>uit: < >");
  EXPECT_EQ(s.col, 74);
  EXPECT_EQ(s.row, 24);
  EXPECT_TRUE(menu.rings());
  menu.closed(s);
  EXPECT_EQ(s.row_text(24), std::string(80, ' '));
  con::detach();
}

}  // namespace
