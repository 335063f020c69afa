// Where a run keeps its work, decided at start: FILE, a session brought
// back, or the run's own session; and each refusal with its line.
#include "screen/keeping.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "console/scripted_backend.h"
#include "model/network.h"
#include "screen/data_screen.h"
#include "screen/main_menu.h"
#include "screen/status_line.h"
#include "store/network_file.h"
#include "store/session_files.h"
#include "support/files.h"
#include "support/flock_switch.h"
#include "support/run_program.h"

namespace {

// A folder found, or "" with why in `error`.
std::string found(const outcome::Expected<std::string>& got, store::Error& error) {
  // The message travels back through `error` because the caller is a fixture whose ASSERT macros
  // need a plain value to compare. An empty string stands for failure, so a caller has to check
  // for "" before it builds paths on the result.
  if (got) return *got;
  error = got.error();
  return {};
}

// The session at `path` taken over, or null with why in `error`.
std::unique_ptr<store::SessionFile> resumed(const std::string& path, vespad::Model& model,
                                            store::Error& error) {
  // Resuming does two things at once: it fills `model` from the session's text and takes hold of
  // the session, so the result has to be checked before `model` means anything.
  auto taken = store::SessionFile::resume(path, model);
  if (!taken) {
    error = taken.error();
    return nullptr;
  }
  // The pointer is moved out because the caller becomes the session's one owner. The session stays
  // in use for as long as that pointer lives, which is how a test makes a session busy.
  return std::move(*taken);
}

namespace fs = std::filesystem;

using test::read_bytes;
using test::write_bytes;

// A network told apart by its load resistance alone. A test gives each file or session its own
// `r`, then knows from the model, or from the bytes of format_network(network(r)), which of them
// was read or written.
vespad::Model network(double r) {
  vespad::Model s;
  s.loads[0] = {1, r, 10};
  s.z0 = 50;
  return s;
}

constexpr std::int64_t kStart = 1798624514123;  // 2026-12-30 09:55:14.123 UTC

// Each test gets its own temporary folder, a fresh model and a scripted console. The usual path is
// request(), then plan_start(), which decides without touching the running program, then checks on
// the plan, then begin(), which hands the plan over to the program's global session. Checks on
// `plan.keeping` belong before begin(), since that moves it away.
class KeepingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array and not a string literal, because mkdtemp replaces the six X's in place;
    // `root` can be set from it only after the call.
    char tmpl[] = "/tmp/vespad-keeping-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    store::Error error;
    sessions = found(store::sessions_dir(root + "/state"), error);
    ASSERT_NE(sessions, "") << error.text;
    fs::create_directories(sessions);
    vespad::reset_model();
    // Row 25 afresh: a notice an earlier test left must not show here
    // when the whole program runs in one process.
    vespad::attach_status_line();
    // The console has to be attached before the data screen is drawn, since the drawing goes to
    // that console's screen, which row() reads later.
    con::attach(backend);
    vespad::show_data_screen(vespad::draft_model());
  }
  void TearDown() override {
    // The session is ended while the console is still attached and the folder still exists, and
    // only then are both taken away. Some tests have already ended theirs or never began one, so
    // this call also has to work with nothing open.
    vespad::end_session();
    con::detach();
    fs::remove_all(root);
  }
  vespad::StartRequest request() const {
    vespad::StartRequest r;
    r.sessions_dir = sessions;
    // Start time and process number are fixed because the name of the run's own session is built
    // from them: kStart plus 3600000 ms is 10:55:14.123, which with 4242 gives
    // 20261230T105514.123Z-4242.toml.
    r.started_ms = kStart + 3600000;  // an hour after the sessions below
    r.pid = 4242;
    return r;
  }
  // A session started `minutes` after kStart.
  std::string put(int minutes, const std::string& text) {
    // The start time in the name sets the order of sessions, so a larger `minutes` means a newer
    // one. put(0, ...) makes 20261230T095514.123Z-100.toml; the 100 keeps these names apart from
    // the run's own, which ends in 4242.
    std::string path = sessions + "/" + store::session_name(kStart + minutes * 60000LL, 100);
    write_bytes(path, text);
    return path;
  }
  // Starts the run as main does once the terminal is there.
  void begin(vespad::StartPlan& plan) {
    // The draft is replaced only when the plan read a network from somewhere; a plain run goes on
    // with the model SetUp reset. It has to be in place before the session begins, because a plan
    // with save_at_start writes the work out at once.
    if (plan.from_model) vespad::set_draft(plan.model);
    vespad::begin_session(std::move(plan.keeping));
  }
  std::string row(int r) const { return test::trimmed_row(con::screen(), r); }

  con::ScriptedBackend backend;
  std::string root, sessions;
};

