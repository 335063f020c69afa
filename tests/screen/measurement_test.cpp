// The sweep a network names: opened with the R and X the file kept standing
// in where it is missing or does not reach a load point; Ctrl+O at the load
// menu attaches another or detaches it; undo and redo take the sweep along
// with the model, an attach by --measured included.
#include "screen/measurement.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "band/measured_load.h"
#include "band/model_band.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"
#include "measure/sweep.h"
#include "model/model.h"
#include "model/network.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "store/sweep_file.h"
#include "support/files.h"
#include "support/key_script.h"
#include "support/run_program.h"
#include "support/sweep_read.h"

namespace {

namespace fs = std::filesystem;
using namespace vespad;
using con::extended_key;
using con::keys;
using con::operator+;

// 30 + 10 (f - 0.99) / 0.02 ohms and X of -10 to +10 from 0.99 to 1.01 MHz:
// at 1 MHz the sweep gives 35 + j0, at 1.005 MHz 37.5 + j5.
const std::string kSweep = "# MHz Z RI R 1\n0.99 30 -10\n1.01 40 10\n";
// The same load from 0.995 MHz only: it does not reach 0.99 MHz.
const std::string kNarrow = "# MHz Z RI R 1\n0.995 32.5 -5\n1.01 40 10\n";

const std::vector<int> kCtrlO = {con::key::kCtrlO};
const std::vector<int> kCtrlU = {con::key::kCtrlU};
const std::vector<int> kCtrlR = {con::key::kCtrlR};

class MeasurementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vespad-measurement-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    test::write_bytes(dir + "/t.s1p", kSweep);
    test::write_bytes(dir + "/narrow.s1p", kNarrow);
    test::write_bytes(dir + "/bad.s1p", "# MHz Z RI R 1\n0.99 30 -10\n1.01 forty 10\n");
  }
  void TearDown() override {
    vespad::network.sweep = {};
    set_draft(Model{});
    fs::remove_all(dir);
  }

  // A network of two typed load points at 1 and 1.005 MHz, Z0 50.
  static Model typed() {
    Model s;
    s.z0 = 50;
    s.loads[0] = {1.0, 20, 5};
    s.loads[1] = {1.005, 25, -5};
    return s;
  }

  // Runs the program from `start` (with the sweep it names, read now, unless
  // it has one) with `keys`; the model and screen after are read by the
  // caller, then done() is called.
  void run(Model start, const std::vector<int>& codes) {
    if (!start.sweep.attached() && !start.sweep.missing()) read_named_sweep(start);
    program.emplace(codes, start);
    screen = program->screen();
  }
  void done() { program.reset(); }
  std::string row(int r) const { return screen.row_text(r); }

  std::string dir;
  std::optional<test::ProgramRun> program;
  con::Screen screen;
};

// What is typed at the path prompt, byte for byte: the screen's codes, which
// are the PC's in a UTF-8 locale and the bytes themselves in another.
TEST_F(MeasurementTest, CtrlOAttachesASweepByAnyPathAsOneUndoStep) {
  struct Case {
    const char* name;
    const char* locale;
    std::vector<int> typed;  // after the directory and '/'
    std::string file;        // the name on disk
    std::string row2;        // as row 2 shows it: what the screen cannot show as '?'
  } cases[] = {
      {"spaces and a PC letter in UTF-8", "C.UTF-8", keys("a b \x82.s1p"), "a b \xC3\xA9.s1p",
       "measured: a b \x82.s1p"},
      {"a byte in another locale", "C", keys("x\x82.s1p"), "x\x82.s1p", "measured: x?.s1p"},
      // As the terminal sent them: a letter and a star the screen lacks, a
      // minus sign (a look-alike of '-'), a PC letter.
      {"any character, typed as UTF-8", "C.UTF-8",
       con::typed_utf8("\xD0\xB6\xE2\x98\x85 \xE2\x88\x92 \xC3\xA9.s1p"),
       "\xD0\xB6\xE2\x98\x85 \xE2\x88\x92 \xC3\xA9.s1p", "measured: ?? - \x82.s1p"},
  };
  const std::string saved_locale = std::setlocale(LC_CTYPE, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!std::setlocale(LC_CTYPE, c.locale)) GTEST_SKIP() << "no locale " << c.locale;
    test::write_bytes(dir + "/" + c.file, kSweep);
    run(typed(), keys("l") + kCtrlO + keys(dir + "/") + c.typed + keys("\r"));
    EXPECT_EQ(network.measurement, dir + "/" + c.file);
    EXPECT_EQ(vespad::network.sweep.name, dir + "/" + c.file);
    EXPECT_DOUBLE_EQ(network.r[1], 35);
    EXPECT_DOUBLE_EQ(network.x[1], 0);
    EXPECT_NEAR(network.r[2], 37.5, 1e-9);
    EXPECT_NEAR(network.x[2], 5, 1e-9);
    EXPECT_EQ(test::trimmed_row(screen, 2), c.row2);
    EXPECT_EQ(row(25).substr(0, 31), "F1 Help  ^P Print  ^U Undo  ^O ");
    EXPECT_EQ(undo_steps(), 1);
    done();
  }
  std::setlocale(LC_CTYPE, saved_locale.c_str());
}

