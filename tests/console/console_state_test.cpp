// The console's state belongs to one run: nothing of it outlives detach, or
// a second attach without one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"

namespace {

namespace key = con::key;

// A status listener that counts what it is told and gives a footer.
struct Hooks final : con::StatusListener {
  int keys = 0, reports = 0;
  void key_handed_out() override { ++keys; }
  std::optional<std::string> hard_copy_footer() override { return "FOOTER"; }
  void hard_copy_made(const con::HardCopyReport& /*report*/) override { ++reports; }
};

// A run that leaves every piece of the console's state set: text and a
// moved cursor, a narrowed window, a changed cursor shape, a key waiting, a
// paste open, and a status listener.
void leave_everything_set(con::ScriptedBackend& backend, Hooks& hooks) {
  con::attach(backend, &hooks);
  con::go_to(10, 5);
  con::put_text("left over");
  con::set_cursor_shape({0, 7});
  con::set_window(2, 2, 40, 10);
  ASSERT_EQ(con::read_text_key().code, 'p');  // inside the paste
  ASSERT_TRUE(con::key_waiting());            // 'w' waits
}

TEST(ConsoleState, NothingOfARunOutlivesItsEnd) {
  struct Case {
    const char* name;
    bool detach_between;  // false: attached again without a detach, as a fuzzer's runs are
  };
  const Case cases[] = {{"detach, then attach", true}, {"attach again", false}};
  const std::string path = ::testing::TempDir() + "console-state-" + std::to_string(::getpid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hooks hooks;
    con::ScriptedBackend first({key::kPasteBegin, 'p', 'w'});
    leave_everything_set(first, hooks);
    const int keys_before = hooks.keys;
    if (c.detach_between) {
      con::detach();
      EXPECT_EQ(con::screen(), con::Screen{}) << "the screen went with the run";
      EXPECT_EQ(con::hard_copy_screen(), con::Screen{}) << "no footer survives";
      EXPECT_THROW(con::key_arrived(), con::InputEnded) << "no backend survives";
    }
    // Ctrl+P with a path set: a surviving report hook would be told.
    con::set_hard_copy_path(path);
    con::ScriptedBackend second({key::kCtrlP, 'n', 't'});
    con::attach(second);
    EXPECT_EQ(con::screen(), con::Screen{});
    EXPECT_EQ(con::read_key(), 'n') << "neither the waiting key nor the paste survives";
    con::TextKey typed = con::read_text_key();
    EXPECT_EQ(typed.code, 't');
    EXPECT_FALSE(typed.pasted);
    EXPECT_EQ(hooks.keys, keys_before) << "the key listener survived";
    EXPECT_EQ(hooks.reports, 0) << "the hard copy report survived";
    EXPECT_EQ(first.bells(), 0);
    con::detach();
    con::set_hard_copy_path("");
    // The copy was written without the old footer: row 25 as the screen had it.
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr) << "the hard copy path is a setting that outlives runs";
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    EXPECT_EQ(text.find("FOOTER"), std::string::npos);
    std::filesystem::remove(path);
  }
}

}  // namespace