TEST_F(KeepingTest, APlainRunHasASessionOfItsOwnAndATrueNotice) {
  vespad::StartPlan plan = vespad::plan_start(request());
  EXPECT_EQ(plan.status, 0);
  EXPECT_FALSE(plan.from_model);
  ASSERT_TRUE(plan.keeping.session);
  EXPECT_EQ(plan.keeping.session->path(), sessions + "/20261230T105514.123Z-4242.toml");
  // Planning alone leaves nothing in the folder, so the plans made below do not count this run's
  // own session among those kept.
  EXPECT_FALSE(plan.keeping.session->on_disk()) << "made at the first change only";
  EXPECT_EQ(plan.keeping.notice, "");

  struct Step {
    const char* what;
    int minutes;
    std::string text;
    std::string notice_starts;
  } steps[] = {
      {"an invalid session is named as such", 0, "format = 1\nz0 = 5000\n",
       "invalid session 20261230T095514.123Z-100.toml:2:"},
      {"one that is good is offered", 1, store::format_network(network(50)),
       "a session is kept: vespad --resume brings it back"},
      {"two", 2, store::format_network(network(60)),
       "2 sessions kept: vespad --resume brings the newest back, --sessions lists them"},
  };
  // The files pile up from step to step. At the second step the invalid session is still there,
  // yet the good one is what the notice offers; at the third there are three files and the notice
  // says 2, as only those that can be resumed are counted.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    put(s.minutes, s.text);
    std::string notice = vespad::plan_start(request()).keeping.notice;
    EXPECT_EQ(notice.rfind(s.notice_starts, 0), 0u) << notice;
  }

  // With no folder at all the start still succeeds. The plan then has no session and carries the
  // reason along in why_not_kept, word for word.
  vespad::StartRequest nowhere = request();
  nowhere.sessions_dir = "";
  nowhere.sessions_error = "no home directory for the sessions";
  plan = vespad::plan_start(nowhere);
  EXPECT_EQ(plan.status, 0) << "the run goes on, and says so at its first change";
  EXPECT_FALSE(plan.keeping.session);
  EXPECT_EQ(plan.keeping.why_not_kept, "no home directory for the sessions");
}

TEST_F(KeepingTest, FileIsOpenedWithASessionStandingBy) {
  std::string file = root + "/net.toml";
  write_bytes(file, store::format_network(network(50)));
  vespad::StartRequest r = request();
  r.file = file;
  vespad::StartPlan plan = vespad::plan_start(r);
  ASSERT_EQ(plan.status, 0) << plan.error;
  EXPECT_TRUE(plan.from_model);
  EXPECT_EQ(plan.model, network(50));
  ASSERT_TRUE(plan.keeping.file);
  EXPECT_EQ(plan.keeping.shown_name, file);
  ASSERT_TRUE(plan.keeping.session);
  // The standby session notes which file its work belongs to, so that if the work ever has to go
  // there, a later resume knows where to save it.
  EXPECT_EQ(plan.keeping.session->owed_file(), file);
  EXPECT_EQ(plan.keeping.divert_cause, "");
  // Lets go of FILE and of the standby session before the next starts are planned from the same
  // request.
  plan = {};

  struct Refusal {
    const char* what;
    std::string file, error;
  } refusals[] = {
      {"no directory", root + "/none/x.toml",
       root + "/none/x.toml: the directory " + root + "/none does not exist"},
      {"a file for a directory", file + "/x.toml",
       file + "/x.toml: the directory " + file + " is not a directory"},
      {"a bad file", root + "/bad.toml", root + "/bad.toml:1:"},
  };
  write_bytes(root + "/bad.toml", "nonsense\n");
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.what);
    r.file = c.file;
    vespad::StartPlan refused = vespad::plan_start(r);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.error.rfind(c.error, 0), 0u) << refused.error;
  }
}

