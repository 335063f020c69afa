// The work's life in a run, driven directly on the scripted console:
// undo steps, autosaves, failed saves and the file's name on row 2.
#include "screen/session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "console/scripted_backend.h"
#include "model/calc.h"
#include "model/network.h"
#include "model/snapshot.h"
#include "screen/elem_display.h"
#include "screen/main_menu.h"
#include "screen/status_line.h"
#include "store/network_file.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vespad-session-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    file = dir + "/net.toml";
    vespad::reset_model();
    con::attach(backend);
    vespad::draw_data_screen();
  }
  void TearDown() override {
    vespad::end_session();
    con::detach();
    fs::remove_all(dir);
  }
  void open_file() {
    vespad::Snapshot model;
    std::string error;
    auto doc = store::Document::open(file, model, error);
    ASSERT_TRUE(doc) << error;
    vespad::apply_snapshot(model);
    vespad::begin_session(std::move(doc), "net.toml");
  }
  // A command as the menus make one: the tables change, then command_done.
  void enter_element(double react) {
    int n = ++vespad::elem_no;
    vespad::elem_type[n] = vespad::ser;
    vespad::elem_react[n] = react;
    vespad::elem_freq[n] = 1;
    vespad::disp_elem(n);
    vespad::calc_net();
    vespad::command_done("enter element " + std::to_string(n));
  }
  vespad::Snapshot saved() const {
    vespad::Snapshot s;
    std::string error;
    EXPECT_TRUE(store::parse_network(read_bytes(file), file, s, error)) << error;
    return s;
  }
  std::string row(int r) const { return test::trimmed_row(con::screen(), r); }

  con::ScriptedBackend backend;
  std::string dir, file;
};

TEST_F(SessionTest, EveryChangeIsSavedAndUndoGoesBackStepByStep) {
  open_file();
  vespad::command_done("nothing changed");
  EXPECT_FALSE(fs::exists(file)) << "a command that changes nothing saves nothing";
  EXPECT_EQ(vespad::undo_steps(), 0);

  enter_element(10);
  enter_element(20);
  vespad::Snapshot two = vespad::take_snapshot();
  EXPECT_EQ(saved(), two);
  enter_element(30);
  vespad::Snapshot three = vespad::take_snapshot();
  con::Screen three_screen = con::screen();
  EXPECT_EQ(saved(), three);

  ASSERT_TRUE(vespad::undo());
  EXPECT_EQ(vespad::take_snapshot(), two);
  EXPECT_EQ(saved(), two) << "an undo is saved like any command";
  EXPECT_EQ(row(25), "undone: enter element 3");
  EXPECT_EQ(row(2), "net.toml");

  ASSERT_TRUE(vespad::redo());
  EXPECT_EQ(vespad::take_snapshot(), three);
  EXPECT_EQ(row(25), "redone: enter element 3");
  // The data screen is as it was before the undo, but for row 25.
  for (int r = 1; r <= 23; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(test::trimmed_row(con::screen(), r), test::trimmed_row(three_screen, r));
  }

  ASSERT_TRUE(vespad::undo());
  enter_element(99);  // a new command forgets what was undone
  EXPECT_EQ(vespad::redo_steps(), 0);
  int bells = backend.bells();
  EXPECT_FALSE(vespad::redo());
  EXPECT_EQ(backend.bells(), bells + 1);
  EXPECT_EQ(row(25), "Nothing to redo");

  while (vespad::undo_steps() > 0) vespad::undo();
  EXPECT_EQ(vespad::take_snapshot(), vespad::Snapshot{});
  EXPECT_EQ(saved(), vespad::Snapshot{});
  EXPECT_FALSE(vespad::undo());
  EXPECT_EQ(row(25), "Nothing to undo");
}

