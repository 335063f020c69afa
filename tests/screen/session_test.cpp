// The work's life in a run, driven directly on the scripted console:
// undo steps, autosaves, failed saves, the session that keeps what FILE
// cannot take, the end of a run, and the file's name on row 2.
#include "screen/session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"
#include "model/calc.h"
#include "model/model.h"
#include "model/network.h"
#include "screen/data_screen.h"
#include "screen/elem_display.h"
#include "screen/main_menu.h"
#include "screen/results.h"
#include "screen/status_line.h"
#include "store/document.h"
#include "store/network_file.h"
#include "store/session_files.h"
#include "support/files.h"
#include "support/run_program.h"

namespace {

// A folder found, or "" with why in `error`.
std::string found(const outcome::Expected<std::string>& got, store::Error& error) {
  if (got) return *got;
  error = got.error();
  return {};
}

namespace fs = std::filesystem;

using test::read_bytes;

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vespad-session-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    file = dir + "/net.toml";
    vespad::reset_model();
    // Row 25 afresh: a notice an earlier test left must not show here
    // when the whole program runs in one process.
    vespad::attach_status_line();
    con::attach(backend);
    vespad::show_data_screen(vespad::draft_model());
  }
  void TearDown() override {
    vespad::end_session();
    con::detach();
    fs::remove_all(dir);
  }
  // The console attached again, telling the status line (made afresh) of
  // each key: notices go at the next key.
  void attach_status_line() {
    con::attach(backend, &vespad::attach_status_line());
    vespad::show_data_screen(vespad::draft_model());
  }
  void open_file() {
    vespad::Model model;
    std::string error;
    auto doc = store::Document::open(file, model, error);
    ASSERT_TRUE(doc) << error;
    vespad::set_draft(model);
    vespad::begin_session(std::move(doc), "net.toml");
  }
  // The same, with a session of the run's own standing by in dir/sessions.
  void open_file_with_sessions() {
    vespad::Keeping k;
    std::string error;
    vespad::Model model;
    k.file = store::Document::open(file, model, error);
    ASSERT_TRUE(k.file) << error;
    store::Error where;
    std::string sessions = found(store::sessions_dir(dir + "/state"), where);
    ASSERT_NE(sessions, "") << where.text;
    k.session = store::SessionFile::own(sessions, 0, 4242, file);
    k.shown_name = "net.toml";
    vespad::set_draft(model);
    vespad::begin_session(std::move(k));
  }
  static vespad::Model kept_model(const std::string& path) {
    vespad::Model s;
    std::string owed, error;
    EXPECT_TRUE(store::parse_session(read_bytes(path), path, s, owed, error)) << error;
    return s;
  }
  static std::string kept_owed(const std::string& path) {
    vespad::Model s;
    std::string owed, error;
    store::parse_session(read_bytes(path), path, s, owed, error);
    return owed;
  }
  // A command as the menus make one: the tables change, then command_done.
  void enter_element(double react) {
    int n = ++vespad::network.elem_no;
    vespad::network.elem_type[n] = vespad::ser;
    vespad::network.elem_react[n] = react;
    vespad::network.elem_freq[n] = 1;
    vespad::draw_element(con::screen(), vespad::draft_model(), n);
    vespad::draw_results(con::screen(), vespad::draft_model());
    vespad::command_done("enter element " + std::to_string(n));
  }
  vespad::Model saved() const {
    vespad::Model s;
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
  vespad::Model two = vespad::draft_model();
  EXPECT_EQ(saved(), two);
  enter_element(30);
  vespad::Model three = vespad::draft_model();
  con::Screen three_screen = con::screen();
  EXPECT_EQ(saved(), three);

  ASSERT_TRUE(vespad::undo());
  EXPECT_EQ(vespad::draft_model(), two);
  EXPECT_EQ(saved(), two) << "an undo is saved like any command";
  EXPECT_EQ(row(25), "undone: enter element 3");
  EXPECT_EQ(row(2), "net.toml");

  ASSERT_TRUE(vespad::redo());
  EXPECT_EQ(vespad::draft_model(), three);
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
  EXPECT_EQ(vespad::draft_model(), vespad::Model{});
  EXPECT_EQ(saved(), vespad::Model{});
  EXPECT_FALSE(vespad::undo());
  EXPECT_EQ(row(25), "Nothing to undo");
}

