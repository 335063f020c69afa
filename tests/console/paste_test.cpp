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
#include "support/key_script.h"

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
  vespad::read_entry(buf, 7);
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

std::vector<int> with_code_in_paste(const std::string& before, int code, const std::string& after) {
  return std::vector<int>{key::kPasteBegin} + keys(before) + std::vector<int>{code} + keys(after) +
         std::vector<int>{key::kPasteEnd};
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
      // Typed, S abandons and H is dropped; pasted, they are text that ends
      // the number where it stands, so no digits run together.
      {"S and H are text", paste("1S2h3") + keys("\r"), "1S2h3", 0},
      {"a high code is text",
       paste("1\xe6"
             "5") +
           keys("\r"),
       "1\xe6"
       "5",
       0},
      {"a character the screen lacks stands as ?",
       with_code_in_paste("1", key::kUnshowable, "5") + keys("\r"), "1?5", 0},
      {"a comma alone is text", paste("1,5") + keys("\r"), "1,5", 0},
      {"a comma at the end of the paste is text", paste("2,") + keys("\r"), "2,", 0},
      {"separators before the value are skipped", paste(" \t; 5") + keys("\r"), "5", 0},
      {"editing goes on after it", paste("99") + keys("\b1\r"), "91", 0},
      {"unshowable typed rings", std::vector<int>{key::kUnshowable} + keys("4\r"), "4", 1},
      // Refused whole, never cut into another number; what was typed before
      // the paste stays, the rest of the paste goes, typing goes on.
      {"too long: refused whole", paste("123456789") + keys("\r"), "", 1},
      {"too long after typed digits", keys("1") + paste("2345678") + keys("\r"), "1", 1},
      {"seven fit", paste("1234567") + keys("\r"), "1234567", 0},
      {"the rest of a refused paste is dropped", paste("12345678\t5") + keys("9\r"), "9", 1},
      {"the next paste is taken", paste("12345678") + paste("42") + keys("\r"), "42", 1},
      {"no number before a separator: refused", paste("MHz\t50") + keys("\r"), "", 1},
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

// A separator ends a pasted value as Enter would; what follows it is the
// next entry's. Several entries read in turn from one script.
std::vector<std::string> edit_in_turn(const std::vector<int>& script, int entries,
                                      std::string* notice = nullptr) {
  // What the line editor says of a refused paste.
  struct Said final : con::StatusListener {
    std::string text;
    void entry_refused(const std::string& why) override { text = why; }
  } said;
  con::ScriptedBackend backend(script);
  con::attach(backend, &said);
  std::vector<std::string> texts;
  for (int n = 0; n < entries; ++n) {
    char buf[130];
    vespad::read_entry(buf, 7);
    std::string text = buf;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    texts.push_back(text);
  }
  con::detach();
  if (notice) *notice = said.text;
  return texts;
}

TEST(LineEditor, APastedRowFillsTheEntriesInTurn) {
  struct Case {
    const char* name;
    std::vector<int> script;
    std::vector<std::string> texts;
  };
  using V = std::vector<std::string>;
  const std::vector<Case> cases = {
      {"tabs", paste("0.990\t21.5\t-38") + keys("\r"), V{"0.990", "21.5", "-38"}},
      {"comma and space", paste("0.990, 21.5, -38") + keys("\r"), V{"0.990", "21.5", "-38"}},
      {"semicolons and runs of spaces", paste("0.990;  21.5   -38") + keys("\r"),
       V{"0.990", "21.5", "-38"}},
      {"a separator at the end ends the last", paste("1\t2\t3\t"), V{"1", "2", "3"}},
      {"seven characters and a comma with its space fit", paste("1234567, 8") + keys("\r"),
       V{"1234567", "8"}},
      {"a comma without a space stays in the value", paste("1,5\t2") + keys("\r"), V{"1,5", "2"}},
      {"what follows a refused value is dropped", paste("1\t123456789\t3") + keys("4\r5\r"),
       V{"1", "4", "5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edit_in_turn(c.script, static_cast<int>(c.texts.size())), c.texts);
  }
}

// An entry that takes a list keeps a paste whole: its separators are text.
TEST(LineEditor, AListEntryKeepsAPasteWhole) {
  struct Case {
    const char* name;
    std::vector<int> script;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"blanks, commas and a tab", paste("1.8, 1.9\t2") + keys("\r"), "1.8, 1.9 2"},
      {"too long: still refused whole", paste("1 2 3 4 5 6 7 8 9 10 11") + keys("\r"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    con::ScriptedBackend backend(c.script);
    con::attach(backend);
    char buf[130];
    vespad::read_entry(buf, 20, vespad::PastedText::whole);
    con::detach();
    std::string text = buf;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    EXPECT_EQ(text, c.text);
  }
}

TEST(LineEditor, ARefusedPasteSaysWhy) {
  std::string notice;
  edit_in_turn(paste("0.99021544") + keys("\r"), 1, &notice);
  EXPECT_EQ(notice,
            "pasted value longer than 7 characters: not taken; the rest of the paste dropped");
  edit_in_turn(paste("MHz 50") + keys("\r"), 1, &notice);
  EXPECT_EQ(notice, "pasted \"MHz\" is no number: not taken; the rest of the paste dropped");
}

TEST(LineEditor, APasteAloneLeavesTheEntryWaiting) {
  // The paste is typed and the editor still asks for a key: the script runs
  // out inside the entry.
  con::ScriptedBackend backend(paste("7S\r"));
  con::attach(backend);
  char buf[130];
  EXPECT_THROW(vespad::read_entry(buf, 7), con::InputEnded);
  EXPECT_EQ(con::screen().row_text(1).substr(0, 3), "7S ");
  con::detach();
}

}  // namespace