TEST_F(SessionTest, UndoKeepsTheLastHundredCommands) {
  vespad::begin_session(nullptr, "");
  for (int k = 1; k <= vespad::kUndoSteps + 5; ++k) {
    vespad::line_zo = k;
    vespad::command_done("set Z0 " + std::to_string(k));
  }
  EXPECT_EQ(vespad::undo_steps(), vespad::kUndoSteps);
  while (vespad::undo()) {
  }
  EXPECT_EQ(vespad::line_zo, 5) << "the oldest five steps are gone";
}

TEST_F(SessionTest, UndoOfAStartOverBringsTheNetworkBack) {
  open_file();
  enter_element(10);
  std::strcpy(vespad::label, "kept");
  vespad::command_done("enter label");
  vespad::Snapshot before = vespad::take_snapshot();
  vespad::start_sequence();
  vespad::command_done("start over");
  EXPECT_EQ(vespad::elem_no, 0);
  EXPECT_EQ(row(2), "net.toml") << "row 2 is drawn again after a start over";
  ASSERT_TRUE(vespad::undo());
  EXPECT_EQ(vespad::take_snapshot(), before);
  EXPECT_EQ(row(3), "LABEL: kept");
  EXPECT_EQ(row(25), "undone: start over");
}

TEST_F(SessionTest, FailedSaveRingsSaysWhyAndIsRetried) {
  // Root ignores permissions: the directory is taken away instead.
  std::string sub = dir + "/sub";
  fs::create_directory(sub);
  file = sub + "/net.toml";
  vespad::attach_status_line();  // notices go at the next key
  open_file();
  fs::remove(sub);
  int bells = backend.bells();
  enter_element(10);
  EXPECT_EQ(backend.bells(), bells + 1);
  const std::string not_saved = "NOT SAVED: No such file or directory";
  EXPECT_EQ(row(25), not_saved);
  EXPECT_TRUE(vespad::save_pending());
  EXPECT_EQ(vespad::elem_no, 1) << "nothing in memory is lost";
  // Unlike a notice it outlasts the next key, in the key bar's place.
  backend.add({'x', 'x'});
  con::read_key();
  vespad::show_key_bar(vespad::Place::main_menu);
  EXPECT_EQ(row(25), not_saved);

  fs::create_directory(sub);
  vespad::command_done("a command that changes nothing");
  EXPECT_FALSE(vespad::save_pending());
  EXPECT_EQ(row(25), "saved: net.toml") << "the notice goes once a save succeeds";
  con::read_key();  // and so does the warning, for the key bar
  vespad::show_key_bar(vespad::Place::main_menu);
  EXPECT_EQ(row(25),
            "F1 Help  F2 Chart  F3 Details  F4 Tune  F5 Follow  F6 Design  ^P Print  ^U Undo");
  EXPECT_EQ(saved(), vespad::take_snapshot());
  EXPECT_EQ(backend.bells(), bells + 1);
}

TEST_F(SessionTest, FinishSessionTriesTheOwedSaveOnceMore) {
  std::string sub = dir + "/sub";
  fs::create_directory(sub);
  file = sub + "/net.toml";
  open_file();
  fs::remove(sub);
  enter_element(10);
  std::string error;
  EXPECT_FALSE(vespad::finish_session(error));
  EXPECT_EQ(error, file + ": No such file or directory");
  fs::create_directory(sub);
  EXPECT_TRUE(vespad::finish_session(error));
  EXPECT_EQ(saved(), vespad::take_snapshot());
}

