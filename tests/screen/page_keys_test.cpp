#include "screen/page_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "console/console.h"
#include "console/hard_copy.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"
#include "help/help_pages.h"
#include "model/network.h"
#include "pages/chart_page.h"
#include "pages/details_page.h"
#include "pages/fixture.h"
#include "pages/page_text.h"
#include "screen/data_screen.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "screen/status_line.h"
#include "support/run_program.h"

namespace {

using con::extended_key;
using con::keys;
using con::operator+;
using Keys = std::vector<int>;
namespace key = con::key;

// A page opened over the data screen on the scripted console, with `k` typed.
struct PageRun {
  con::Screen before;  // the data screen the page opened over
  con::Screen screen;  // when the page returned or the keys ran out
  bool returned = false;
  int bells = 0;
};

PageRun run_page(bool details, const Keys& k, bool utf8 = true) {
  // The status line's notices, none of an earlier run left over; but the
  // hard copy keeps the page's own row 25.
  struct NoticesOnly final : con::StatusListener {
    con::StatusListener& line = vespad::attach_status_line();
    void key_handed_out() override { line.key_handed_out(); }
    void entry_refused(const std::string& why) override { line.entry_refused(why); }
  } notices;
  con::ScriptedBackend backend(k);
  con::attach(backend, &notices);
  vespad::begin_session(nullptr, "");  // the network as set is the committed one
  PageRun run;
  vespad::show_data_screen(vespad::draft_model());
  con::go_to(70, 24);  // where the main menu's prompt leaves the cursor
  run.before = con::screen();
  // Each change committed as it is made, as the menus' F-keys do.
  const vespad::ChangeDone commit = [](const vespad::Model& changed, const std::string& what) {
    vespad::commit(changed, what);
  };
  try {
    if (details)
      vespad::details_page(utf8, commit);
    else
      vespad::chart_page(utf8, commit);
    run.returned = true;
  } catch (const con::InputEnded&) {
  }
  run.screen = con::screen();
  run.bells = backend.bells();
  con::detach();
  vespad::end_session();
  return run;
}

void set_network() {
  pages_test::set_network({{true, 40}, {false, -60}, {true, 25}},
                          {{1, 20, -30}, {1.1, 200, 100}, {0.9, 10, 5}}, 50);
}

// What a page shows while open: its drawing and the key legend of row 25.
con::Screen expected_page(bool details, bool utf8, int page = 1) {
  con::Screen s;
  if (details)
    vespad::draw_details_page(s, vespad::draft_model(), utf8, page);
  else
    vespad::draw_chart_page(s, vespad::draft_model(), utf8);
  vespad::put_at(s, 1, con::kRows,
                 details ? vespad::details_key_legend(page)
                         : std::string("Esc back   F3 details   B band   Ctrl+P hard copy"));
  return s;
}

bool same_cells(const con::Screen& a, const con::Screen& b) {
  return a.cells == b.cells;
}

TEST(Pages, OpenOverTheDataScreenAndEscPutsItBackAsItWas) {
  for (bool details : {false, true}) {
    SCOPED_TRACE(details ? "details" : "chart");
    set_network();
    // Keys that mean nothing on a page change nothing and ring nothing.
    PageRun open = run_page(details, keys("xz1\r") + extended_key(72) + extended_key(66));
    EXPECT_FALSE(open.returned);
    EXPECT_TRUE(same_cells(open.screen, expected_page(details, true)));
    EXPECT_TRUE(open.screen.cursor_hidden());
    EXPECT_EQ(open.bells, 0);

    PageRun closed = run_page(details, keys("x\x1b"));
    EXPECT_TRUE(closed.returned);
    EXPECT_EQ(closed.screen, closed.before);  // cells, cursor and its shape
    EXPECT_FALSE(closed.screen.cursor_hidden());
  }
}

TEST(Pages, F2AndF3SwitchBetweenThem) {
  set_network();
  PageRun run = run_page(false, extended_key(key::kScanF3));
  EXPECT_TRUE(same_cells(run.screen, expected_page(true, true)));
  run = run_page(false, extended_key(key::kScanF3) + extended_key(key::kScanF2));
  EXPECT_TRUE(same_cells(run.screen, expected_page(false, true)));
  run = run_page(true, extended_key(key::kScanF2) + extended_key(key::kScanF3) + keys("\x1b"));
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.screen, run.before);
  // Without UTF-8 the chart opened from the details page is ASCII too.
  run = run_page(true, extended_key(key::kScanF2), false);
  EXPECT_TRUE(same_cells(run.screen, expected_page(false, false)));
}

