// Row 25: the key bar, the notices and the hard copy's footer; F1 from every
// menu; pastes and the label's characters through the whole program.
#include "screen/status_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/conversion.h"
#include "console/hard_copy.h"
#include "console/key_codes.h"
#include "model/limits.h"
#include "model/network.h"
#include "support/run_program.h"
#include "text/escape.h"

namespace {

namespace key = con::key;
using con::extended_key;
using con::keys;
using con::operator+;

// At the main menu and the element sub-menu every command works; at the load
// sub-menu the help, the hard copy and undo.
const std::string kMenuBar =
    "F1 Help F2 Chart F3 Detail F4 Tune F5 Follow F6 Design F7 Band ^P Print ^U Undo";
const std::string kLoadsBar = "F1 Help  ^P Print  ^U Undo  ^O Sweep";
const std::string kEntryBar = "^P Print";

std::string row25(const test::Run& run) {
  return test::trimmed_row(run.screen, 25);
}

std::vector<int> paste(const std::vector<int>& codes) {
  return std::vector<int>{key::kPasteBegin} + codes + std::vector<int>{key::kPasteEnd};
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_.empty())
      ::unsetenv(name_);
    else
      ::setenv(name_, old_.c_str(), 1);
  }

 private:
  const char* name_;
  std::string old_;
};

// -------------------------------------------------------------------------
// The key bar.

TEST(KeyBar, NamesTheCommandsOfEachPlaceWithinColumn79) {
  using vespad::Place;
  for (Place p : {Place::main_menu, Place::elements, Place::loads, Place::entry}) {
    SCOPED_TRACE(static_cast<int>(p));
    EXPECT_LE(vespad::key_bar_text(p).size(), 79u);
    EXPECT_NE(vespad::key_bar_text(p).find("^P Print"), std::string::npos);
  }
  // F1 works at the menus, F2 to F7 where the network is edited, none of
  // them inside a typed value.
  EXPECT_EQ(vespad::key_bar_text(Place::main_menu), kMenuBar);
  EXPECT_EQ(vespad::key_bar_text(Place::elements), kMenuBar);
  EXPECT_EQ(vespad::key_bar_text(Place::loads), kLoadsBar);
  EXPECT_EQ(vespad::key_bar_text(Place::entry), kEntryBar);
}