TEST_F(SessionTest, FinishRunKeepsAnOwedSaveInTheSessionFile) {
  std::string sub = dir + "/sub";
  fs::create_directory(sub);
  file = sub + "/net.toml";
  std::string state = dir + "/state";
  const char* old = std::getenv("XDG_STATE_HOME");
  std::string old_value = old ? old : "";
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  open_file();
  fs::remove(sub);
  enter_element(10);
  std::string session = state + "/vespad/session.toml";
  EXPECT_EQ(vespad::finish_run(), "not saved to " + file +
                                      " (No such file or directory); kept in " + session +
                                      ": vespad --resume brings it back");
  vespad::Snapshot kept;
  std::string error;
  ASSERT_TRUE(store::parse_network(read_bytes(session), session, kept, error)) << error;
  EXPECT_EQ(kept, vespad::take_snapshot()) << "the network is in the session file";

  // The session's place cannot be made either: both reasons are given.
  fs::remove_all(state);
  std::ofstream(state) << "a file where the directory should be";
  std::string line = vespad::finish_run();
  EXPECT_EQ(line.rfind("not saved to " + file + " (No such file or directory); nor kept in ", 0),
            0u)
      << line;
  EXPECT_NE(line.find(state), std::string::npos) << line;
  if (old)
    ::setenv("XDG_STATE_HOME", old_value.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
}

TEST_F(SessionTest, FinishRunWithNothingOwedSaysNothing) {
  open_file();
  enter_element(10);
  EXPECT_EQ(vespad::finish_run(), "");
  EXPECT_EQ(saved(), vespad::take_snapshot());
}

TEST(SaveFailureText, FitsTheRowWhateverTheReason) {
  struct Case {
    std::string why, text;
  } cases[] = {
      {"No such file or directory", "NOT SAVED: No such file or directory"},
      {std::string(68, 'a'), "NOT SAVED: " + std::string(68, 'a')},  // 79 exactly
      {std::string(69, 'a'), "NOT SAVED: " + std::string(65, 'a') + "..."},
      {"it is open in another vespad: process 7114 (vespad), which holds the lock still",
       "NOT SAVED: it is open in another vespad: process 7114 (vespad), which holds ..."},
      // A multibyte character is not split by the cut.
      {std::string(64, 'a') + "\xC3\xA9\xC3\xA9xyz", "NOT SAVED: " + std::string(64, 'a') + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string text = vespad::save_failure_text(c.why);
    EXPECT_EQ(text, c.text);
    EXPECT_LE(text.size(), 79u);
  }
}

TEST_F(SessionTest, TheHardCopyNamesTheFileRowTwoShows) {
  open_file();
  vespad::command_done("nothing");
  EXPECT_EQ(row(2), "net.toml");
  EXPECT_EQ(vespad::hard_copy_footer(0),
            "vespad " VESPAD_VERSION " \xFA net.toml \xFA 1970-01-01 00:00 UTC");
  vespad::end_session();
  EXPECT_EQ(vespad::hard_copy_footer(0),
            "vespad " VESPAD_VERSION " \xFA no file \xFA 1970-01-01 00:00 UTC");
  vespad::begin_session(nullptr, "");  // the session file: no name on row 2
  EXPECT_NE(vespad::hard_copy_footer(0).find(" no file "), std::string::npos);
}

TEST_F(SessionTest, FinishSessionKeepsAChangeNoCommandReported) {
  open_file();
  enter_element(10);
  vespad::elem_react[1] = 25;  // as a command that forgot command_done would
  std::string error;
  EXPECT_TRUE(vespad::finish_session(error)) << error;
  EXPECT_EQ(saved(), vespad::take_snapshot());
  EXPECT_EQ(saved().elements[0].react, 25);
}

TEST_F(SessionTest, RunWithoutAPlaceToKeepItSaysSoOnce) {
  vespad::begin_session(nullptr, "", "no home directory for the session file");
  enter_element(10);
  EXPECT_EQ(row(25), "This run is not kept: no home directory for the session file");
  vespad::show_notice("");
  enter_element(20);
  EXPECT_EQ(row(25), "");
  EXPECT_TRUE(vespad::undo()) << "undo works all the same";
}

TEST(FileNameCells, ShortenedFromTheLeft) {
  auto text = [](const std::vector<std::uint16_t>& cells) {
    std::string s;
    for (std::uint16_t c : cells) s += c < 128 ? static_cast<char>(c) : '#';
    return s;
  };
  struct Case {
    const char* name;
    std::string path;
    int width;
    std::string shown;
  } cases[] = {
      {"fits", "net.toml", 48, "net.toml"},
      {"exactly the width", "abcdefghij", 10, "abcdefghij"},
      {"one too long", "abcdefghijk", 10, "...efghijk"},
      {"long path keeps its end", "/home/engineer/stations/tower2/day.toml", 20,
       "...s/tower2/day.toml"},
      {"PC and other characters", "µ€\xff.toml", 48, "##?.toml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(vespad::file_name_cells(c.path, c.width)), c.shown);
  }
  std::vector<std::uint16_t> cells = vespad::file_name_cells("µ€\xff", 48);
  EXPECT_EQ(cells, (std::vector<std::uint16_t>{230, 0x20AC, '?'}));
}

}  // namespace

// A save refused (the file changed by another program, or read-only) rings
// once and says so on row 25 until the end of the run; the work stays owed,
// nothing in memory is lost, and the file is never written.
TEST_F(SessionTest, RefusedSaveStandsOnRowTwentyFiveAndKeepsTheWorkOwed) {
  struct Case {
    const char* name;
    bool read_only;
    std::string row2, row25, why;
  };
  const Case cases[] = {
      {"changed by another program", false, "net.toml",
       "net.toml changed by another program: kept in session, vespad --resume",
       "it was changed by another program; it is not overwritten"},
      {"read-only", true, "net.toml [read-only]",
       "net.toml is read-only: changes kept in session, vespad --resume",
       "it is read-only (mode 0444); it is not replaced"},
  };
  std::string state = dir + "/state";
  const char* old = std::getenv("XDG_STATE_HOME");
  std::string old_value = old ? old : "";
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vespad::end_session();
    vespad::reset_model();
    fs::remove(file);
    std::ofstream(file) << store::format_network(vespad::Snapshot{});
    if (c.read_only)
      fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    vespad::attach_status_line();
    open_file();
    vespad::command_done("nothing");
    EXPECT_EQ(row(2), c.row2);
    if (!c.read_only) {
      std::ofstream(file + ".theirs") << "# their version\n";
      fs::rename(file + ".theirs", file);
    }
    const std::string before = read_bytes(file);
    int bells = backend.bells();
    enter_element(10);
    EXPECT_EQ(row(25), c.row25);
    EXPECT_EQ(backend.bells(), bells + 1);
    enter_element(20);
    EXPECT_EQ(backend.bells(), bells + 1) << "said once";
    EXPECT_TRUE(vespad::save_pending());
    EXPECT_EQ(vespad::elem_no, 2);
    backend.add({'x'});
    con::read_key();
    vespad::show_key_bar(vespad::Place::main_menu);
    EXPECT_EQ(row(25), c.row25) << "it stands in the key bar's place";
    EXPECT_EQ(read_bytes(file), before);
    std::string line = vespad::finish_run();
    EXPECT_EQ(line.rfind("not saved to " + file + " (" + c.why + "); kept in ", 0), 0u) << line;
    EXPECT_EQ(read_bytes(file), before) << "not even at the end";
  }
  if (old)
    ::setenv("XDG_STATE_HOME", old_value.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
}

TEST(RefusalText, NamesTheFileWithinTheRow) {
  const std::string tail = " changed by another program: kept in session, vespad --resume";
  struct Case {
    std::string name, text;
  } cases[] = {
      {"net.toml", "net.toml" + tail},
      {std::string(18, 'n'), std::string(18, 'n') + tail},  // 79 exactly
      {"/home/user/networks/" + std::string(15, 'n'), "..." + std::string(15, 'n') + tail},
      // Shown in the PC's codes; a control code or a character the PC set
      // lacks as '?', never raw.
      {"\xC3\xA9t\xC3\xA9.toml", "\x82t\x82.toml" + tail},
      {"a\x1b]52;b\x07\xE2\x82\xAC", "a?]52;b??" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = vespad::refusal_text(store::Refusal::changed, c.name);
    EXPECT_EQ(text, c.text);
    EXPECT_LE(text.size(), 79u);
  }
}