// PgDn and PgUp turn the details page and stop at its ends; the page left
// for the chart comes back with F3; on the chart they are nothing.
TEST(Pages, PgDnAndPgUpTurnTheDetailsPage) {
  set_network();
  const Keys down = extended_key(key::kScanPgDn), up = extended_key(key::kScanPgUp);
  struct Row {
    const char* name;
    bool details;
    Keys keys;
    bool details_shown;
    int page;
  } rows[] = {
      {"PgDn", true, down, true, 2},
      {"PgDn twice", true, down + down, true, 3},
      {"PgDn three times", true, down + down + down, true, 3},
      {"to the end and back", true, down + down + up, true, 2},
      {"PgUp on page 1", true, up, true, 1},
      {"PgDn then PgUp", true, down + up, true, 1},
      {"page 2, the chart, F3", true,
       down + extended_key(key::kScanF2) + extended_key(key::kScanF3), true, 2},
      {"PgDn on the chart", false, down, false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PageRun run = run_page(row.details, row.keys);
    EXPECT_FALSE(run.returned);
    EXPECT_TRUE(same_cells(run.screen, expected_page(row.details_shown, true, row.page)))
        << run.screen.row_text(1);
    EXPECT_EQ(run.bells, 0);
  }
  // Esc from page 2 puts the data screen back as it was.
  PageRun closed = run_page(true, down + keys("\x1b"));
  EXPECT_TRUE(closed.returned);
  EXPECT_EQ(closed.screen, closed.before);
}

TEST(Pages, PAsksForThePowerWithTheRangeChecked) {
  struct Row {
    const char* name;
    Keys k;
    double power;
    int bells;
    bool prompting;  // still at the prompt when the keys ran out
  } rows[] = {
      {"a new power", keys("P2.5\r"), 2.5, 0, false},
      {"lower case p", keys("p1000\r"), 1000, 0, false},
      {"empty keeps it", keys("P\r"), 1, 0, false},
      {"S abandons", keys("P12S"), 1, 0, false},
      {"too much rings and asks again", keys("P5000\r"), 1, 1, true},
      {"zero rings", keys("P0\r"), 1, 1, true},
      {"too little, then right", keys("P0.0001\r0.001\r"), 0.001, 1, false},
      {"on the chart P is nothing", extended_key(key::kScanF2) + keys("P2\r"), 1, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    set_network();
    PageRun run = run_page(true, row.k);
    EXPECT_EQ(vespad::network.power_kw, row.power);
    EXPECT_EQ(run.bells, row.bells);
    std::string prompt = run.screen.row_text(24);
    EXPECT_EQ(prompt.rfind("Transmitter power in kW, 0.001 to 1000 (empty keeps it): ", 0) == 0,
              row.prompting)
        << prompt;
    if (row.prompting) {
      std::string notice = test::trimmed_row(run.screen, 25);
      EXPECT_EQ(notice, "power must be 0.001 to 1000 kW");
    }
    if (!row.prompting && row.name != std::string("on the chart P is nothing")) {
      // The page drawn again with the power it has now.
      EXPECT_TRUE(same_cells(run.screen, expected_page(true, true)));
    }
  }
}

// The keys that set what the figures are worked with: each asks on row 24,
// keeps the value on an empty text, and refuses what is not allowed with a
// bell and a notice that says what is, asking again.
TEST(Pages, TheSettingKeysAskWithTheirRanges) {
  struct Row {
    const char* name;
    Keys k;
    std::function<bool()> model;
    int bells;
    const char* notice;  // while still asking when the keys ran out; else null
  } rows[] = {
      {"Q sets both", keys("Q200\r2000\r"),
       [] { return vespad::network.q_inductor == 200 && vespad::network.q_capacitor == 2000; }, 0,
       nullptr},
      {"Q empty keeps both", keys("q\r\r"),
       [] { return vespad::network.q_inductor == 0 && vespad::network.q_capacitor == 0; }, 0,
       nullptr},
      {"Q 0 is lossless", keys("Q300\r0\r"),
       [] { return vespad::network.q_inductor == 300 && vespad::network.q_capacitor == 0; }, 0,
       nullptr},
      {"Q below 1", keys("Q0.5\r"), [] { return vespad::network.q_inductor == 0; }, 1,
       "Q must be 1 to 1000000, or 0 for none"},
      {"Q above a million", keys("Q2e6\r"), [] { return vespad::network.q_inductor == 0; }, 1,
       "Q must be 1 to 1000000, or 0 for none"},
      {"Q not a number", keys("Qabc\r"), [] { return vespad::network.q_inductor == 0; }, 1,
       "Q must be 1 to 1000000, or 0 for none"},
      {"Q a number and more", keys("Q200x\r"), [] { return vespad::network.q_inductor == 0; }, 1,
       "Q must be 1 to 1000000, or 0 for none"},
      {"E chooses element 2", keys("E2\r150\r"),
       [] { return vespad::network.elem_q[2] == 150 && vespad::network.elem_q[1] == 0; }, 0,
       nullptr},
      {"E, no element beyond the last", keys("E4\r"), [] { return true; }, 1,
       "The element must be a whole number 1 to 3"},
      {"E, a whole number", keys("E1.5\r"), [] { return true; }, 1,
       "The element must be a whole number 1 to 3"},
      {"E empty chooses none", keys("E\r"), [] { return vespad::network.elem_q[1] == 0; }, 0,
       nullptr},
      {"M sets the peak", keys("M100\r"), [] { return vespad::network.modulation_peak_pct == 100; },
       0, nullptr},
      {"M above 300", keys("M301\r"), [] { return vespad::network.modulation_peak_pct == 125; }, 1,
       "modulation peak must be 0 to 300 %"},
      {"V 0", keys("V0\r"), [] { return vespad::network.margin_voltage_pct == 0; }, 0, nullptr},
      {"I 300", keys("I300\r"), [] { return vespad::network.margin_current_pct == 300; }, 0,
       nullptr},
      {"V below 0", keys("V-1\r"), [] { return vespad::network.margin_voltage_pct == 40; }, 1,
       "margin must be 0 to 300 %"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    set_network();
    PageRun run = run_page(true, row.k);
    EXPECT_TRUE(row.model());
    EXPECT_EQ(run.bells, row.bells);
    if (row.notice) {
      EXPECT_EQ(test::trimmed_row(run.screen, 25), row.notice);
    } else {
      // The page drawn again with what it has now, the prompt gone.
      EXPECT_TRUE(same_cells(run.screen, expected_page(true, true)));
    }
  }
  // Without an element E rings and says so.
  pages_test::set_network({}, {{1, 50, 0}}, 50);
  PageRun run = run_page(true, keys("E"));
  EXPECT_EQ(run.bells, 1);
  EXPECT_EQ(test::trimmed_row(run.screen, 25), "No elements yet: E sets the own Q of one of them");
  // Every page's key legend fits its row.
  for (int page = 1; page <= vespad::kDetailsPages; ++page)
    EXPECT_LE(vespad::details_key_legend(page).size(), 80U);
}

// Each prompt says what it sets, what it is now and what is allowed, and
// leaves the entry's 10 columns on the row, whatever the value now.
TEST(Pages, TheSettingPromptsSayWhatTheySetAndFitTheRow) {
  struct Row {
    Keys k;
    std::function<void()> before;
    const char* prompt;
  } rows[] = {
      {keys("Q"), [] {}, "Q of every coil (now none), 1 to 1000000, 0 none: "},
      {keys("Q\r"), [] { vespad::network.q_capacitor = 123456.789; },
       "Q of every capacitor (now 123456.8), 1 to 1000000, 0 none: "},
      {keys("E"), [] {}, "Element number, 1 to 3 (empty: none): "},
      {keys("E3\r"), [] {}, "Q of element 3 (now the network's), 1 to 1000000, 0 the network's: "},
      {keys("M"), [] {}, "Modulation's positive peak in % (now 125), 0 to 300: "},
      {keys("V"), [] { vespad::network.margin_voltage_pct = 100.0 / 3; },
       "Margin on the peak voltage in % (now 33.33333), 0 to 300: "},
      {keys("I"), [] {}, "Margin on the RMS current in % (now 20), 0 to 300: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.prompt);
    set_network();
    row.before();
    PageRun run = run_page(true, row.k);
    EXPECT_EQ(run.screen.row_text(24).rfind(row.prompt, 0), 0U) << run.screen.row_text(24);
    EXPECT_LE(std::string(row.prompt).size() + 10, 80U);
  }
}

TEST(Pages, CtrlPPrintsThePage) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vespad-pages-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "print.txt").string();
  con::set_hard_copy_path(path);
  set_network();
  run_page(false, keys("\x10") + extended_key(key::kScanF3) + keys("\x10") +
                      extended_key(key::kScanPgDn) + keys("\x10"));
  con::set_hard_copy_path("");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string printed = text.str();
  // Each copy is the page shown, the details page's second page its own.
  EXPECT_EQ(printed, con::hard_copy_text(expected_page(false, true)) +
                         con::hard_copy_text(expected_page(true, true)) +
                         con::hard_copy_text(expected_page(true, true, 2)));
  // The braille as its UTF-8: U+2800 to U+28FF are E2 A0 80 to E2 A3 BF.
  EXPECT_NE(printed.find("\xE2\xA0"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// F1 on a page opens the help at the page about it (the chart and the
// details share one, the band has its own); Esc there brings the page back
// exactly as it was, cursor hidden, and its keys work again.
TEST(Pages, F1OpensTheHelpAtThePageAboutThePageShown) {
  const Keys network = keys("l11\r20\r-30\r21.1\r200\r100\rs50\r\rees40\r1\r\r");
  const Keys f1 = extended_key(key::kScanF1);
  struct Row {
    const char* name;
    Keys open;
    int help_page;  // from 0
  };
  const Row rows[] = {
      {"chart", extended_key(key::kScanF2), vespad::kHelpPageOfChartAndDetails},
      {"details", extended_key(key::kScanF3), vespad::kHelpPageOfChartAndDetails},
      {"details, its second page", extended_key(key::kScanF3) + extended_key(key::kScanPgDn),
       vespad::kHelpPageOfChartAndDetails},
      {"band by F7", extended_key(key::kScanF7), vespad::kHelpPageOfBand},
      {"band by B on the chart", extended_key(key::kScanF2) + keys("b"), vespad::kHelpPageOfBand},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::Run page = test::run_program(network + row.open);
    test::Run help = test::run_program(network + row.open + f1);
    for (int ln = 0; ln < vespad::kHelpLines; ++ln)
      EXPECT_EQ(help.row(ln + 1), vespad::help_page_text[row.help_page][ln]) << "line " << ln + 1;
    // The pager turns from there.
    test::Run next = test::run_program(network + row.open + f1 + extended_key(key::kScanPgUp));
    EXPECT_EQ(next.row(1), vespad::help_page_text[row.help_page - 1][0]);
    test::Run back = test::run_program(network + row.open + f1 + keys("\x1b"));
    EXPECT_EQ(back.screen.cells, page.screen.cells);
    EXPECT_TRUE(back.screen.cursor_hidden());
    test::Run left = test::run_program(network + row.open + f1 + keys("\x1b\x1b"));
    EXPECT_EQ(left.row(24).rfind("EDIT NETWORK", 0), 0u) << "Esc then leaves the page";
  }
}

}  // namespace