TEST(KeyBar, ShowsWhereTheUserIs) {
  struct Case {
    const char* name;
    std::vector<int> codes;
    std::string bar;
  };
  const std::vector<Case> cases = {
      {"main menu", {}, kMenuBar},
      {"element sub-menu", keys("e"), kMenuBar},
      {"load sub-menu", keys("l"), kLoadsBar},
      {"element type prompt", keys("ee"), kEntryBar},
      {"element reactance", keys("ees"), kEntryBar},
      {"load cell", keys("l1"), kEntryBar},
      {"Z0 prompt", keys("ls"), kEntryBar},
      {"label", keys("ll"), kEntryBar},
      {"position prompt", keys("ees100\r1\rc"), kEntryBar},
      {"back at the main menu", keys("ees100\r1\r\r"), kMenuBar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run run = test::run_program(c.codes);
    EXPECT_EQ(row25(run), c.bar);
    EXPECT_EQ(run.row(25).substr(79), " ") << "column 80 stays blank";
  }
}

// -------------------------------------------------------------------------
// Notices: why a value was refused, until the next key.

TEST(Notice, ARefusalSaysWhatIsAllowedUntilTheNextKey) {
  struct Case {
    const char* name;
    std::vector<int> before;  // up to the refused entry
    std::string refused;      // the text typed and refused
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"load frequency", keys("l1"), "600\r", "frequency must be 0.5 to 500 MHz"},
      {"load R", keys("l11\r"), "0.001\r", "R must be 0.01 to 10000 ohms"},
      {"load X", keys("l11\r50\r"), "-20000\r", "X must be -10000 to 10000 ohms"},
      {"Z0", keys("ls"), "2000\r", "Z0 must be above 0 and at most 1000 ohms"},
      {"element frequency", keys("ees100\r"), "900\r", "frequency must be 0.5 to 500 MHz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run before = test::run_program(c.before);
    test::Run refused = test::run_program(c.before + keys(c.refused));
    EXPECT_EQ(row25(refused), c.notice);
    EXPECT_EQ(refused.bells, before.bells + 1) << "the bell as before";
    // The next key, the first of the next try, takes the notice away.
    test::Run next = test::run_program(c.before + keys(c.refused) + keys("1"));
    EXPECT_EQ(row25(next), kEntryBar);
  }
}

TEST(Notice, ResultsNeedZ0NamesTheKeysThatSetIt) {
  const std::vector<int> point = keys("l11\r50\r0\r");
  struct Case {
    const char* name;
    std::vector<int> codes;
    std::string row25;
  };
  const std::vector<Case> cases = {
      {"leaving the loads", point + keys("\r"), "results need Z0: L then S sets it"},
      {"an element entered", point + keys("\ree") + keys("s100\r1\r"),
       "results need Z0: Enter, then L and S set it"},
      // The cleared Z0 is told first; what it means follows at the next key.
      {"Z0 cleared", point + keys("s50\rs0\rx"), "results need Z0: S sets it"},
      {"Z0 set", point + keys("s50\r\r"), kMenuBar},
      {"no load point", keys("ees100\r1\r"), kMenuBar},
      {"gone at the next key", point + keys("\rx"), kMenuBar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(row25(test::run_program(c.codes)), c.row25);
  }
}

// -------------------------------------------------------------------------
// The hard copy: its notice and its dated row 25.

class HardCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // Short, so that notices show the path whole.
    dir_ = std::filesystem::path("/tmp") /
           ("vsl" + std::to_string(::getpid()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name())
               .substr(0, 12);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "vespad-print.txt").string();
  }
  void TearDown() override {
    con::set_hard_copy_path("");
    std::filesystem::remove_all(dir_);
  }
  std::string file_text() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(HardCopy, AppendedSaysSoAndRow25IsDated) {
  ScopedEnv date("SOURCE_DATE_EPOCH", "1000000000");  // 2001-09-09 01:46:40 UTC
  con::set_hard_copy_path(path_);
  test::Run run = test::run_program(keys("l11\r50\r0\rs50\r") + std::vector<int>{key::kCtrlP});
  EXPECT_EQ(row25(run), "hard copy appended to " + path_);
  std::string text = file_text();
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 26u);  // 25 rows and the form feed
  EXPECT_TRUE(std::regex_match(
      lines[24], std::regex("vespad [0-9][^ ]* \u00b7 no file \u00b7 2001-09-09 01:46 UTC")))
      << lines[24];
  EXPECT_EQ(lines[19].substr(0, 34), "|    1.000 |    50.00 |     0.00 |");
  // The copy was made of the entry bar's screen; the screen keeps the notice
  // until the next key, then the bar again.
  test::Run next =
      test::run_program(keys("l11\r50\r0\rs50\r") + std::vector<int>{key::kCtrlP} + keys("\r"));
  EXPECT_EQ(row25(next), kMenuBar);
}

TEST_F(HardCopy, InTheHelpTheLegendComesBackAtTheNextKey) {
  con::set_hard_copy_path(path_);
  const std::vector<int> print = {key::kCtrlP};
  test::Run help = test::run_program(keys("r"));
  test::Run noticed = test::run_program(keys("r") + print);
  EXPECT_EQ(row25(noticed), "hard copy appended to " + path_);
  test::Run next = test::run_program(keys("r") + print + extended_key(key::kScanPgDn));
  EXPECT_EQ(next.row(25), help.row(25)) << "the pager's legend";
  EXPECT_NE(next.row(1).find("Page 2 of 11"), std::string::npos);
  test::Run back = test::run_program(keys("r") + print + keys("\x1b"));
  EXPECT_EQ(row25(back), kMenuBar);
}