TEST_F(KeepingTest, AFileThatCannotBeLockedSendsTheWorkToASession) {
  std::string file = root + "/net.toml";
  write_bytes(file, store::format_network(network(50)));
  vespad::StartRequest r = request();
  r.file = file;
  // Locking fails for as long as this object lives, here to the end of the test body. It has to
  // exist before plan_start, which is where the lock on FILE is tried.
  test::FlockFails no_locks;
  vespad::StartPlan plan = vespad::plan_start(r);
  ASSERT_EQ(plan.status, 0) << plan.error;
  EXPECT_EQ(plan.model, network(50));
  EXPECT_EQ(plan.keeping.divert_cause, file + " cannot be locked (No locks available)");
  begin(plan);
  // The qualified name is the program's own network object, not the helper network() above.
  // Setting a field does not save by itself: command_done marks the end of a command, and the work
  // is written then.
  vespad::network.line_zo = 75;
  vespad::command_done("set Z0");
  EXPECT_EQ(read_bytes(file), store::format_network(network(50))) << "FILE untouched";
  std::string kept = vespad::session_file_path();
  ASSERT_NE(kept, "");
  vespad::Model back;
  std::string owed, error;
  // The session is parsed back from its bytes rather than compared as text, which shows both
  // halves of it: the changed network and the file it still owes a save.
  ASSERT_TRUE(store::parse_session(read_bytes(kept), kept, back, owed, error)) << error;
  EXPECT_EQ(back.z0, 75);
  EXPECT_EQ(owed, file);
  // The whole notice would take 92 characters: 19 for the lead, 35 for the path and 38 for the
  // cause. It cannot fit row 25, so only the path's first 20 characters are compared, and those
  // are the fixed part before the folder's random ending.
  EXPECT_EQ(row(25).rfind("KEPT IN A SESSION: " + file.substr(0, 20), 0), 0u) << row(25);
}

TEST_F(KeepingTest, ResumeTakesTheNewestFreeOrTheOneNamed) {
  vespad::StartRequest r = request();
  r.resume = true;
  vespad::StartPlan plan = vespad::plan_start(r);
  EXPECT_EQ(plan.status, 1);
  EXPECT_EQ(plan.error, "no session is kept in " + sessions);

  // From newest to oldest the folder now holds an invalid session, one that is about to be in use,
  // then 20 and 10. The order matters to everything below, both for the automatic choice and for
  // the numbers.
  put(0, store::format_network(network(10)));
  put(1, store::format_network(network(20)));
  std::string busy = put(2, store::format_network(network(30)));
  put(3, "format = 1\nz0 = 5000\n");
  vespad::Model held_model;
  store::Error error;
  // Held by this same process, and still refused to plan_start: being in use depends on who has
  // the session open, not on which process asks. `held` has to stay alive to the end of the test.
  auto held = resumed(busy, held_model, error);
  ASSERT_TRUE(held) << error.text;

  plan = vespad::plan_start(r);
  ASSERT_EQ(plan.status, 0) << plan.error;
  EXPECT_EQ(plan.model, network(20)) << "past the invalid one and the one in use";
  EXPECT_TRUE(plan.from_model);
  ASSERT_TRUE(plan.keeping.session);
  EXPECT_EQ(plan.keeping.session->path(), sessions + "/" + store::session_name(kStart + 60000, 100))
      << "the run goes on in the session it resumed";
  // Frees the session with 20. Without this, number 3 below would be refused as in use by this
  // very test.
  plan = {};

  // The holder named in the message is the test program itself, so this text depends on the test
  // binary being called screen_tests.
  std::string me = "process " + std::to_string(::getpid()) + " (screen_tests)";
  struct Numbered {
    int n;
    int status;
    std::string error;
    double r = 0;
  } numbered[] = {
      {1, 1, sessions + "/" + store::session_name(kStart + 180000, 100) + ":2:"},
      {2, 1, "session 2 is in use by " + me},
      {3, 0, "", 20},
      {4, 0, "", 10},
      {5, 1, "no session 5: there are 4 (vespad --sessions lists them)"},
  };
  for (const Numbered& c : numbered) {
    SCOPED_TRACE(c.n);
    r.resume_number = c.n;
    // Declared inside the loop so that a session taken in one round is free again before the next.
    vespad::StartPlan p = vespad::plan_start(r);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << p.error;
    if (c.status == 0) {
      EXPECT_EQ(p.model, network(c.r));
    }
  }

  // With every good one in use, none is offered.
  r.resume_number = 0;
  // `first` and `second` are kept alive on purpose: they take 20 and 10, which with `held` makes
  // the 3 in use that the last message counts.
  vespad::StartPlan first = vespad::plan_start(r);
  ASSERT_EQ(first.status, 0);
  vespad::StartPlan second = vespad::plan_start(r);
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.model, network(10));
  plan = vespad::plan_start(r);
  EXPECT_EQ(plan.status, 1);
  EXPECT_EQ(plan.error, "no session to resume: 3 in use, 1 invalid (vespad --sessions lists them)");
}