// A command that keeps a draft of its own commits it whole: the tables take
// it, it is on disk when commit returns, and it is one undo step; the same
// model committed again is none.
TEST_F(SessionTest, ACommittedDraftIsTheModelOnDiskAndOneStep) {
  open_file();
  vespad::Model draft = vespad::draft_model();
  draft.z0 = 50;
  draft.label = "own draft";
  vespad::commit(draft, "set Z0");
  EXPECT_EQ(vespad::draft_model(), draft) << "the tables hold what was committed";
  EXPECT_EQ(vespad::committed_model(), draft);
  EXPECT_EQ(saved(), draft);
  EXPECT_EQ(vespad::undo_steps(), 1);
  vespad::commit(draft, "set Z0 again");
  EXPECT_EQ(vespad::undo_steps(), 1) << "no change, no step";

  vespad::Model second = draft;
  second.z0 = 75;
  vespad::commit(second, "set Z0");
  ASSERT_TRUE(vespad::undo());
  ASSERT_TRUE(vespad::undo());
  EXPECT_EQ(vespad::draft_model(), vespad::Model{});
  EXPECT_EQ(vespad::redo_steps(), 2);
  ASSERT_TRUE(vespad::redo());
  EXPECT_EQ(vespad::draft_model(), draft) << "redo in the order undone";
  ASSERT_TRUE(vespad::redo());
  EXPECT_EQ(vespad::draft_model(), second);
  EXPECT_EQ(saved(), second);
}

TEST_F(SessionTest, UndoKeepsTheLastHundredCommands) {
  vespad::begin_session(nullptr, "");
  for (int k = 1; k <= vespad::kUndoSteps + 5; ++k) {
    vespad::network.line_zo = k;
    vespad::command_done("set Z0 " + std::to_string(k));
  }
  EXPECT_EQ(vespad::undo_steps(), vespad::kUndoSteps);
  while (vespad::undo()) {
  }
  EXPECT_EQ(vespad::network.line_zo, 5) << "the oldest five steps are gone";
}

TEST_F(SessionTest, UndoOfAStartOverBringsTheNetworkBack) {
  open_file();
  enter_element(10);
  std::strcpy(vespad::network.label, "kept");
  vespad::command_done("enter label");
  vespad::Model before = vespad::draft_model();
  // A start over as the main menu makes one.
  vespad::network.elem_no = 0;
  vespad::network.label[0] = '\0';
  vespad::start_sequence(vespad::draft_model());
  vespad::command_done("start over");
  EXPECT_EQ(vespad::network.elem_no, 0);
  EXPECT_EQ(row(2), "net.toml") << "row 2 is drawn again after a start over";
  ASSERT_TRUE(vespad::undo());
  EXPECT_EQ(vespad::draft_model(), before);
  EXPECT_EQ(row(3), "LABEL: kept");
  EXPECT_EQ(row(25), "undone: start over");
}

TEST_F(SessionTest, FailedSaveRingsSaysWhyAndIsRetried) {
  // Root ignores permissions: the directory is taken away instead.
  std::string sub = dir + "/sub";
  fs::create_directory(sub);
  file = sub + "/net.toml";
  attach_status_line();  // notices go at the next key
  open_file();
  fs::remove(sub);
  int bells = backend.bells();
  enter_element(10);
  EXPECT_EQ(backend.bells(), bells + 1);
  const std::string not_saved = "NOT SAVED: No such file or directory";
  EXPECT_EQ(row(25), not_saved);
  EXPECT_TRUE(vespad::save_pending());
  EXPECT_EQ(vespad::network.elem_no, 1) << "nothing in memory is lost";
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
            "F1 Help F2 Chart F3 Detail F4 Tune F5 Follow F6 Design F7 Band ^P Print ^U Undo");
  EXPECT_EQ(saved(), vespad::draft_model());
  EXPECT_EQ(backend.bells(), bells + 1);
}

