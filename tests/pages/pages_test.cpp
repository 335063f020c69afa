#include "pages/pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "console/hard_copy.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"
#include "model/network.h"
#include "pages/chart_page.h"
#include "pages/details_page.h"
#include "pages/fixture.h"
#include "pages/page_text.h"
#include "screen/main_menu.h"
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
  con::ScriptedBackend backend(k);
  con::attach(backend);
  // No notice of an earlier run left over; the hard copy keeps the page's
  // own row 25.
  vespad::attach_status_line();
  con::set_hard_copy_footer(nullptr);
  con::on_hard_copy(nullptr);
  PageRun run;
  vespad::draw_data_screen();
  con::go_to(70, 24);  // where the main menu's prompt leaves the cursor
  run.before = con::screen();
  try {
    if (details)
      vespad::details_page(utf8);
    else
      vespad::chart_page(utf8);
    run.returned = true;
  } catch (const con::InputEnded&) {
  }
  run.screen = con::screen();
  run.bells = backend.bells();
  con::detach();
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
    vespad::draw_details_page(s, utf8, page);
  else
    vespad::draw_chart_page(s, utf8);
  vespad::put_at(s, 1, con::kRows,
                 !details ? "Esc back   F3 details   B band   Ctrl+P hard copy"
                 : page == 1
                     ? "Esc back   P power   PgDn page 2   F2 chart   B band   Ctrl+P hard copy"
                     : "Esc back   P power   PgUp page 1   F2 chart   B band   Ctrl+P hard copy");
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
    PageRun open = run_page(details, keys("xq1\r") + extended_key(72) + extended_key(key::kScanF1));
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
      {"PgDn twice", true, down + down, true, 2},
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
    EXPECT_EQ(vespad::power_kw, row.power);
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

}  // namespace