TEST_F(KeepingTest, ResumingAnOwedSaveWritesFileAndEndsTheSession) {
  std::string file = root + "/net.toml";
  write_bytes(file, store::format_network(network(1)));
  // This session holds 50 while FILE holds 1, and it names FILE as the place its save is owed to.
  // After the start FILE has to read 50, which shows that the owed work replaced what was there.
  std::string owed = put(0, store::session_text(network(50), file));
  vespad::StartRequest r = request();
  r.resume = true;
  vespad::StartPlan plan = vespad::plan_start(r);
  ASSERT_EQ(plan.status, 0) << plan.error;
  EXPECT_EQ(plan.keeping.shown_name, file);
  EXPECT_TRUE(plan.keeping.save_at_start);
  begin(plan);
  EXPECT_EQ(read_bytes(file), store::format_network(network(50)));
  EXPECT_FALSE(fs::exists(owed)) << "its job done, the session goes";
  // Ends the run so that FILE is released; otherwise the holder below could not open it as a
  // second vespad would.
  vespad::end_session();

  // FILE held by another vespad: the work stays in the session, and says why.
  owed = put(1, store::session_text(network(60), file));
  vespad::Model other;
  std::string error;
  // `holder` plays the other vespad, and keeps FILE for the rest of the test.
  auto holder = store::Document::open(file, other, error);
  ASSERT_TRUE(holder) << error;
  plan = vespad::plan_start(r);
  ASSERT_EQ(plan.status, 0) << plan.error;
  EXPECT_FALSE(plan.keeping.file);
  EXPECT_EQ(plan.keeping.divert_cause.rfind(file + " is open in another vespad", 0), 0u)
      << plan.keeping.divert_cause;
  begin(plan);
  vespad::network.line_zo = 75;
  vespad::command_done("set Z0");
  // FILE still has the 50 from the first half. Neither the 60 in the session nor the new Z0 may
  // reach it while another holds it.
  EXPECT_EQ(read_bytes(file), store::format_network(network(50)));
  vespad::Model back;
  std::string owed_file;
  ASSERT_TRUE(store::parse_session(read_bytes(owed), owed, back, owed_file, error)) << error;
  EXPECT_EQ(back.z0, 75) << "the session it resumed keeps the work";
  EXPECT_EQ(owed_file, file) << "and still owes FILE its save";
}

TEST_F(KeepingTest, ASessionThatCannotBeLockedIsNotWritten) {
  std::string old = put(0, store::format_network(network(50)));
  vespad::StartRequest r = request();
  r.resume = true;
  // Put in place after the old session is written and before the plan, so it is the attempt to
  // take the session over that fails.
  test::FlockFails no_locks;
  vespad::StartPlan plan = vespad::plan_start(r);
  ASSERT_EQ(plan.status, 0) << plan.error;
  EXPECT_EQ(plan.model, network(50));
  EXPECT_EQ(plan.keeping.divert_cause, "the session cannot be locked (No locks available)");
  begin(plan);
  vespad::network.line_zo = 75;
  vespad::command_done("set Z0");
  // A session that cannot be locked may be in use elsewhere, so it is only read. The change goes
  // to a new session under the run's own name, checked next.
  EXPECT_EQ(read_bytes(old), store::format_network(network(50))) << "the old one untouched";
  EXPECT_EQ(vespad::session_file_path(), sessions + "/20261230T105514.123Z-4242.toml");
  // This cause names no path and the whole notice is 68 characters long, so it can be compared in
  // full.
  EXPECT_EQ(row(25), "KEPT IN A SESSION: the session cannot be locked (No locks available)");
}

}  // namespace