TEST_F(SessionTest, FinishRunTriesTheOwedSaveOnceMore) {
  std::string sub = dir + "/sub";
  fs::create_directory(sub);
  file = sub + "/net.toml";
  open_file();
  fs::remove(sub);
  enter_element(10);
  // Nowhere to keep it: the work is lost, and the run says so.
  vespad::RunEnd end = vespad::finish_run();
  EXPECT_TRUE(end.lost);
  EXPECT_EQ(
      end.line.rfind("not saved to net.toml (No such file or directory); nor kept in a session", 0),
      0u)
      << end.line;
  fs::create_directory(sub);
  end = vespad::finish_run();
  EXPECT_FALSE(end.lost);
  EXPECT_EQ(end.line, "");
  EXPECT_EQ(saved(), vespad::draft_model());
}

TEST_F(SessionTest, AFailedSaveToFileIsKeptInTheSessionMeanwhile) {
  std::string sub = dir + "/sub";
  fs::create_directory(sub);
  file = sub + "/net.toml";
  attach_status_line();
  open_file_with_sessions();
  fs::remove(sub);
  enter_element(10);
  EXPECT_EQ(row(25), "NOT SAVED: No such file or directory; kept in a session");
  std::string kept = vespad::session_file_path();
  ASSERT_NE(kept, "");
  EXPECT_EQ(kept_model(kept), vespad::draft_model());
  EXPECT_EQ(kept_owed(kept), file) << "the session names the FILE it owes a save";

  // The run ends before FILE can take it: the session keeps it, and says
  // where; the work is not lost.
  enter_element(20);
  vespad::RunEnd end = vespad::finish_run();
  EXPECT_FALSE(end.lost);
  EXPECT_EQ(end.line, "not saved to net.toml (No such file or directory); kept in " + kept +
                          " (vespad --sessions)");
  EXPECT_EQ(kept_model(kept), vespad::draft_model());

  // Once FILE takes the work, the session has done its job.
  fs::create_directory(sub);
  enter_element(30);
  EXPECT_EQ(row(25), "saved: net.toml");
  EXPECT_EQ(saved(), vespad::draft_model());
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_EQ(vespad::finish_run().line, "");
}

// A signal's end writes nothing: FILE back in reach is not written, the
// session keeps what it was last given, and the line says where that is.
TEST_F(SessionTest, AtASignalNothingIsWrittenAndTheLineSaysWhereTheWorkIs) {
  std::string sub = dir + "/sub";
  fs::create_directory(sub);
  file = sub + "/net.toml";
  attach_status_line();
  open_file_with_sessions();
  EXPECT_EQ(vespad::run_end_at_signal().line, "") << "nothing owed";
  fs::remove(sub);
  enter_element(10);
  const std::string kept = vespad::session_file_path();
  ASSERT_NE(kept, "");
  const std::string kept_bytes = read_bytes(kept);
  const auto kept_time = fs::last_write_time(kept);
  fs::create_directory(sub);  // FILE could take the work now

  vespad::RunEnd end = vespad::run_end_at_signal();
  EXPECT_FALSE(end.lost);
  EXPECT_EQ(end.line, "not saved to net.toml (No such file or directory); kept in " + kept +
                          " (vespad --sessions)");
  EXPECT_FALSE(fs::exists(file)) << "FILE written at the signal";
  EXPECT_EQ(read_bytes(kept), kept_bytes);
  EXPECT_EQ(fs::last_write_time(kept), kept_time) << "the session written again";
  EXPECT_EQ(kept_model(kept), vespad::committed_model());
  // A quit tries FILE once more, and the session has done its job.
  EXPECT_EQ(vespad::finish_run().line, "");
  EXPECT_EQ(saved(), vespad::committed_model());
  EXPECT_FALSE(fs::exists(kept));
}