TEST_F(HardCopy, NotWrittenSaysWhyWithTheBell) {
  struct Case {
    const char* name;
    std::string path;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"no such directory", (dir_ / "gone" / "p.txt").string(), "No such file or directory"},
      {"a directory", dir_.string(), "Is a directory"},
      {"not a regular file", "/dev/null", "not a regular file"},
      {"a symbolic link", (dir_ / "l").string(), "a symbolic link, not followed"},
  };
  std::filesystem::create_symlink(dir_ / "target.txt", dir_ / "l");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    con::set_hard_copy_path(c.path);
    test::Run before = test::run_program(keys("x"));
    test::Run run = test::run_program(keys("x") + std::vector<int>{key::kCtrlP});
    EXPECT_EQ(row25(run), "hard copy not written: " + c.path + ": " + c.why);
    EXPECT_EQ(run.bells, before.bells + 1);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "target.txt")) << "written through the link";
  // A path too long for the line is shortened from the left; the reason stays.
  std::string deep = (dir_ / std::string(70, 'd') / "p.txt").string();
  con::set_hard_copy_path(deep);
  std::string notice = row25(test::run_program(std::vector<int>{key::kCtrlP}));
  EXPECT_EQ(notice.size(), 79u);
  EXPECT_EQ(notice.substr(0, 26), "hard copy not written: ...");
  const std::string tail = "d/p.txt: No such file or directory";
  EXPECT_EQ(notice.substr(notice.size() - tail.size()), tail) << notice;
  // A path in UTF-8 shows in the PC's codes, as row 2 shows a file name
  // (a Greek mu as the PC's micro sign).
  con::set_hard_copy_path((dir_ / "gone-\u03bc\u00b0" / "p.txt").string());
  notice = row25(test::run_program(std::vector<int>{key::kCtrlP}));
  EXPECT_NE(notice.find("/gone-\xe6\xf8/p.txt: No such file or directory"), std::string::npos)
      << notice;
}

TEST(HardCopyTime, SourceDateEpochFixesTheDateWhenValid) {
  struct Case {
    const char* value;  // nullptr: unset
    long long fixed;    // -1: the clock
  };
  const std::vector<Case> cases = {
      {"0", 0},
      {"1000000000", 1000000000},
      {"0001", 1},
      {nullptr, -1},
      {"", -1},
      {"abc", -1},
      {"-5", -1},
      {"+5", -1},
      {" 5", -1},
      {"12x", -1},
      {"1e9", -1},
      {"99999999999999999999999", -1},  // beyond any time_t
      {"9223372036854775807", -1},      // a time_t no calendar year can hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    ScopedEnv env("SOURCE_DATE_EPOCH", c.value);
    std::time_t before = std::time(nullptr);
    std::time_t got = vespad::hard_copy_time();
    if (c.fixed >= 0) {
      EXPECT_EQ(static_cast<long long>(got), c.fixed);
    } else {
      EXPECT_GE(got, before);
      EXPECT_LE(got, std::time(nullptr));
    }
  }
}