// A path that starts with ~/ is the home's, as the shell would have made it
// on the command line; a ~ inside a name, or a name that starts with ~ and
// no slash, stays as typed.
TEST_F(MeasurementTest, CtrlOTakesTildeSlashAsTheHome) {
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", (dir + "/").c_str(), 1);
  fs::create_directory(dir + "/~x");
  test::write_bytes(dir + "/~x/t.s1p", kSweep);
  test::write_bytes(dir + "/a~.s1p", kSweep);
  struct Case {
    const char* typed;
    std::string measurement;
  } cases[] = {
      {"~/t.s1p", dir + "/t.s1p"},
      {"~/~x/t.s1p", dir + "/~x/t.s1p"},
      {"~x/t.s1p", dir + "/~x/t.s1p"},  // from the working directory, below
      {"~/a~.s1p", dir + "/a~.s1p"},
  };
  const std::string cwd = fs::current_path().string();
  fs::current_path(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    run(typed(), keys("l") + kCtrlO + keys(c.typed) + keys("\r"));
    EXPECT_EQ(network.measurement, c.measurement);
    EXPECT_DOUBLE_EQ(network.r[1], 35);
    done();
  }
  fs::current_path(cwd);
  ::setenv("HOME", saved_home.c_str(), 1);
}

// A sweep attached by Ctrl+O says what it left out, as one opened does.
TEST_F(MeasurementTest, CtrlOTellsTheSamplesASweepLeavesOut) {
  test::write_bytes(dir + "/noisy.s1p",
                    "# MHz S MA R 50\n0.99 0.2 0\n0.995 1.01 0\n1.0 0.2 0\n1.01 0.2 0\n");
  run(typed(), keys("l") + kCtrlO + keys(dir + "/noisy.s1p\r"));
  EXPECT_EQ(network.measurement, dir + "/noisy.s1p");
  // The path is long: the detail goes, the name keeps its end.
  const std::string row25 = test::trimmed_row(screen, 25);
  const std::string told = "noisy.s1p:3: sample at 0.995 MHz left out: R < 0";
  ASSERT_GE(row25.size(), told.size()) << row25;
  EXPECT_EQ(row25.substr(row25.size() - told.size()), told) << row25;
  done();
}

// The path as it is typed: its characters on row 24 as row 2 would show
// them, Backspace taking back a whole character.
TEST_F(MeasurementTest, ThePathIsEchoedAndErasedACharacterAtATime) {
  const std::string saved_locale = std::setlocale(LC_CTYPE, nullptr);
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  run(typed(),
      keys("l") + kCtrlO + keys("ab") + con::typed_utf8("\xE2\x98\x85\xC3\xA9") + keys("\b"));
  EXPECT_EQ(test::trimmed_row(screen, 24), "SWEEP to attach (empty: detach): ab?");
  EXPECT_EQ(screen.col, 37);
  done();
  run(typed(), keys("l") + kCtrlO + keys("ab") + con::typed_utf8("\xE2\x98\x85\xC3\xA9") +
                   keys("\b\b\b") + keys(dir + "/t.s1p\r"));
  EXPECT_EQ(network.measurement, "") << "'a' was left: a/t.s1p... is no path";
  done();
  run(typed(), keys("l") + kCtrlO + keys("ab") + con::typed_utf8("\xE2\x98\x85") + keys("\b\b\b") +
                   keys(dir + "/t.s1p\r"));
  EXPECT_EQ(network.measurement, dir + "/t.s1p") << "all three erased";
  done();
  std::setlocale(LC_CTYPE, saved_locale.c_str());
}