// What no save took is lost, and the signal's line says why for both.
TEST_F(SessionTest, AtASignalWhatNoSaveTookIsSaidLost) {
  std::string sub = dir + "/sub";
  fs::create_directory(sub);
  file = sub + "/net.toml";
  {
    vespad::Model model;
    std::string error;
    auto doc = store::Document::open(file, model, error);
    ASSERT_TRUE(doc) << error;
    vespad::begin_session(std::move(doc), "net.toml", "no home directory for the sessions");
  }
  fs::remove(sub);
  enter_element(10);
  vespad::RunEnd end = vespad::run_end_at_signal();
  EXPECT_TRUE(end.lost);
  EXPECT_EQ(end.line,
            "not saved to net.toml (No such file or directory); nor kept in a session (no home "
            "directory for the sessions): the changes since the last save are lost");

  // No FILE, and a session whose directory cannot be made.
  std::ofstream(dir + "/plain") << "a file where the directory should be";
  vespad::Keeping k;
  k.session = store::SessionFile::own(dir + "/plain/sessions", 0, 1, "");
  vespad::begin_session(std::move(k));
  enter_element(20);
  end = vespad::run_end_at_signal();
  EXPECT_TRUE(end.lost);
  EXPECT_EQ(end.line,
            "not saved to " + dir + "/plain/sessions/19700101T000000.000Z-1.toml (" + dir +
                "/plain/sessions: Not a directory): the changes since the last save are lost");
}

TEST_F(SessionTest, KeepInOwnSessionStopsWritingFileAndSaysSoStanding) {
  attach_status_line();
  open_file_with_sessions();
  enter_element(10);
  std::string before = read_bytes(file);
  ASSERT_TRUE(vespad::keep_in_own_session("net.toml was changed by another program"));
  const std::string standing = "KEPT IN A SESSION: net.toml was changed by another program";
  EXPECT_EQ(row(25), standing);
  std::string kept = vespad::session_file_path();
  ASSERT_NE(kept, "") << "the work is in the session at once";
  EXPECT_EQ(kept_model(kept), vespad::draft_model());

  enter_element(20);
  EXPECT_EQ(read_bytes(file), before) << "FILE is no longer written";
  EXPECT_EQ(kept_model(kept), vespad::draft_model());
  backend.add({'x'});
  con::read_key();
  vespad::show_key_bar(vespad::Place::main_menu);
  EXPECT_EQ(row(25), standing) << "it stands in the key bar's place";

  vespad::RunEnd end = vespad::finish_run();
  EXPECT_FALSE(end.lost);
  EXPECT_EQ(end.line, "not saved to net.toml (net.toml was changed by another program); kept in " +
                          kept + " (vespad --sessions)");
}

TEST_F(SessionTest, KeepInOwnSessionWithoutASessionSaysTheWorkIsNotSaved) {
  vespad::Model model;
  std::string error;
  auto doc = store::Document::open(file, model, error);
  ASSERT_TRUE(doc) << error;
  vespad::begin_session(std::move(doc), "net.toml", "no home directory for the sessions");
  enter_element(10);
  EXPECT_FALSE(vespad::keep_in_own_session("net.toml is read-only"));
  EXPECT_EQ(row(25), "NOT SAVED: net.toml is read-only; no home directory for the sessions");
  vespad::RunEnd end = vespad::finish_run();
  EXPECT_TRUE(end.lost);
  EXPECT_EQ(end.line,
            "not saved to net.toml (net.toml is read-only); nor kept in a session (no home "
            "directory for the sessions): the changes since the last save are lost");
}