// A session resumed from a folder that cannot take a save (closed, or
// read-only: listed all the same) is read, and the work goes on in a
// session of the run's own in the place the run keeps its work, which the
// start's standing text names.
TEST_F(KeepingTest, ASessionInAFolderThatCannotBeWrittenGoesOnInOneOfTheRunsOwn) {
  const std::string old = put(0, store::format_network(network(10)));
  const std::string fallback = root + "/fallback";
  fs::create_directories(fallback);
  // The other user's look, for root (who may write anywhere).
  const bool as_other = ::geteuid() == 0;
  if (as_other) {
    // mkdtemp makes the folder for its owner alone. Others get only the right to pass through,
    // which the child needs to reach the folders below by their full paths.
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec);
    // The child has to own these, so that the owner's bits set next are the ones that apply to it,
    // and so that it can write in the fallback folder.
    for (const std::string& p : {root + "/state", sessions, old, fallback})
      ASSERT_EQ(::lchown(p.c_str(), 65534, 65534), 0);
  }
  fs::permissions(sessions, fs::perms::owner_read | fs::perms::owner_exec);
  vespad::StartRequest r = request();
  r.resume = true;
  // New work goes to the fallback, but both folders are searched for sessions to resume, so the
  // old one is found in a place that cannot be written.
  r.sessions_dir = fallback;
  r.sessions_error = sessions + ": sessions cannot be written in it (Permission denied)";
  r.session_dirs = {sessions, fallback};
  // Answers with a string, empty when all is well, instead of using EXPECT: a failure recorded in
  // a forked child would never reach the parent's results. The plan is dropped on return, and
  // whatever it holds with it.
  auto check = [&] {
    vespad::StartPlan plan = vespad::plan_start(r);
    const bool ok = plan.status == 0 && plan.model == network(10) && plan.keeping.session &&
                    plan.keeping.session->dir() == fallback && !plan.keeping.standing.empty();
    return ok ? std::string()
              : plan.error + " | " + (plan.keeping.session ? plan.keeping.session->path() : "none");
  };
  if (!as_other) {
    EXPECT_EQ(check(), "");
  } else {
    // The user id is given up in a child because the test process could not get root back
    // afterwards, and the later tests and TearDown still need it.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group is changed first, as setgid would be refused once the process is no longer root.
      // The child then leaves by _exit, so it runs neither TearDown nor the remaining tests, and
      // its exit code carries the answer.
      const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && check().empty();
      ::_exit(ok ? 0 : 1);
    }
    // If waitpid fails, this value stays, and -1 does not read as a normal exit, so the check
    // below fails instead of passing by chance.
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run's own session takes it";
  }
  // The folder has to be writable again before TearDown, since removing a file needs write
  // permission on the folder that holds it.
  fs::permissions(sessions, fs::perms::owner_all);
  EXPECT_EQ(read_bytes(old), store::format_network(network(10))) << "the old one read only";
}

namespace {

// HOME set for one test, and put back.
class HomeIs {
 public:
  // The old value is copied into a string before the body runs, because setenv may change or free
  // what getenv's pointer refers to.
  explicit HomeIs(const std::string& home) : old_(std::getenv("HOME")) {
    ::setenv("HOME", home.c_str(), 1);
  }
  // Restoring in the destructor covers an ASSERT that leaves the test early, so a later test does
  // not inherit this HOME.
  ~HomeIs() { ::setenv("HOME", old_.c_str(), 1); }
  // A copy would put HOME back when it died, possibly while the original was still in use.
  HomeIs(const HomeIs&) = delete;
  HomeIs& operator=(const HomeIs&) = delete;