// What a sweep leaves to be assumed shows whole on row 25, however long
// its path: the name gives way from the left.
TEST_F(MeasurementTest, CtrlOSaysHowASweepWasReadWithinRow25) {
  const std::string deep = dir + "/" + std::string(60, 'd');
  fs::create_directory(deep);
  test::write_bytes(deep + "/dump.csv", "0.99,30,-10\n1.01,40,10\n");
  run(typed(), keys("l") + kCtrlO + keys(deep + "/dump.csv\r"));
  EXPECT_EQ(network.measurement, deep + "/dump.csv");
  EXPECT_DOUBLE_EQ(network.r[1], 35);
  const std::string row25 = test::trimmed_row(screen, 25);
  const std::string said = "/dump.csv:1:1: no header row: each row is read as MHz, R and X ohms";
  EXPECT_EQ(row25.substr(0, 3), "...") << row25;
  ASSERT_GE(row25.size(), said.size()) << row25;
  EXPECT_EQ(row25.substr(row25.size() - said.size()), said) << row25;
  EXPECT_LE(row25.size(), 79u);
  done();
}

TEST_F(MeasurementTest, UndoAndRedoTakeTheSweepAlong) {
  const std::string sweep = dir + "/t.s1p";
  // Attach, undo, redo; detach, undo.
  run(typed(), keys("l") + kCtrlO + keys(sweep + "\r") + kCtrlU);
  EXPECT_EQ(network.measurement, "");
  EXPECT_FALSE(vespad::network.sweep.attached()) << "the undo detaches the sweep";
  EXPECT_EQ(network.r[1], 20);
  EXPECT_EQ(row(2).find("measured"), std::string::npos) << row(2);
  EXPECT_EQ(row(25).substr(0, 24), "undone: attach the sweep");
  done();

  run(typed(), keys("l") + kCtrlO + keys(sweep + "\r") + kCtrlU + kCtrlR);
  EXPECT_EQ(network.measurement, sweep);
  EXPECT_TRUE(vespad::network.sweep.attached());
  EXPECT_DOUBLE_EQ(network.r[1], 35);
  EXPECT_EQ(test::trimmed_row(screen, 2), "measured: t.s1p");
  done();

  // An empty path detaches it: the points keep their values, now typed; a
  // new point asks its R and X.
  run(typed(),
      keys("l") + kCtrlO + keys(sweep + "\r") + kCtrlO + keys("\r3") + keys("1.2\r30\r4\r"));
  EXPECT_EQ(network.measurement, "");
  EXPECT_FALSE(vespad::network.sweep.attached());
  EXPECT_DOUBLE_EQ(network.r[1], 35);
  EXPECT_EQ(undo_steps(), 3);
  EXPECT_EQ((LoadValue{network.freq[3], network.r[3], network.x[3]}), (LoadValue{1.2, 30, 4}))
      << "R and X typed";
  done();
  run(typed(), keys("l") + kCtrlO + keys(sweep + "\r") + kCtrlO + keys("\r") + kCtrlU);
  EXPECT_EQ(network.measurement, sweep);
  EXPECT_TRUE(vespad::network.sweep.attached());
  EXPECT_EQ(row(25).substr(0, 24), "undone: detach the sweep");
  done();
}

// The sweep is the model's: attaching the same file again is no change,
// but the same path with other samples (the file rewritten since, here
// beyond the load points, so their R and X agree) is one, and its undo
// puts back the samples as they were read before.
TEST_F(MeasurementTest, AttachingAgainIsAChangeOnlyWhenTheSamplesDiffer) {
  const std::string sweep = dir + "/t.s1p";
  run(typed(), keys("l") + kCtrlO + keys(sweep + "\r") + kCtrlO + keys(sweep + "\r"));
  EXPECT_EQ(network.measurement, sweep);
  EXPECT_EQ(undo_steps(), 1) << "the second attach changed nothing";
  done();

  Model before = typed();
  before.measurement = sweep;
  before.loads[0] = {1.0, 35, 0};
  before.loads[1] = {1.005, 37.5, 5};
  measure::Sweep wide;
  std::string error;
  ASSERT_TRUE(test::read_into(wide, error, measure::read_sweep(kSweep + "1.05 45 12\n", "t.s1p")))
      << error;
  before.sweep.samples = std::make_shared<const measure::Sweep>(wide);
  before.sweep.name = sweep;
  run(before, keys("l") + kCtrlO + keys(sweep + "\r"));
  EXPECT_EQ(undo_steps(), 1) << "the samples changed, the points did not";
  ASSERT_NE(vespad::network.sweep.samples.get(), nullptr);
  EXPECT_EQ(vespad::network.sweep.samples.get()->samples.size(), 2u);
  EXPECT_EQ((LoadValue{network.freq[1], network.r[1], network.x[1]}), before.loads[0]);
  done();
  run(before, keys("l") + kCtrlO + keys(sweep + "\r") + kCtrlU);
  ASSERT_NE(vespad::network.sweep.samples.get(), nullptr);
  EXPECT_EQ(vespad::network.sweep.samples.get()->samples, wide.samples)
      << "the sweep as it was read before";
  EXPECT_EQ(draft_model(), before);
  EXPECT_EQ(redo_steps(), 1);
  done();
}