TEST_F(SessionTest, WhatIsSavedNowhereMakesTheRunFail) {
  // No session can be had: a run that changed nothing loses nothing.
  vespad::begin_session(nullptr, "", "no home directory for the sessions");
  EXPECT_FALSE(vespad::finish_run().lost);
  enter_element(10);
  vespad::RunEnd end = vespad::finish_run();
  EXPECT_TRUE(end.lost);
  EXPECT_EQ(end.line,
            "not kept (no home directory for the sessions): the changes of this run are lost");
  // A session whose directory cannot be made: its save fails at the end too.
  std::ofstream(dir + "/plain") << "a file where the directory should be";
  vespad::Keeping k;
  k.session = store::SessionFile::own(dir + "/plain/sessions", 0, 1, "");
  vespad::begin_session(std::move(k));
  enter_element(10);
  end = vespad::finish_run();
  EXPECT_TRUE(end.lost);
  EXPECT_EQ(end.line,
            "not saved to " + dir + "/plain/sessions/19700101T000000.000Z-1.toml (" + dir +
                "/plain/sessions: Not a directory): the changes since the last save are lost");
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
  // A FILE not there yet says so until the first save makes it.
  EXPECT_EQ(row(2), "net.toml [new]");
  EXPECT_EQ(vespad::hard_copy_footer(0),
            "vespad " VESPAD_VERSION " · net.toml · 1970-01-01 00:00 UTC");
  vespad::network.line_zo = 50;
  vespad::command_done("set Z0");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(row(2), "net.toml");
  vespad::undo();
  EXPECT_EQ(row(2), "net.toml") << "the file is there, undo or not";
  vespad::end_session();
  EXPECT_EQ(vespad::hard_copy_footer(0),
            "vespad " VESPAD_VERSION " · no file · 1970-01-01 00:00 UTC");
  vespad::begin_session(nullptr, "");  // the session file: no name on row 2
  EXPECT_NE(vespad::hard_copy_footer(0).find(" no file "), std::string::npos);
}

TEST_F(SessionTest, EndSessionDropsTheWholeSession) {
  attach_status_line();
  open_file_with_sessions();
  enter_element(10);
  enter_element(20);
  ASSERT_TRUE(vespad::undo());
  ASSERT_TRUE(vespad::keep_in_own_session("net.toml is read-only"));
  vespad::network.elem_react[1] = 30;  // a change no command reported: a save owed
  vespad::Model model;
  std::string error;
  EXPECT_EQ(store::Document::open(file, model, error), nullptr) << "the run holds its lock";
  vespad::end_session();
  EXPECT_EQ(vespad::undo_steps(), 0);
  EXPECT_EQ(vespad::redo_steps(), 0);
  EXPECT_FALSE(vespad::save_pending());
  EXPECT_EQ(vespad::session_file_path(), "");
  EXPECT_NE(store::Document::open(file, model, error), nullptr) << "the lock went: " << error;
  // Row 2 names no file, and nothing of the diverted run stands on row 25.
  backend.add({'x'});
  con::read_key();  // the notices go at a key
  vespad::show_data_screen(vespad::draft_model());
  EXPECT_EQ(row(2).find("net.toml"), std::string::npos) << row(2);
  vespad::show_key_bar(vespad::Place::main_menu);
  EXPECT_EQ(row(25).find("KEPT IN A SESSION"), std::string::npos) << row(25);
  EXPECT_FALSE(vespad::undo());
}

TEST_F(SessionTest, FinishRunSavesOnlyWhatCommandsCommitted) {
  open_file();
  enter_element(10);
  vespad::Model committed = vespad::draft_model();
  vespad::network.elem_react[1] =
      25;  // as a command not yet done (or one that forgot command_done)
  EXPECT_EQ(vespad::finish_run().line, "");
  EXPECT_EQ(saved(), committed);
  EXPECT_EQ(saved().elements[0].react, 10);
}

