// Pastes and the marker codes through the console: menus drop a paste with
// one bell, typed values take its text without letting it end the entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/scripted_backend.h"
#include "support/run_program.h"

namespace {

namespace key = con::key;
using con::keys;
using con::operator+;

std::vector<int> paste(const std::string& text) {
  return std::vector<int>{key::kPasteBegin} + keys(text) + std::vector<int>{key::kPasteEnd};
}

// The codes read_key hands out until the script ends, and the bells.
struct MenuKeys {
  std::vector<int> codes;
  int bells = 0;
};

MenuKeys menu_keys(const std::vector<int>& script) {
  con::ScriptedBackend backend(script);
  con::attach(backend);
  MenuKeys got;
  try {
    for (;;) got.codes.push_back(con::read_key());
  } catch (const con::InputEnded&) {
  }
  got.bells = backend.bells();
  con::detach();
  return got;
}

TEST(MenuKeys, APasteIsDroppedWholeWithOneBell) {
  struct Case {
    const char* name;
    std::vector<int> script;
    std::vector<int> codes;
    int bells;
  };
  const std::vector<Case> cases = {
      {"digits", paste("50"), {}, 1},
      {"a letter that quits", paste("Q"), {}, 1},
      {"keys around it stay", keys("x") + paste("SQE") + keys("y"), {'x', 'y'}, 1},
      {"two pastes", paste("a") + paste("b"), {}, 2},
      {"empty paste", paste(""), {}, 1},
      {"an end nobody began", std::vector<int>{key::kPasteEnd} + keys("q"), {'q'}, 0},
      // Codes above the byte range come through whole, never cut to a byte
      // (0x102 & 0xFF would be code 2).
      {"unshowable", {key::kUnshowable}, {key::kUnshowable}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuKeys got = menu_keys(c.script);
    EXPECT_EQ(got.codes, c.codes);
    EXPECT_EQ(got.bells, c.bells);
  }
}

TEST(MenuKeys, EchoShowsNoMarkerOrUnshowableCode) {
  con::ScriptedBackend backend({key::kUnshowable, 'p'});
  con::attach(backend);
  con::go_to(10, 24);
  EXPECT_EQ(con::read_key_echo(), key::kUnshowable);
  EXPECT_EQ(con::screen().col, 10);
  EXPECT_EQ(con::read_key_echo(), 'p');
  EXPECT_EQ(con::screen().at(10, 24).ch, 'p');
  con::detach();
}

TEST(TextKeys, PastedCodesComeMarkedAndTheMarkersDoNot) {
  con::ScriptedBackend backend(keys("a") + paste("bc") + keys("d"));
  con::attach(backend);
  std::vector<con::TextKey> got;
  for (int n = 0; n < 4; ++n) got.push_back(con::read_text_key());
  con::detach();
  ASSERT_EQ(got.size(), 4u);
  const int codes[] = {'a', 'b', 'c', 'd'};
  const bool pasted[] = {false, true, true, false};
  const bool starts[] = {false, true, false, false};
  for (std::size_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(got[n].code, codes[n]);
    EXPECT_EQ(got[n].pasted, pasted[n]);
    EXPECT_EQ(got[n].paste_starts, starts[n]);
  }
}

// The line editor of numbers at (20, 24), limit 7, on `script`.
struct Entry {
  std::string text;
  std::string shown;
  int bells = 0;
  std::size_t keys_left = 0;
};

Entry edit(const std::vector<int>& script) {
  con::ScriptedBackend backend(script);
  con::attach(backend);
  con::go_to(20, 24);
  char buf[130];
  std::memset(buf, 'Z', sizeof buf);
  vespad::get_kybrd(buf, 7);
  Entry e;
  e.text.assign(buf, 7);
  while (!e.text.empty() && e.text.back() == ' ') e.text.pop_back();
  e.shown = con::screen().row_text(24).substr(19);
  while (!e.shown.empty() && e.shown.back() == ' ') e.shown.pop_back();
  e.bells = backend.bells();
  e.keys_left = backend.keys_left();
  con::detach();
  return e;
}

TEST(LineEditor, APasteIsTypedButNeverEndsTheEntry) {
  struct Case {
    const char* name;
    std::vector<int> script;
    std::string text;
    int bells;
  };
  const std::vector<Case> cases = {
      {"a number", paste("12.5") + keys("\r"), "12.5", 0},
      {"after typed digits", keys("1") + paste("00") + keys("\r"), "100", 0},
      // A typed S abandons and a typed H is dropped; pasted, both are dropped.
      {"S and s do not abandon", paste("1S2s3") + keys("\r"), "123", 0},
      {"H and h are dropped", paste("5h0H") + keys("\r"), "50", 0},
      {"control codes and high codes are dropped", paste("1\b\x1b\t2\xe6") + keys("\r"), "12", 0},
      {"too long: the field fills, one bell", paste("123456789") + keys("\r"), "1234567", 1},
      {"each paste too long rings", paste("1234567890") + keys("\b") + paste("89") + keys("\r"),
       "1234568", 2},
      {"editing goes on after it", paste("99") + keys("\b1\r"), "91", 0},
      {"unshowable rings", std::vector<int>{key::kUnshowable} + keys("4\r"), "4", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entry e = edit(c.script);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.shown, c.text);
    EXPECT_EQ(e.bells, c.bells);
    EXPECT_EQ(e.keys_left, 0u);
  }
}

TEST(LineEditor, APasteAloneLeavesTheEntryWaiting) {
  // The paste is typed and the editor still asks for a key: the script runs
  // out inside the entry.
  con::ScriptedBackend backend(paste("7S\r"));
  con::attach(backend);
  char buf[130];
  EXPECT_THROW(vespad::get_kybrd(buf, 7), con::InputEnded);
  EXPECT_EQ(con::screen().row_text(1).substr(0, 2), "7 ");
  con::detach();
}

// Each would end the run (Q, Enter, PgDn's scan code) or start over (S) if
// its codes reached the main menu as keys.
TEST(PastedCodes, NeverActAsKeysAtTheMainMenu) {
  const test::Run start = test::run_program(std::vector<int>{});
  struct Case {
    const char* name;
    std::vector<int> codes;
  };
  const std::vector<Case> cases = {
      {"pasted Q", {key::kPasteBegin, 'Q', key::kPasteEnd}},
      {"pasted q and S", {key::kPasteBegin, 'q', 'S', key::kPasteEnd}},
      {"pasted scan code of PgDn", {key::kPasteBegin, key::kScanPgDn, key::kPasteEnd}},
      {"empty paste", {key::kPasteBegin, key::kPasteEnd}},
      {"unshowable character", {key::kUnshowable}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::Run run = test::run_program(c.codes);
    EXPECT_FALSE(run.ended);
    EXPECT_EQ(run.screen, start.screen);
    // The menu still takes keys afterwards: q ends the run.
    EXPECT_TRUE(test::run_program(c.codes + keys("q")).ended);
  }
}

}  // namespace