TEST(HardCopyFooter, NamesVersionDocumentAndDateWithinColumn79) {
  const std::time_t when = 1000000000;
  struct Case {
    const char* name;
    std::string document;  // UTF-8
    std::string shown;     // as the copy shows it
  };
  const std::string long_name = "/srv/stations/" + std::string(90, 'n') + "/tower-2.toml";
  const std::vector<Case> cases = {
      {"default", "", "no file"},
      {"a name", "tower-2.toml", "tower-2.toml"},
      {"PC characters", "\u00b5-match \u03a9.toml", "\u00b5-match \u03a9.toml"},
      {"a look-alike as the PC's own", "\u03bc-match.toml", "\u00b5-match.toml"},
      {"a Unicode cell, as row 2 shows it", "\u20ac.toml", "\u20ac.toml"},
      {"what the screen cannot show", "\u4e2d\t\xff.toml", "???.toml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.document.empty()) vespad::set_document_name(c.document);
    std::string footer = vespad::hard_copy_footer(when);
    EXPECT_EQ(footer.substr(0, 7), "vespad ");
    std::string tail = "· " + c.shown + " · 2001-09-09 01:46 UTC";
    ASSERT_GE(footer.size(), tail.size());
    EXPECT_EQ(footer.substr(footer.size() - tail.size()), tail);
  }
  vespad::set_document_name(long_name);
  std::string footer = vespad::hard_copy_footer(when);
  EXPECT_EQ(text::char_count(footer), 79u);
  EXPECT_NE(footer.find("· ...n"), std::string::npos) << footer;
  EXPECT_NE(footer.find("n/tower-2.toml · 2001"), std::string::npos) << footer;
  vespad::set_document_name("no file");
}

// -------------------------------------------------------------------------
// F1 from every menu, back to the menu as it was.

TEST(F1, OpensTheHelpFromEveryMenuAndEscReturnsThere) {
  const std::vector<int> network = keys("l11\r50\r0\rs50\r\rees100\r1\r");
  struct Case {
    const char* name;
    std::vector<int> at_menu;
    int bells_back;  // the main menu rings as it shows its prompt again
  };
  const std::vector<Case> cases = {
      {"main menu", network + keys("\r"), 1},
      {"element sub-menu", network, 0},
      {"load sub-menu", network + keys("\rl"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run menu = test::run_program(c.at_menu);
    test::Run help = test::run_program(c.at_menu + extended_key(key::kScanF1));
    EXPECT_NE(help.row(1).find("Page 1 of 11"), std::string::npos);
    EXPECT_TRUE(help.screen.cursor_hidden());
    test::Run back = test::run_program(c.at_menu + extended_key(key::kScanF1) + keys("\x1b"));
    for (int r = 1; r <= con::kRows; ++r) EXPECT_EQ(back.row(r), menu.row(r)) << "row " << r;
    EXPECT_EQ(back.screen.col, menu.screen.col);
    EXPECT_EQ(back.screen.row, menu.screen.row);
    EXPECT_FALSE(back.screen.cursor_hidden());
    EXPECT_EQ(back.bells, menu.bells + c.bells_back);
  }
  // The sub-menu goes on: E still enters an element.
  test::run_program(network + extended_key(key::kScanF1) + keys("\x1b") + keys("ep-100\r1\r"));
  EXPECT_EQ(vespad::network.elem_no, 2);
}

TEST(F1, OtherExtendedKeysKeepTheirOldMeaningAtTheMainMenu) {
  // PgDn (81, Q) ends the run, Del (83, S) starts over, Ins (82, R) helps.
  EXPECT_TRUE(test::run_program(extended_key(key::kScanPgDn)).ended);
  test::Run ins = test::run_program(extended_key(key::kScanIns));
  EXPECT_NE(ins.row(1).find("Page 1 of 11"), std::string::npos);
  test::Run del = test::run_program(keys("ll") + keys("abc\r\r") + extended_key(key::kScanDel));
  EXPECT_EQ(test::trimmed_row(del.screen, 3), "LABEL:");
}

// -------------------------------------------------------------------------
// Pastes and the label's characters, through the whole program.

TEST(Paste, AtAMenuOrOneKeyPromptDoesNothingButRingOnce) {
  struct Case {
    const char* name;
    std::vector<int> at;
  };
  const std::vector<Case> cases = {
      {"main menu", {}},
      {"element sub-menu", keys("e")},
      {"load sub-menu", keys("l")},
      {"element type", keys("ee")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run before = test::run_program(c.at);
    // Q would end the run, S start over or pick series, 1 open a load point.
    test::Run run = test::run_program(c.at + paste(keys("Q1Sqe")));
    EXPECT_FALSE(run.ended);
    for (int r = 1; r <= con::kRows; ++r) EXPECT_EQ(run.row(r), before.row(r)) << "row " << r;
    EXPECT_EQ(run.bells, before.bells + 1);
  }
}

TEST(Paste, IntoALoadCellIsTyped) {
  test::Run run = test::run_program(keys("l1") + paste(keys("12.5")) + keys("\r") +
                                    paste(keys("50")) + keys("\r\r"));
  EXPECT_EQ(vespad::network.freq[1], 12.5);
  EXPECT_EQ(vespad::network.r[1], 50);
  EXPECT_EQ(run.row(20).substr(0, 34), "|   12.500 |    50.00 |     0.00 |");
}

TEST(Label, KeepsEveryCharacterTheScreenCanShow) {
  // "µH coil" as the decoder delivers it: µ is PC code 230.
  const std::vector<int> mu_coil = {230, 'H', ' ', 'c', 'o', 'i', 'l'};
  struct Case {
    const char* name;
    std::vector<int> codes;  // after "ll", before Enter
    std::string label;       // PC codes
    int bells;
  };
  std::vector<int> high;
  std::string high_label;
  for (int c = 128; c <= 199; ++c) {
    high.push_back(c);
    high_label += static_cast<char>(c);
  }
  const std::vector<Case> cases = {
      {"typed", mu_coil, "\xe6H coil", 0},
      {"pasted", paste(mu_coil), "\xe6H coil", 0},
      {"signs and Greek", {248, 241, 234, 130, 255}, "\xf8\xf1\xea\x82\xff", 0},
      {"codes 128 to 199", high, high_label, 0},
      {"unshowable rings, typed or pasted",
       std::vector<int>{'a', key::kUnshowable} + paste({key::kUnshowable, 'b'}), "ab", 2},
      // A paste never ends the entry: Esc, Enter and Backspace in it do nothing.
      {"pasted controls", paste({'x', key::kEsc, key::kEnter, key::kBackspace, 'S', 'y'}), "xSy",
       0},
      {"a paste too long rings once", paste(std::vector<int>(80, 'z')), std::string(72, 'z'), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run before = test::run_program(keys("ll"));
    test::Run run = test::run_program(keys("ll") + c.codes + keys("\r"));
    EXPECT_EQ(std::string(vespad::network.label), c.label);
    EXPECT_EQ(run.bells, before.bells + c.bells);
    for (std::size_t k = 0; k < c.label.size(); ++k)
      EXPECT_EQ(run.screen.at(8 + static_cast<int>(k), 3).ch,
                static_cast<unsigned char>(c.label[k]))
          << "column " << 8 + k;
  }
  // Shown and printed as themselves.
  test::Run run = test::run_program(keys("ll") + mu_coil + keys("\r"));
  std::string copy = con::hard_copy_text(run.screen);
  EXPECT_NE(copy.find("\nLABEL: \u00b5H coil\n"), std::string::npos);
}

}  // namespace
namespace {

// -------------------------------------------------------------------------
// What a number prompt read, what a destructive key removed, and notices
// that fall on one key.

TEST(Notice, EveryNumberPromptSaysWhatItReadAndWhatItIgnored) {
  const std::vector<int> net = keys("l11\r50\r0\rs50\r\r");
  struct Case {
    const char* name;
    std::vector<int> codes;
    std::string row25;
  };
  const std::vector<Case> cases = {
      {"Z0", keys("ls60x\r"), "read 60; ignored \"x\""},
      {"element reactance", keys("ees100 ohm\r"), "read 100; ignored \" om\""},
      {"element frequency", keys("ees100\r7x\r"), "read 7; ignored \"x\""},
      {"power", net + extended_key(key::kScanF3) + keys("P2,5\r"), "read 2; ignored \",5\""},
      // The design's own notice is the newest; what the entry read follows.
      {"phase", net + extended_key(key::kScanF6) + keys("T30x\rx"), "read 30; ignored \"x\""},
      {"nothing ignored says nothing", keys("ls60 \r"), kLoadsBar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(row25(test::run_program(c.codes)), c.row25);
  }
}

TEST(Notice, ADestructiveKeySaysWhatWentAndThatCtrlUBringsItBack) {
  const std::vector<int> point = keys("l11.8\r50\r-10\r");
  const std::vector<int> undo = {key::kCtrlU};
  const std::string point_back =
      "load point 1 cleared: Ctrl+U brings back 1.800 MHz, R 50.00, X -10.00";
  struct Case {
    const char* name;
    std::vector<int> codes;
    std::string row25;
    double (*after_undo)();  // the value Ctrl+U must bring back
    double expected;
  };
  const std::vector<Case> cases = {
      {"a point cleared by an empty entry", point + keys("1\r"), point_back,
       [] { return vespad::network.freq[1]; }, 1.8},
      {"a point cleared by a 0 for R", point + keys("12\r0\r"), point_back,
       [] { return vespad::network.x[1]; }, -10},
      // "75 ohms": its s abandons the entry.
      {"Z0 cleared by an abandoned entry", keys("ls75\rs75 ohms"),
       "Z0 cleared: Ctrl+U brings back 75.0", [] { return vespad::network.line_zo; }, 75},
      {"start over", keys("ees100\r1\r\rlllabel\r\rs"),
       "start over removed 1 element and the label: Ctrl+U brings it back",
       [] { return static_cast<double>(vespad::network.elem_no); }, 1},
      {"start over from Del", keys("ees100\r1\r\r") + extended_key(83),
       "start over removed 1 element: Ctrl+U brings it back",
       [] { return static_cast<double>(vespad::network.elem_no); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(row25(test::run_program(c.codes)), c.row25);
    test::run_program(c.codes + undo);
    EXPECT_EQ(c.after_undo(), c.expected);
  }
  // Nothing removed, nothing said.
  EXPECT_EQ(row25(test::run_program(keys("l1\r"))), kLoadsBar);
  EXPECT_EQ(row25(test::run_program(keys("ls\r"))), kLoadsBar);
  EXPECT_EQ(row25(test::run_program(keys("s"))), kMenuBar);
}

// Every notice the program can show, its variable parts at their longest,
// fits row 25 (column 80 stays blank): the limits' refusals, row 25's own,
// a reading note of the longest entry, what a destructive key took at the
// widest values, and undo and redo of the longest step names. (Every test
// of the screens also fails where any notice it made was cut: see
// support/run_program.cpp.)
TEST(Notice, EveryNoticeFitsRow25AtItsLongest) {
  using namespace vespad;
  std::vector<std::pair<std::string, std::string>> texts;
  for (const Limit* l :
       {&kLoadFreqLimit, &kLoadRLimit, &kLoadXLimit, &kZ0Limit, &kElemFreqLimit, &kElemReactLimit,
        &kPowerLimit, &kPhaseLimit, &kOffsetLimit, &kLineDegreesLimit, &kLineZ0Limit, &kVswrLimit,
        &kQLimit, &kEfficiencyFloorLimit, &kModulationLimit, &kMarginLimit})
    texts.push_back({std::string("the limit of ") + l->name, l->describe()});
  for (Place p : {Place::main_menu, Place::elements, Place::loads, Place::entry})
    texts.push_back({"results need Z0", results_need_z0_text(p)});
  texts.push_back({"a reading note of ten characters", reading_note("1xxxxxxxxx")});
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name + ": " + text);
    EXPECT_LE(text.size(), 79u);
  }

  // Through the program: row 25 as the user sees it, never longer than 79.
  const std::vector<int> undo{key::kCtrlU}, redo{key::kCtrlR}, esc{key::kEsc};
  const std::vector<int> f6 = extended_key(key::kScanF6);
  std::vector<int> six;  // six elements of the widest reactance and frequency
  for (int k = 0; k < 6; ++k) six = six + keys("eep-1e300\r500\r\r");
  const std::vector<int> widest_point = keys("l3500\r10000\r-10000\r");
  // Z0 and load point 1, so that F6 reaches the fit.
  const std::vector<int> matched = keys("eep-50\r1\r\rls50\r11\r20\r0\r\r");
  struct Case {
    std::string name;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"a load point cleared at its widest", widest_point + keys("3\r")},
      {"start over of six elements and a label",
       six + keys("lll") + std::vector<int>(72, 'M') + keys("\r\rs")},
      {"undone: the fit's floor", matched + f6 + keys("FE87.5\r") + esc + undo},
      {"redone: the fit's floor", matched + f6 + keys("FE87.5\r") + esc + undo + redo},
      {"undone: a fit over the band", matched + f6 + keys("FB\r") + undo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run run = test::run_program(c.codes);
    const std::string row = row25(run);
    EXPECT_LE(row.size(), 79u) << row;
    EXPECT_NE(row, kMenuBar) << "the notice itself";
  }
}

// Notices shown straight on a scripted console: `keys` read one by one.
class NoticeQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    con::attach(backend_, &vespad::attach_status_line());
    vespad::show_key_bar(vespad::Place::main_menu);
  }
  void TearDown() override {
    vespad::set_standing_notice("");
    con::detach();
  }
  // Row 25 after the next key, the bar drawn again as a menu does.
  std::string after_key() {
    con::read_key();
    vespad::show_key_bar(vespad::Place::main_menu);
    return test::trimmed_row(con::screen(), 25);
  }
  std::string now() const { return test::trimmed_row(con::screen(), 25); }
  con::ScriptedBackend backend_{keys("abcdef")};
};

TEST_F(NoticeQueue, AStandingNoticeKeepsTheRowAndTheOthersFollowNewestFirst) {
  const std::string failed = "NOT SAVED: No space left on device";
  vespad::show_notice("read 1; ignored \"x\"");
  vespad::set_standing_notice(failed);
  vespad::show_notice(failed);
  vespad::show_notice("undone: enter load point 1");
  EXPECT_EQ(now(), failed);
  EXPECT_EQ(after_key(), "undone: enter load point 1");
  EXPECT_EQ(after_key(), "read 1; ignored \"x\"");
  EXPECT_EQ(after_key(), failed) << "back in the key bar's place";
  EXPECT_EQ(after_key(), failed);
}

TEST_F(NoticeQueue, WithoutAStandingOneTheNewestShowsAndAFewWait) {
  for (const char* text : {"one", "two", "three", "four", "five"}) vespad::show_notice(text);
  vespad::show_notice("five");  // the same again is not queued twice
  EXPECT_EQ(now(), "five");
  EXPECT_EQ(after_key(), "four");
  EXPECT_EQ(after_key(), "three");
  EXPECT_EQ(after_key(), "two");  // "one", the oldest, gave way
  EXPECT_EQ(after_key(), kMenuBar);
}

TEST_F(NoticeQueue, AttachingAgainForgetsTheWholeStatusLine) {
  vespad::set_document_name("old.toml");
  vespad::set_standing_notice("NOT SAVED: No space left on device");
  for (const char* text : {"one", "two", "three"}) vespad::show_notice(text);
  vespad::attach_status_line();  // a new run
  EXPECT_FALSE(vespad::notice_showing());
  vespad::show_key_bar(vespad::Place::main_menu);
  EXPECT_EQ(now(), kMenuBar) << "no standing notice survives";
  EXPECT_EQ(after_key(), kMenuBar) << "no queued notice survives";
  const std::string footer = vespad::hard_copy_footer(0);
  EXPECT_NE(footer.find(" no file "), std::string::npos) << footer;
  EXPECT_EQ(footer.find("old.toml"), std::string::npos) << footer;
  vespad::show_notice("new");
  EXPECT_EQ(after_key(), kMenuBar) << "the row under a notice is this run's";
}

// A long task's progress notices replace one another and never wait for a
// key: when the task ends the row is as it was, or the notice shown at its
// end takes the row with nothing of the progress queued behind it.
TEST_F(NoticeQueue, ProgressNoticesReplaceEachOtherAndNeverWait) {
  vespad::show_notice("before");
  for (const char* text : {"best 2.0", "best 1.5", "best 1.2"}) vespad::show_progress(text);
  EXPECT_EQ(now(), "best 1.2");
  vespad::end_progress();
  EXPECT_EQ(now(), "before") << "a notice shown before the task comes back";
  EXPECT_EQ(after_key(), kMenuBar);

  for (const char* text : {"best 2.0", "best 1.5"}) vespad::show_progress(text);
  vespad::end_progress();
  EXPECT_EQ(now(), kMenuBar) << "the row as it was under the progress";
  EXPECT_FALSE(vespad::notice_showing());

  for (const char* text : {"best 2.0", "best 1.5"}) vespad::show_progress(text);
  vespad::show_notice("the result");
  vespad::end_progress();  // nothing of the progress is left to end
  EXPECT_EQ(now(), "the result");
  EXPECT_EQ(after_key(), kMenuBar) << "no progress notice queued behind the result";
}

// Notices still waiting when a page or the help opens give the row to it:
// its row 25 stays its own at the keys read there.
TEST_F(NoticeQueue, WaitingNoticesLeaveAPageItsOwnRow) {
  for (const char* text : {"one", "two", "three"}) vespad::show_notice(text);
  con::read_key();  // "two" follows
  con::go_to(1, 25);
  con::put_text_in_row("Esc back   the page's own row 25");
  con::read_key();
  EXPECT_EQ(now(), "Esc back   the page's own row 25");
  con::read_key();
  EXPECT_EQ(now(), "Esc back   the page's own row 25");
}

}  // namespace