// The whole program on a file, its keys ending in the middle of a command
// (as a hang-up or the end of input finds it): the tables hold the command
// half done, and the end of the run saves only what the commands before it
// committed, which is what a run of those commands alone leaves.
TEST_F(SessionTest, AnEndInTheMiddleOfACommandSavesTheLastCommitted) {
  vespad::Model three;
  three.elem_count = 3;
  three.elements[0] = {vespad::ser, 10, 1, 0, false};
  three.elements[1] = {vespad::par, -20, 1, 0, false};
  three.elements[2] = {vespad::ser, 30, 1, 0, false};
  three.loads[0] = {1, 25, 10};
  three.z0 = 50;
  const std::string original = store::format_network(three);
  // Runs `codes` on the file as written above until they run out.
  auto run_on_file = [&](const std::vector<int>& codes) {
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << original; }
    vespad::Model model;
    std::string error;
    auto doc = store::Document::open(file, model, error);
    ASSERT_TRUE(doc) << error;
    vespad::set_draft(model);
    backend.add(codes);
    EXPECT_THROW(
        vespad::run_from(backend, true, [&] { vespad::begin_session(std::move(doc), "net.toml"); }),
        con::InputEnded);
  };
  using con::extended_key;
  using con::keys;
  using con::operator+;
  const std::vector<int> f4 = extended_key(con::key::kScanF4);
  const std::vector<int> f6 = extended_key(con::key::kScanF6);
  const std::vector<int> up = extended_key(con::key::kScanUp);
  // A committed command first (Z0 75), so that what is saved is seen to be
  // the commit and not the file as it was.
  const std::vector<int> committed_keys = keys("LS75\r\r");
  struct Case {
    const char* name;
    std::vector<int> half_done;
  } cases[] = {
      {"the reactance prompt of a new element", keys("EES")},
      {"a new element's frequency prompt", keys("EES100\r")},
      {"Z0 refused and asked again", keys("LS2000\r")},
      {"an insert at 2 at its type prompt", keys("EI2")},
      {"an insert at 2 at its reactance prompt", keys("EI2P")},
      {"a load point's R prompt after its frequency", keys("L12\r")},
      {"the label half typed", keys("LLab")},
      {"tune with element 1 raised", f4 + up},
      {"an L offer shown, before Enter", f6 + keys("L")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_on_file(committed_keys);
    const vespad::Model after_commit = vespad::draft_model();
    ASSERT_EQ(after_commit.z0, 75);
    vespad::end_session();

    run_on_file(committed_keys + c.half_done);
    EXPECT_NE(row(24).rfind("EDIT NETWORK", 0), 0u) << "the run ended inside the command";
    EXPECT_EQ(vespad::committed_model(), after_commit)
        << "nothing of the command half done is committed";
    vespad::RunEnd end = vespad::finish_run();
    EXPECT_EQ(end.line, "");
    EXPECT_FALSE(end.lost);
    EXPECT_EQ(saved(), after_commit);
    vespad::end_session();
  }
}

// A save of committed work that failed is still owed at the end, and the
// end writes that work, not the command half done since.
TEST_F(SessionTest, AnOwedSaveAtTheEndWritesTheCommittedWork) {
  std::string sub = dir + "/sub";
  fs::create_directory(sub);
  file = sub + "/net.toml";
  open_file();
  fs::remove(sub);
  enter_element(10);
  EXPECT_TRUE(vespad::save_pending());
  const vespad::Model committed = vespad::draft_model();
  EXPECT_EQ(vespad::committed_model(), committed);
  vespad::network.elem_no = 2;  // E, E at its type prompt: a slot of zeros
  fs::create_directory(sub);
  vespad::RunEnd end = vespad::finish_run();
  EXPECT_EQ(end.line, "");
  EXPECT_FALSE(end.lost);
  EXPECT_EQ(saved(), committed);
  EXPECT_FALSE(vespad::save_pending());
}