 private:
  std::string old_;
};

// The first place for sessions cannot be used: a run whose work goes to a
// session says so standing from the start, with where the work goes; one
// with a FILE keeps its work in FILE and needs no word.
TEST_F(KeepingTest, APlacePassedOverIsSaidStandingFromTheStart) {
  // With HOME at the test's folder, both the sessions folder and the one passed over lie under it,
  // so both appear with ~ in the text and it fits the row whatever the temporary name.
  HomeIs home(root);
  vespad::StartRequest r = request();
  r.sessions_error = root + "/xdg: others may write to it (mode 0777)";
  vespad::StartPlan plan = vespad::plan_start(r);
  ASSERT_EQ(plan.status, 0) << plan.error;
  const std::string standing =
      "KEPT IN ~/state/sessions: ~/xdg: others may write to it (mode 0777)";
  EXPECT_EQ(plan.keeping.standing, standing);
  begin(plan);
  // The key bar is asked for again because the standing text takes its place. Showing it once more
  // after the command proves that neither the change nor its save clears the text.
  vespad::show_key_bar(vespad::Place::main_menu);
  EXPECT_EQ(row(25), standing);
  vespad::network.line_zo = 75;
  vespad::command_done("set Z0");
  vespad::show_key_bar(vespad::Place::main_menu);
  EXPECT_EQ(row(25), standing) << "for the whole run";
  vespad::end_session();

  r.file = root + "/net.toml";
  EXPECT_EQ(vespad::plan_start(r).keeping.standing, "");
}

// No place for sessions can be used: the run says so standing from the
// start, one place's reason whole, several by where to read them.
TEST_F(KeepingTest, NoPlaceForSessionsIsSaidStandingFromTheStart) {
  HomeIs home(root);
  struct Case {
    const char* name;
    std::vector<std::string> passed_over;
    std::string why, standing;
  } cases[] = {
      {"one place",
       {"~/xdg: not a directory"},
       root + "/xdg: not a directory",
       "NOT KEPT: ~/xdg: not a directory"},
      {"several",
       {"~/xdg: not a directory", "~/.vespad: not a directory"},
       vespad::kNoSessionPlace,
       "NOT KEPT: no folder for sessions can be used (vespad --sessions says why)"},
  };
  // The number of places passed over picks the form: with one, its reason is given in full; with
  // two, the row cannot carry both, so it points to vespad --sessions.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vespad::StartRequest r = request();
    r.sessions_dir.clear();
    r.session_dirs.clear();
    r.places_passed_over = c.passed_over;
    r.sessions_error = c.why;
    vespad::StartPlan plan = vespad::plan_start(r);
    ASSERT_EQ(plan.status, 0) << plan.error;
    EXPECT_EQ(plan.keeping.session, nullptr);
    EXPECT_EQ(plan.keeping.standing, c.standing);
    begin(plan);
    vespad::show_key_bar(vespad::Place::main_menu);
    EXPECT_EQ(row(25), c.standing);
    // Each round begins a session of its own, so this one is closed before the next starts.
    vespad::end_session();
  }
}