// A load point the sweep does not reach is asked again, and row 25 says
// how to attach another sweep.
TEST_F(MeasurementTest, APointBeyondTheSweepSaysHowToAttachAnother) {
  run(typed(), keys("l") + kCtrlO + keys(dir + "/t.s1p\r3") + keys("1.2\r"));
  EXPECT_EQ(test::trimmed_row(screen, 25),
            "t.s1p: 1.2 MHz is outside the sweep (0.99 to 1.01 MHz); ^O attaches another");
  EXPECT_EQ(screen.row, 22) << "the frequency asked again";
  done();
}

TEST_F(MeasurementTest, APathThatGivesNoSweepChangesNothing) {
  struct Case {
    const char* name;
    std::vector<int> codes;  // after "l"
    std::string row25;       // its start
  } cases[] = {
      {"a sweep its reader refuses", kCtrlO + keys(dir + "/bad.s1p\r"), dir + "/bad.s1p:3:"},
      {"no such file", kCtrlO + keys(dir + "/none.s1p\r"),
       dir + "/none.s1p: No such file or directory"},
      {"Esc", kCtrlO + keys(dir + "/t.s1p\x1b"), "F1 Help"},
      {"an empty path with no sweep", kCtrlO + keys("\r"), "no sweep is attached"},
      // The character is left out (and said so); what is left names none.
      {"a character the screen cannot show",
       kCtrlO + keys(dir + "/t") + std::vector<int>{con::key::kUnshowable} + keys("x.s1p\r"),
       dir + "/tx.s1p: No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(typed(), keys("l") + c.codes);
    EXPECT_EQ(draft_model(), typed());
    EXPECT_FALSE(vespad::network.sweep.attached());
    EXPECT_EQ(undo_steps(), 0);
    EXPECT_EQ(row(25).substr(0, c.row25.size()), c.row25) << row(25);
    EXPECT_EQ(row(24).substr(0, 20), "ENTER/CHANGE Load Da") << "back at the load menu";
    done();
  }
  // A long path gives way to the reader's words: its start is cut.
  const std::string deep = dir + "/" + std::string(90, 'd');
  fs::create_directory(deep);
  test::write_bytes(deep + "/bad.s1p", "# MHz Z RI R 1\n0.99 30 -10\n1.01 forty 10\n");
  run(typed(), keys("l") + kCtrlO + keys(deep + "/bad.s1p\r"));
  const std::string notice = test::trimmed_row(screen, 25);
  EXPECT_EQ(notice.substr(0, 3), "...");
  EXPECT_NE(notice.find("dd/bad.s1p:3:6: "), std::string::npos) << notice;
  EXPECT_LE(notice.size(), 79u);
  done();
}

// The file's own sweep, moved away or narrower than the load points: the
// network opens with the R and X the file kept, each marked k, row 2 and
// row 25 saying why, and the band taking them where the sweep has none.
TEST_F(MeasurementTest, AMissingOrNarrowerSweepLeavesTheKeptValues) {
  fs::create_symlink(dir + "/nowhere.s1p", dir + "/link.s1p");
  struct Case {
    const char* name;
    std::string measurement;  // relative to the network file in dir
    std::string row2;
    std::string notice;
    std::string line;
    bool kept1, kept2;
  } cases[] = {
      {"missing", "gone.s1p", "measured: gone.s1p [missing]",
       "gone.s1p: No such file or directory; kept R and X (k); L, ^O attaches one",
       dir + "/gone.s1p: No such file or directory; the load points' R and X are those kept in " +
           dir + "/net.toml (vespad --measured NEW FILE attaches another)",
       true, true},
      {"not a sweep", "bad.s1p", "measured: bad.s1p [unreadable]", "bad.s1p:3:", "", true, true},
      // A link whose file is gone is there: it cannot be read, it is not
      // missing, though the system's words are the same.
      {"a link to nothing", "link.s1p", "measured: link.s1p [unreadable]",
       "link.s1p: No such file or directory; kept R and X (k); L, ^O attaches one",
       dir + "/link.s1p: No such file or directory; the load points' R and X are those kept in " +
           dir + "/net.toml (vespad --measured NEW FILE attaches another)",
       true, true},
      {"narrower", "narrow.s1p", "measured: narrow.s1p [does not cover 0.990 MHz]",
       "narrow.s1p does not cover 0.990 MHz; kept R and X (k); L, ^O attaches one",
       dir + "/narrow.s1p does not cover load point 1 (0.990 MHz): its R and X are those kept " +
           "in " + dir + "/net.toml (vespad --measured NEW FILE attaches another)",
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model s;
    s.z0 = 50;
    s.measurement = c.measurement;
    s.loads[0] = {0.99, 21, 2};   // as kept
    s.loads[1] = {1.005, 22, 3};  // the narrow sweep gives 37.5 + j5
    OpenedMeasurement opened;
    std::string error;
    ASSERT_TRUE(open_measurement(s, "", dir + "/net.toml", opened, error)) << error;
    EXPECT_EQ(s.measurement, dir + "/" + c.measurement) << "named by its absolute path";
    EXPECT_EQ(s.loads[0], (LoadValue{0.99, 21, 2}));
    EXPECT_NEAR(s.loads[1].r, c.kept2 ? 22 : 37.5, 1e-9);
    EXPECT_NEAR(s.loads[1].x, c.kept2 ? 3 : 5, 1e-9);
    ASSERT_GE(opened.notices.size(), 1u);
    EXPECT_EQ(opened.notices[0].substr(0, c.notice.size()), c.notice);
    EXPECT_LE(opened.notices[0].size(), 79u);
    if (!c.line.empty()) {
      EXPECT_EQ(opened.lines[0], c.line);
    }

    const test::ProgramRun run({}, {s, "net.toml"});
    const con::Screen& shown = run.screen();
    EXPECT_NE(shown.row_text(2).find(c.row2), std::string::npos) << shown.row_text(2);
    EXPECT_EQ(shown.row_text(20).substr(0, 34), "|    0.990 |    21.00k|     2.00k|");
    EXPECT_EQ(shown.row_text(21).substr(0, 34), c.kept2 ? "|    1.005 |    22.00k|     3.00k|"
                                                        : "|    1.005 |    37.50 |     5.00 |");
    EXPECT_EQ(band::point_kept(vespad::draft_model(), 1), c.kept1);
    EXPECT_EQ(band::load_model_of_network(vespad::draft_model()).at(0.99).from,
              band::LoadFrom::kept);
  }
}

// Row 2 keeps the file's name and the sweep's mark together: the sweep's
// name gives way first, then the file's; the mode marker keeps its place.
TEST_F(MeasurementTest, RowTwoKeepsTheFileNameBesideALongSweepMark) {
  const std::string mark = " [does not cover 0.990 MHz]";
  const std::string long_sweep = "tower-" + std::string(30, 'w') + ".s1p";      // 40 cells
  const std::string long_file = "sites/" + std::string(40, 'n') + "/tee.toml";  // 55 cells
  struct Case {
    const char* name;
    std::string file, sweep;
    bool follow, toggled;  // follow frequency at open; F5 pressed after
    std::string row2;
  } cases[] = {
      {"whole", "net.toml", "narrow.s1p", false, false, "net.toml  measured: narrow.s1p" + mark},
      {"the sweep's name cut first", "net.toml", long_sweep, false, false,
       "net.toml  measured: ..." + std::string(26, 'w') + ".s1p" + mark},
      {"both cut", long_file, long_sweep, false, false,
       "..." + std::string(25, 'n') + "/tee.toml  measured: ...p" + mark},
      {"beside the follow marker", "net.toml", "narrow.s1p", true, false,
       "net.toml  measured: ...1p" + mark + " REACTANCES FOLLOW FREQUENCY"},
      {"follow turned on", "net.toml", "narrow.s1p", false, true,
       "net.toml  measured: ...1p" + mark + " REACTANCES FOLLOW FREQUENCY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_bytes(dir + "/" + c.sweep, kNarrow);
    Model s;
    s.z0 = 50;
    s.measurement = c.sweep;
    s.follow_frequency = c.follow;
    s.loads[0] = {0.99, 21, 2};
    OpenedMeasurement opened;
    std::string error;
    ASSERT_TRUE(open_measurement(s, "", dir + "/net.toml", opened, error)) << error;
    const std::string file = c.file;
    const test::ProgramRun run(c.toggled ? extended_key(con::key::kScanF5) : std::vector<int>{},
                               {s, file, [&file] {
                                  begin_session(nullptr, file);
                                  show_file_name();  // as a run does once it knows the file
                                }});
    EXPECT_EQ(test::trimmed_row(run.screen(), 2), c.row2);
  }
}

TEST_F(MeasurementTest, ASweepThatChangedIsUsedAndSaysSo) {
  Model s;
  s.measurement = "t.s1p";
  s.loads[0] = {1.0, 36, 1};      // the sweep gives 35 + j0
  s.loads[1] = {1.005, 37.5, 5};  // as the sweep gives
  OpenedMeasurement opened;
  std::string error;
  ASSERT_TRUE(open_measurement(s, "", dir + "/net.toml", opened, error)) << error;
  EXPECT_EQ(s.loads[0], (LoadValue{1.0, 35, 0}));
  ASSERT_EQ(opened.notices.size(), 1u);
  EXPECT_EQ(opened.notices[0],
            "t.s1p has changed: load point 1 is 35.00 + j0.00, kept 36.00 + j1.00");
  EXPECT_EQ(opened.lines[0], dir + "/t.s1p has changed since " + dir +
                                 "/net.toml was saved: load point 1 is 35.00 + j0.00 ohms, not "
                                 "the 36.00 + j1.00 kept; the sweep's are used");
  // With --measured the sweep replaces the values on purpose: nothing said.
  s.loads[0] = {1.0, 36, 1};
  opened = {};
  ASSERT_TRUE(open_measurement(s, dir + "/t.s1p", dir + "/net.toml", opened, error)) << error;
  EXPECT_TRUE(opened.notices.empty());
}

TEST_F(MeasurementTest, NothingToStandInIsRefusedWithHowToAttachAnother) {
  // A file of an earlier vespad keeps no R and X.
  Model s;
  s.measurement = "gone.s1p";
  s.loads[0] = {1.0, 0, 0};
  const Model before = s;
  OpenedMeasurement opened;
  std::string error;
  EXPECT_FALSE(open_measurement(s, "", dir + "/net.toml", opened, error));
  EXPECT_EQ(error, dir +
                       "/gone.s1p: No such file or directory; load point 1 has no R and X kept "
                       "in the file (vespad --measured NEW FILE attaches another)");
  // --measured with a sweep that cannot be read is refused as given.
  EXPECT_FALSE(open_measurement(s, dir + "/none.s1p", dir + "/net.toml", opened, error));
  EXPECT_EQ(error, dir + "/none.s1p: No such file or directory");
}

// As main attaches `vespad --measured SWEEP FILE`: the run's first command.
// Ctrl+U takes the sweep out with the measurement; Ctrl+R brings it back.
TEST_F(MeasurementTest, UndoOfAMeasuredGivenOnTheCommandLineDetachesIt) {
  for (bool redo_too : {false, true}) {
    SCOPED_TRACE(redo_too ? "undo, redo" : "undo");
    Model start = typed();
    Model measured = start;
    OpenedMeasurement opened;
    std::string error;
    ASSERT_TRUE(open_measurement(measured, dir + "/t.s1p", "", opened, error)) << error;
    std::vector<int> codes = kCtrlU + (redo_too ? kCtrlR : std::vector<int>{}) + keys("l3");
    const test::ProgramRun run(codes + keys(redo_too ? "1.002\r" : "1.002\r30\r4\r"),
                               {start, "", [&] {
                                  begin_session(nullptr, "");
                                  set_draft(measured);
                                  command_done("attach the measurement");
                                }});
    const con::Screen& shown = run.screen();
    EXPECT_EQ(vespad::network.sweep.attached(), redo_too);
    EXPECT_EQ(network.measurement, redo_too ? dir + "/t.s1p" : "");
    EXPECT_EQ(shown.row_text(2).find("measured") != std::string::npos, redo_too);
    // Point 3 takes R and X from the sweep (36 + j2 at 1.002 MHz), or,
    // detached, asks them.
    EXPECT_NEAR(network.r[3], redo_too ? 36 : 30, 1e-9);
    EXPECT_NEAR(network.x[3], redo_too ? 2 : 4, 1e-9);
  }
}

}  // namespace