// Said before any work, and it stands where the key bar goes.
TEST_F(SessionTest, RunWithoutAPlaceToKeepItSaysSoStandingFromTheStart) {
  vespad::begin_session(nullptr, "", "no home directory for the sessions");
  vespad::show_key_bar(vespad::Place::main_menu);
  EXPECT_EQ(row(25), "NOT KEPT: no home directory for the sessions");
  enter_element(10);
  enter_element(20);
  vespad::show_key_bar(vespad::Place::main_menu);
  EXPECT_EQ(row(25), "NOT KEPT: no home directory for the sessions") << "after the changes too";
  EXPECT_TRUE(vespad::undo()) << "undo works all the same";
  EXPECT_TRUE(vespad::finish_run().lost) << "and the end says the work is lost";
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

// A save refused (the file changed by another program, or read-only) sends
// the run's work to a session of its own from then on, rings once and says
// so on row 25 until the end of the run; the file is never written.
TEST_F(SessionTest, RefusedSaveKeepsTheWorkInASessionAndSaysSo) {
  struct Case {
    const char* name;
    bool read_only;
    std::string row2, cause;
  };
  const Case cases[] = {
      {"changed by another program", false, "net.toml", "net.toml was changed by another program"},
      {"read-only", true, "net.toml [read-only]", "net.toml is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vespad::end_session();
    vespad::reset_model();
    fs::remove_all(dir + "/state");
    fs::remove(file);
    std::ofstream(file) << store::format_network(vespad::Model{});
    if (c.read_only)
      fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    attach_status_line();
    open_file_with_sessions();
    vespad::command_done("nothing");
    EXPECT_EQ(row(2), c.row2);
    if (!c.read_only) {
      enter_element(5);  // a save of its own first: what it compares with
      std::ofstream(file + ".theirs") << "# their version\n" << store::format_network({});
      fs::rename(file + ".theirs", file);
    }
    EXPECT_EQ(vespad::session_file_path(), "") << "no session before a change needs one";
    const std::string before = read_bytes(file);
    const std::string standing = "KEPT IN A SESSION: " + c.cause;
    int bells = backend.bells();
    enter_element(10);
    EXPECT_EQ(row(25), standing);
    EXPECT_EQ(backend.bells(), bells + (c.read_only ? 0 : 1)) << "a change found rings";
    std::string kept = vespad::session_file_path();
    ASSERT_NE(kept, "");
    EXPECT_EQ(kept_model(kept), vespad::draft_model());
    // The session owes FILE the save still, with FILE as this run last knew
    // it: a resume writes a read-only FILE made writable, never another
    // program's version.
    vespad::Model model;
    std::string owed, error, stamp;
    ASSERT_TRUE(store::parse_session(read_bytes(kept), kept, model, owed, error, &stamp)) << error;
    EXPECT_EQ(owed, file);
    enter_element(20);
    EXPECT_EQ(backend.bells(), bells + (c.read_only ? 0 : 1)) << "said once";
    EXPECT_FALSE(vespad::save_pending());
    EXPECT_EQ(kept_model(kept), vespad::draft_model());
    backend.add({'x'});
    con::read_key();
    vespad::show_key_bar(vespad::Place::main_menu);
    EXPECT_EQ(row(25), standing) << "it stands in the key bar's place";
    EXPECT_EQ(read_bytes(file), before);
    vespad::RunEnd end = vespad::finish_run();
    EXPECT_FALSE(end.lost);
    EXPECT_EQ(end.line,
              "not saved to net.toml (" + c.cause + "); kept in " + kept + " (vespad --sessions)");
    EXPECT_EQ(read_bytes(file), before) << "not even at the end";
    if (!c.read_only) {
      // As a resume takes FILE: their version is refused.
      vespad::Model on_disk;
      auto resumed = store::Document::open(file, on_disk, error);
      ASSERT_TRUE(resumed) << error;
      resumed->expect(stamp, model);
      const outcome::Expected<void> over = resumed->save(model);
      ASSERT_FALSE(over) << "a resume writes over their version";
      EXPECT_EQ(over.error().code, store::ErrorCode::refused);
      EXPECT_EQ(resumed->refusal(), store::Refusal::changed);
      EXPECT_EQ(read_bytes(file), before);
    }
  }
}

TEST(RefusalCause, NamesTheFileWithinTheRow) {
  const std::string tail = " was changed by another program";
  struct Case {
    std::string name, cause;
  } cases[] = {
      {"net.toml", "net.toml" + tail},
      {std::string(29, 'n'), std::string(29, 'n') + tail},  // 79 exactly
      {"/home/user/networks/" + std::string(26, 'n'), "..." + std::string(26, 'n') + tail},
      // Shown in the PC's codes; a control code or a character the PC set
      // lacks as '?', never raw.
      {"\xC3\xA9t\xC3\xA9.toml", "\x82t\x82.toml" + tail},
      {"a\x1b]52;b\x07\xE2\x82\xAC", "a?]52;b??" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cause = vespad::refusal_cause(store::Refusal::changed, c.name);
    EXPECT_EQ(cause, c.cause);
    EXPECT_LE(vespad::kept_in_session_text(cause).size(), 79u);
    EXPECT_EQ(vespad::kept_in_session_text(cause), "KEPT IN A SESSION: " + c.cause);
  }
  EXPECT_EQ(vespad::refusal_cause(store::Refusal::read_only, "net.toml"), "net.toml is read-only");
}