TEST(SessionsPlaceText, TheHomeAsTildeAndCutToTheRow) {
  HomeIs home("/home/u");
  struct Case {
    const char* name;
    // An empty `dir` means that nothing is kept and gives NOT KEPT; otherwise the text says KEPT
    // IN with that folder.
    std::string dir, why, text;
    // Needed as a separate value because the words alone cannot tell: the same kNoSessionPlace
    // text gets the pointer to vespad --sessions when it sums up several places, and none when it
    // is one place's reason.
    vespad::PlaceReasons reasons = vespad::PlaceReasons::one;
  } cases[] = {
      {"kept elsewhere", "/home/u/.vespad/sessions", "/x/sessions: belongs to another user",
       "KEPT IN ~/.vespad/sessions: /x/sessions: belongs to another user"},
      {"not kept", "", "/home/u/.local/state/vespad/sessions: not a directory",
       "NOT KEPT: ~/.local/state/vespad/sessions: not a directory"},
      {"a name that only starts as the home", "", "/home/us/sessions: not a directory",
       "NOT KEPT: /home/us/sessions: not a directory"},
      {"a reason too long: where to read it", "/home/u/.vespad/sessions",
       "/home/u/" + std::string(80, 'x') + ": gone",
       "KEPT IN ~/.vespad/sessions (vespad --sessions says why)"},
      {"not kept, too long", "", "/home/u/" + std::string(80, 'x') + ": gone",
       "NOT KEPT: no folder for sessions can be used (vespad --sessions says why)"},
      {"no place could be used: each has its reason", "", vespad::kNoSessionPlace,
       "NOT KEPT: no folder for sessions can be used (vespad --sessions says why)",
       vespad::PlaceReasons::several},
      // The same words as one place's reason: it is that place's, whole.
      {"one place's reason in those words", "", vespad::kNoSessionPlace,
       "NOT KEPT: no folder for sessions can be used"},
      {"a place too long even so", "/home/u/" + std::string(80, 'y'), "gone",
       "KEPT IN ~/" + std::string(66, 'y') + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = vespad::sessions_place_text(c.dir, c.why, c.reasons);
    EXPECT_EQ(text, c.text);
    // Row 25 has 80 columns and 79 are used. The last case reaches the limit exactly: 10
    // characters for the lead with ~/, 66 of the name and 3 dots.
    EXPECT_LE(text.size(), 79u);
  }
}

TEST_F(KeepingTest, ResumeIntoANewFileKeepsTheWorkThere) {
  std::string session = put(0, store::format_network(network(50)));
  vespad::StartRequest r = request();
  r.resume = true;
  std::string existing = root + "/old.toml";
  write_bytes(existing, store::format_network(network(1)));
  struct Refusal {
    const char* what;
    std::string file, error;
  } refusals[] = {
      {"FILE exists", existing,
       existing +
           ": already exists; --resume FILE keeps a session's work in a new file only "
           "(vespad " +
           existing + " opens it)"},
      {"no directory", root + "/none/x.toml",
       root + "/none/x.toml: the directory " + root + "/none does not exist"},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.what);
    r.file = c.file;
    vespad::StartPlan p = vespad::plan_start(r);
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.error, c.error);
  }
  // The refusals must leave the existing file as it was, and the session too: the plan below
  // resumes that same session.
  EXPECT_EQ(read_bytes(existing), store::format_network(network(1)));

  std::string file = root + "/tower.toml";
  r.file = file;
  vespad::StartPlan plan = vespad::plan_start(r);
  ASSERT_EQ(plan.status, 0) << plan.error;
  EXPECT_EQ(plan.keeping.shown_name, file);
  begin(plan);
  EXPECT_EQ(read_bytes(file), store::format_network(network(50))) << "written at once";
  EXPECT_FALSE(fs::exists(session)) << "the session's job is done";
  vespad::network.line_zo = 75;
  vespad::command_done("set Z0");
  vespad::Model back;
  std::string error;
  ASSERT_TRUE(store::parse_network(read_bytes(file), file, back, error)) << error;
  EXPECT_EQ(back.z0, 75) << "and FILE keeps the work from then on";
  // Closes the first run before a second session is put in the folder. The first session file is
  // gone by now, so the one that follows is the only one to resume.
  vespad::end_session();

  // A session owing a save to another file is refused, and kept; one owing
  // it to FILE itself is taken.
  std::string owing = put(1, store::session_text(network(60), root + "/elsewhere.toml"));
  r.file = root + "/new.toml";
  vespad::StartPlan p = vespad::plan_start(r);
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.error, "the session owes a save to " + root +
                         "/elsewhere.toml: vespad --resume without FILE writes it there");
  // Assigning straight from plan_start would run the call while the old plan still exists.
  // Emptying `p` first means nothing it holds can make the same session look in use.
  p = {};
  EXPECT_TRUE(fs::exists(owing));
  EXPECT_FALSE(fs::exists(root + "/new.toml"));
  // The same session that was just refused is taken once FILE is the file it owes, since saving
  // there settles the debt instead of leaving it behind.
  r.file = root + "/elsewhere.toml";
  p = vespad::plan_start(r);
  ASSERT_EQ(p.status, 0) << p.error;
  begin(p);
  EXPECT_EQ(read_bytes(root + "/elsewhere.toml"), store::format_network(network(60)));
}

}  // namespace
