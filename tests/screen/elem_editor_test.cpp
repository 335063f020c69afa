// The element sub-menu driven through the whole program: append, change,
// insert and delete, their prompts and refusals, and the results shown after
// each command compared with the same network typed in afresh.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/network.h"
#include "screen/status_line.h"
#include "support/networks.h"
#include "support/run_program.h"

namespace {

using con::extended_key;
using con::keys;
using con::operator+;
using Keys = std::vector<int>;
using vespad::ElementType;

const char* kMenuPrompt = "<E>nter, <C>hange, <I>nsert, <D>elete ELEMENT, or <ENTER>: < >";
const char* kMainPrompt =
    "EDIT NETWORK <E>lements, <L>oads, <R>ead info, <S>tart-over, or <Q>uit: < >";

std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

using test::entry;
using test::kSixElements;
using test::Typed;

// Two load points (1 MHz 50 + j0 ohms, 10 MHz 20 - j30 ohms) and Z0 50,
// entered from the main menu and left with a calculation.
Keys loads_and_z0() {
  return keys(
      "l"
      "1"
      "1\r50\r0\r"
      "2"
      "10\r20\r-30\r"
      "s50\r"
      "\r");
}

// From program start: the loads, then the element sub-menu with `elems`
// appended one after another. The sub-menu is left waiting for a key.
Keys session(const std::vector<Typed>& elems) {
  Keys k = loads_and_z0() + keys("e");
  for (const Typed& e : elems) k = k + keys("e") + entry(e);
  return k;
}

test::Run fresh(const std::vector<Typed>& elems) {
  return test::run_program(session(elems));
}

// A text naming every code of a key list, for traces.
std::string spelled(const Keys& k) {
  std::string text;
  for (int c : k) {
    if (c == '\r')
      text += "<CR>";
    else if (c == 27)
      text += "<Esc>";
    else if (c == 8)
      text += "<BS>";
    else if (c < 32 || c > 126)
      text += "<" + std::to_string(c) + ">";
    else
      text += static_cast<char>(c);
  }
  return text;
}

// The whole screens are the same: every row (up to `last_row`) and the cursor.
void expect_same_screen(const test::Run& got, const test::Run& want, int last_row = con::kRows) {
  for (int r = 1; r <= last_row; ++r) EXPECT_EQ(got.row(r), want.row(r)) << "row " << r;
  EXPECT_EQ(got.screen.col, want.screen.col);
  EXPECT_EQ(got.screen.row, want.screen.row);
}

// The result cells of the three load points (columns 34 to 78).
std::string results(const test::Run& run) {
  return run.row(20).substr(33, 45) + "\n" + run.row(21).substr(33, 45) + "\n" +
         run.row(22).substr(33, 45);
}

struct Slot {
  ElementType type;
  double react, freq;
  bool operator==(const Slot&) const = default;
};

Slot slot(int s) {
  return {vespad::network.elem_type[s], vespad::network.elem_react[s],
          vespad::network.elem_freq[s]};
}

std::vector<Slot> network_slots() {
  std::vector<Slot> slots;
  for (int s = 1; s <= vespad::network.elem_no; ++s) slots.push_back(slot(s));
  return slots;
}

void expect_cursor(const test::Run& run, int col, int row) {
  EXPECT_EQ(run.screen.col, col);
  EXPECT_EQ(run.screen.row, row);
}

const std::vector<Typed> kThree = {{'s', "100", "1"}, {'p', "-100", "2"}, {'p', "250", "7.1"}};

// -------------------------------------------------------------------------
// The sub-menu itself.

TEST(ElemMenu, PromptOnRow24WithCursorInItsBrackets) {
  test::Run before = test::run_program(loads_and_z0());
  test::Run run = test::run_program(loads_and_z0() + keys("e"));
  EXPECT_EQ(run.row(24), padded(kMenuPrompt));
  expect_cursor(run, 61, 24);
  EXPECT_EQ(run.bells, before.bells) << "opening the sub-menu rings no bell";
}

TEST(ElemMenu, UnknownKeysAreIgnoredInSilence) {
  test::Run base = fresh(kThree);
  const Keys others[] = {keys("x"), keys("5"), keys(" "),        keys("\x1b"),    keys("\b"),
                         keys("q"), keys("S"), extended_key(72), extended_key(66)};
  for (const Keys& k : others) {
    SCOPED_TRACE(spelled(k));
    test::Run run = test::run_program(session(kThree) + k);
    expect_same_screen(run, base);
    EXPECT_EQ(run.bells, base.bells);
    EXPECT_EQ(vespad::network.elem_no, 3);
  }
}

TEST(ElemMenu, EnterGoesBackToTheMainMenu) {
  test::Run base = fresh(kThree);
  test::Run run = test::run_program(session(kThree) + keys("\r"));
  EXPECT_EQ(run.row(24), padded(kMainPrompt));
  expect_cursor(run, 74, 24);
  EXPECT_EQ(run.bells, base.bells + 1) << "the main menu's own bell";
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(run.row(r), base.row(r)) << "row " << r;
  EXPECT_FALSE(run.ended);
}

TEST(ElemMenu, RefusedCommandsRingAndChangeNothing) {
  const std::vector<Typed>& six = kSixElements;
  struct Case {
    const char* name;
    const std::vector<Typed>* network;
    Keys key;
  };
  const std::vector<Typed> empty;
  const Case cases[] = {
      {"append with six", &six, keys("e")},    {"append with six", &six, keys("E")},
      {"insert with six", &six, keys("i")},    {"insert with six", &six, keys("I")},
      {"change with none", &empty, keys("c")}, {"change with none", &empty, keys("C")},
      {"delete with none", &empty, keys("d")}, {"delete with none", &empty, keys("D")},
      {"insert with none", &empty, keys("i")}, {"insert with none", &empty, keys("I")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + spelled(c.key));
    test::Run base = fresh(*c.network);
    std::vector<Slot> slots = network_slots();
    test::Run run = test::run_program(session(*c.network) + c.key);
    EXPECT_EQ(run.bells, base.bells + 1);
    expect_same_screen(run, base);  // no prompt: still the sub-menu's
    EXPECT_EQ(network_slots(), slots);
  }
}

TEST(ElemMenu, AppendsUpToSixThenRefuses) {
  const std::vector<Typed>& six = kSixElements;
  const Slot want[6] = {{vespad::ser, 50, 10}, {vespad::par, -50, 10}, {vespad::ser, -100, 1},
                        {vespad::par, -1, 10}, {vespad::ser, 100, 1},  {vespad::par, 10000, 0.5}};
  Keys k = loads_and_z0() + keys("e");
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE("element " + std::to_string(n));
    k = k + keys("e") + entry(six[n - 1]);
    test::run_program(k);
    ASSERT_EQ(vespad::network.elem_no, n);
    EXPECT_EQ(slot(n), want[n - 1]);
    EXPECT_EQ(vespad::check_invariants(), "");
  }
  // The seventh is refused before any prompt.
  test::Run six_run = test::run_program(k);
  test::Run run = test::run_program(k + keys("e"));
  EXPECT_EQ(vespad::network.elem_no, 6);
  EXPECT_EQ(run.bells, six_run.bells + 1);
  expect_same_screen(run, six_run);
}

// -------------------------------------------------------------------------
// The element entry: type, reactance and frequency prompts.

// Ways to cancel an entry, typed after the prompt that opens it, and the
// bells they ring.
struct Cancel {
  const char* name;
  Keys keys;
  int bells;
};

std::vector<Cancel> cancels() {
  return {
      {"Enter at the type prompt", keys("\r"), 0},
      {"refused type key, then Enter", keys("x\r"), 1},
      {"empty reactance", keys("s\r"), 1},
      {"reactance 0", keys("p0\r"), 1},
      {"reactance 0.000", keys("s0.000\r"), 1},
      {"reactance not a number", keys("sabc\r"), 1},
      {"reactance abandoned with S", keys("s1.5S"), 1},
      {"reactance that underflows to a subnormal", keys("s1e-320\r"), 1},
      {"reactance that underflows", keys("p-1e-400\r"), 1},
      {"empty frequency", keys("p50\r\r"), 1},
      {"frequency 0", keys("s-50\r0\r"), 1},
      {"frequency refused, then 0", keys("s50\r600\r0\r"), 2},
      {"reactance beyond a double, then 0", keys("s1e400\r0\r"), 2},
      {"frequency beyond a double, then empty", keys("s50\r1e400\r\r"), 2},
  };
}

// Every command that enters an element, cancelled in every way: the network,
// the screen and the slot above the network are as before; only the bells
// of the cancel were added.
TEST(ElemEntry, CancelLeavesNetworkAndScreenAsBefore) {
  test::Run base = fresh(kThree);
  std::vector<Slot> slots = network_slots();
  struct Command {
    const char* name;
    Keys keys;
    Slot above;  // slot 4 afterwards
  };
  const Slot empty = {vespad::none, 0, 0};
  // A cancelled command's draft is dropped whole: nothing of it is left,
  // above the network either.
  const Command commands[] = {
      {"append", keys("e"), empty},       {"change 1", keys("c1"), empty},
      {"change 3", keys("c3"), empty},    {"insert at 1", keys("i1"), empty},
      {"insert at 2", keys("i2"), empty}, {"insert at 3", keys("i3"), empty},
  };
  for (const Command& command : commands) {
    for (const Cancel& c : cancels()) {
      SCOPED_TRACE(std::string(command.name) + ": " + c.name);
      test::Run run = test::run_program(session(kThree) + command.keys + c.keys);
      EXPECT_EQ(vespad::network.elem_no, 3);
      EXPECT_EQ(network_slots(), slots);
      EXPECT_EQ(slot(4), command.above);
      EXPECT_EQ(run.bells, base.bells + c.bells);
      expect_same_screen(run, base);
      EXPECT_EQ(vespad::check_invariants(), "");
    }
  }
}

TEST(ElemEntry, ChangeReplacesTheElementAndAsksAfresh) {
  const std::string type_prompt = "ELEMENT #2 type?  <S>eries or <P>arallel:  ";
  test::Run asked = test::run_program(session(kThree) + keys("C2"));
  EXPECT_EQ(asked.row(24), padded(type_prompt));
  expect_cursor(asked, static_cast<int>(type_prompt.size()) + 1, 24);

  const Typed changed = {'s', "-33", "14"};
  for (const char* n : {"1", "2", "3"}) {
    SCOPED_TRACE(std::string("change ") + n);
    std::vector<Typed> want = kThree;
    want[n[0] - '1'] = changed;
    test::Run expected = fresh(want);
    std::vector<Slot> want_slots = network_slots();
    test::Run run =
        test::run_program(session(kThree) + keys(std::string("c") + n) + entry(changed));
    EXPECT_EQ(network_slots(), want_slots);
    expect_same_screen(run, expected);
    EXPECT_EQ(vespad::check_invariants(), "");
  }
}

TEST(ElemEntry, TypeKeys) {
  struct Case {
    const char* name;
    Keys keys;  // at the type prompt
    ElementType type;
    int bells;
  };
  // An extended key arrives as 0 and its scan code, and each is a key of its
  // own: Down (0, 80) rings for the 0 and then answers "P".
  const Case cases[] = {
      {"S", keys("S"), vespad::ser, 0},
      {"s", keys("s"), vespad::ser, 0},
      {"P", keys("P"), vespad::par, 0},
      {"p", keys("p"), vespad::par, 0},
      {"x then s", keys("xs"), vespad::ser, 1},
      {"digit, Esc, space, then P", keys("1\x1b P"), vespad::par, 3},
      {"E and Backspace, then p", keys("E\bp"), vespad::par, 2},
      {"Up (0, 72), then S", extended_key(72) + keys("S"), vespad::ser, 2},
      {"Down (0, 80)", extended_key(80), vespad::par, 1},
  };
  test::Run base = test::run_program(loads_and_z0() + keys("e"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run run = test::run_program(loads_and_z0() + keys("ee") + c.keys + keys("75\r3\r"));
    ASSERT_EQ(vespad::network.elem_no, 1);
    EXPECT_EQ(vespad::network.elem_type[1], c.type);
    EXPECT_EQ(run.bells, base.bells + c.bells);
  }
}

TEST(ElemEntry, RefusedTypeKeyAsksTheSamePromptAgain) {
  const std::string type_prompt = "ELEMENT #1 type?  <S>eries or <P>arallel:  ";
  test::Run run = test::run_program(loads_and_z0() + keys("eeq"));
  EXPECT_EQ(run.row(24), padded(type_prompt));
  expect_cursor(run, static_cast<int>(type_prompt.size()) + 1, 24);
}

TEST(ElemEntry, ReactancePrompt) {
  test::Run ser = test::run_program(loads_and_z0() + keys("ees"));
  EXPECT_EQ(ser.row(24), padded("ELEMENT #1 SERIES  REACTANCE <+ for XL> <- for XC>: "));
  expect_cursor(ser, 53, 24);
  test::Run par = test::run_program(session(kThree) + keys("i2P"));
  EXPECT_EQ(par.row(24), padded("ELEMENT #2 PARALLEL REACTANCE <+ for XL> <- for XC>: "));
  expect_cursor(par, 54, 24);
}

TEST(ElemEntry, ReactanceValuesAccepted) {
  struct Case {
    Keys typed;
    double value;
    const char* kind;  // row 8 of the column
  };
  // Any value but 0 is taken, the sign telling XL from XC; the number is read
  // from the front of the text and the rest ignored.
  const Case cases[] = {
      {keys("50"), 50, "--- XL ---"},
      {keys("-50"), -50, "--- XC ---"},
      {keys("+15"), 15, "--- XL ---"},
      {keys(" 7"), 7, "--- XL ---"},
      {keys("3.3k"), 3.3, "--- XL ---"},
      {keys("-2.2e2"), -220, "--- XC ---"},
      {keys(".5"), 0.5, "--- XL ---"},
      {keys("-0.001"), -0.001, "--- XC ---"},
      {keys("5h0"), 50, "--- XL ---"},
      {keys("59\b0"), 50, "--- XL ---"},
      {keys("1") + extended_key(75) + keys("2"), 12, "--- XL ---"},
      {keys("123456789"), 123456789, "--- XL ---"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(spelled(c.typed));
    test::Run base = test::run_program(loads_and_z0() + keys("e"));
    test::Run run = test::run_program(loads_and_z0() + keys("ees") + c.typed + keys("\r10\r"));
    ASSERT_EQ(vespad::network.elem_no, 1);
    EXPECT_DOUBLE_EQ(vespad::network.elem_react[1], c.value);
    EXPECT_EQ(run.row(8).substr(12, 10), c.kind);
    EXPECT_EQ(run.bells, base.bells);
    EXPECT_EQ(vespad::check_invariants(), "");
  }
}

TEST(ElemEntry, FrequencyValues) {
  struct Case {
    const char* name;
    Keys typed;     // every frequency line, with its Enter
    double stored;  // 0 when the entry is cancelled
    int bells;
  };
  const Case cases[] = {
      {"0.5", keys("0.5\r"), 0.5, 0},
      {".5", keys(".5\r"), 0.5, 0},
      {"500", keys("500\r"), 500, 0},
      {"5e2", keys("5e2\r"), 500, 0},
      {"0.49, then 10", keys("0.49\r10\r"), 10, 1},
      {"600, then 1", keys("600\r1\r"), 1, 1},
      {"-5, then 3.5", keys("-5\r3.5\r"), 3.5, 1},
      {"500.01, -0.5, 0.1, then 2", keys("500.01\r-0.5\r0.1\r2\r"), 2, 3},
      {"empty", keys("\r"), 0, 1},
      {"0", keys("0\r"), 0, 1},
      {"not a number", keys("abc\r"), 0, 1},
      {"600, then empty", keys("600\r\r"), 0, 2},
  };
  test::Run base = test::run_program(loads_and_z0() + keys("e"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run run = test::run_program(loads_and_z0() + keys("eep-40\r") + c.typed);
    EXPECT_EQ(run.row(24), padded(kMenuPrompt)) << "back at the sub-menu";
    EXPECT_EQ(run.bells, base.bells + c.bells);
    if (c.stored == 0) {
      EXPECT_EQ(vespad::network.elem_no, 0);
      EXPECT_EQ(slot(1), (Slot{vespad::none, 0, 0}));
    } else {
      ASSERT_EQ(vespad::network.elem_no, 1);
      EXPECT_EQ(slot(1), (Slot{vespad::par, -40, c.stored}));
    }
    EXPECT_EQ(vespad::check_invariants(), "");
  }
}

// The frequency prompt is written over the reactance prompt and over a
// refused frequency; the rest of its field is cleared, so no digit of an
// earlier, longer line is left after the cursor.
TEST(ElemEntry, FrequencyPromptClearsItsField) {
  const std::string ser_prompt = "ELEMENT #1 SERIES    50.000 ohms XL  @ Freq. <.5-500mhz> : ";
  const std::string par_prompt = "ELEMENT #1 PARALLEL   -50.000 ohms XC  @ Freq. <.5-500mhz> : ";
  struct Case {
    const char* name;
    std::string keys;  // after "ee"
    std::string row;   // row 24
    int cursor_col;
  };
  const Case cases[] = {
      {"asked", "s50\r", ser_prompt, 60},
      {"a refused frequency is cleared", "s50\r600\r", ser_prompt, 60},
      {"a long refused frequency, then a short one typed", "s50\r1234567890\r1", ser_prompt + "1",
       61},
      // The reactance prompt with ten typed characters reaches past the
      // frequency prompt's cursor.
      {"after a long reactance", "p-50.000000\r", par_prompt, 62},
      // The reactance keeps its sign in the prompt.
      {"a wide reactance", "s-123456.5\r",
       "ELEMENT #1 SERIES -123456.500 ohms XC  @ Freq. <.5-500mhz> : ", 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run run = test::run_program(loads_and_z0() + keys("ee" + c.keys));
    EXPECT_EQ(run.row(24), padded(c.row));
    expect_cursor(run, c.cursor_col, 24);
  }
}

// However large the reactance, its echo keeps the frequency prompt and the
// ten characters typed after it on row 24: nothing reaches row 25.
TEST(ElemEntry, ReactanceEchoKeepsThePromptOnRow24) {
  for (int exponent = -300; exponent <= 308; ++exponent) {
    for (const char* sign : {"", "-"}) {
      for (char type : {'s', 'p'}) {
        std::string react = std::string(sign) + "1e" + std::to_string(exponent);
        SCOPED_TRACE(std::string(1, type) + " " + react);
        test::Run run =
            test::run_program(keys("ee") + keys(std::string(1, type) + react + "\r9999999999"));
        std::string row = test::trimmed_row(run.screen, 24);
        EXPECT_EQ(row.substr(0, 11), "ELEMENT #1 ");
        EXPECT_NE(row.find(" @ Freq. <.5-500mhz> : 9999999999"), std::string::npos) << row;
        EXPECT_EQ(test::trimmed_row(run.screen, 25), vespad::key_bar_text(vespad::Place::entry))
            << row;
        EXPECT_EQ(run.screen.row, 24);
        // The echo is never a zero for a reactance that is not 0.
        EXPECT_EQ(row.find(" 0.000 ohms"), std::string::npos) << row;
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(ElemEntry, ReactanceEchoForms) {
  struct Case {
    const char* typed;  // after "ee"
    const char* row;    // row 24
  };
  const Case cases[] = {
      {"s1e13\r", "ELEMENT #1 SERIES 10000000000000.000 ohms XL  @ Freq. <.5-500mhz> : "},
      {"p-1e11\r", "ELEMENT #1 PARALLEL -100000000000.000 ohms XC  @ Freq. <.5-500mhz> : "},
      {"p-1e12\r", "ELEMENT #1 PARALLEL -1.000e+12 ohms XC  @ Freq. <.5-500mhz> : "},
      {"s1e20\r", "ELEMENT #1 SERIES 1.000e+20 ohms XL  @ Freq. <.5-500mhz> : "},
      {"p-1e300\r", "ELEMENT #1 PARALLEL -1.000e+300 ohms XC  @ Freq. <.5-500mhz> : "},
      {"s0.0005\r", "ELEMENT #1 SERIES     0.001 ohms XL  @ Freq. <.5-500mhz> : "},
      {"s1e-4\r", "ELEMENT #1 SERIES 1.000e-04 ohms XL  @ Freq. <.5-500mhz> : "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    test::Run run = test::run_program(keys("ee") + keys(c.typed));
    EXPECT_EQ(run.row(24), padded(c.row));
  }
}

// A reactance beyond the range of a double is refused with the bell and
// asked again; it is never stored or shown.
TEST(ElemEntry, ReactanceBeyondADoubleIsAskedAgain) {
  test::Run base = test::run_program(loads_and_z0() + keys("e"));
  test::Run asked = test::run_program(loads_and_z0() + keys("ees1e400\r"));
  EXPECT_EQ(asked.row(24), padded("ELEMENT #1 SERIES  REACTANCE <+ for XL> <- for XC>: "));
  expect_cursor(asked, 53, 24);
  EXPECT_EQ(asked.bells, base.bells + 1);
  test::Run run = test::run_program(loads_and_z0() + keys("ees1e400\r-1e999\r50\r1\r"));
  ASSERT_EQ(vespad::network.elem_no, 1);
  EXPECT_EQ(slot(1), (Slot{vespad::ser, 50, 1}));
  EXPECT_EQ(run.bells, base.bells + 2);
  expect_same_screen(run, fresh({{'s', "50", "1"}}));
}

// A value typed with more than its number is read as the number; row 25
// says what was read and what was ignored.
TEST(ElemEntry, ReadingNoteOnRow25) {
  struct Case {
    const char* name;
    std::string keys;  // after "ee"
    const char* note;
  };
  const Case cases[] = {
      {"reactance with a decimal comma", "s1,5\r", "read 1; ignored \",5\""},
      {"reactance with a unit", "p-3.3k\r", "read -3.3; ignored \"k\""},
      {"frequency with a decimal comma", "s50\r7,1\r", "read 7; ignored \",1\""},
      {"plain numbers leave the key bar", "s50\r7.1\r", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run run = test::run_program(loads_and_z0() + keys("ee" + c.keys));
    EXPECT_EQ(test::trimmed_row(run.screen, 25),
              c.note ? c.note : vespad::key_bar_text(vespad::Place::elements));
  }
}

TEST(ElemEntry, ExtremeReactancesNeverDisturbTheFrame) {
  // Any reactance but 0 is accepted. Numbers of hundreds of digits in the
  // last column, the frequency prompt and the results must neither wrap into
  // the rows below nor scroll the screen.
  const std::vector<Typed> five(kSixElements.begin(), kSixElements.begin() + 5);
  test::Run base = fresh(five);
  for (const char* react : {"1e300", "-1e300", "1e30", "-1e30", "1e-300", "-1e-300"}) {
    for (char type : {'s', 'p'}) {
      SCOPED_TRACE(std::string(1, type) + " " + react);
      test::Run run = test::run_program(session(five) + keys("e") + entry({type, react, "0.5"}));
      ASSERT_EQ(vespad::network.elem_no, 6);
      EXPECT_NE(vespad::network.elem_react[6], 0.0);
      EXPECT_EQ(vespad::check_invariants(), "");
      for (int r : {1, 3, 6, 10, 12, 14, 15, 16, 17, 18, 19, 23})
        EXPECT_EQ(run.row(r), base.row(r)) << "row " << r;
      for (int r : {7, 8, 9, 11, 13})
        EXPECT_EQ(run.row(r).substr(0, 67), base.row(r).substr(0, 67)) << "row " << r;
      for (int r : {20, 21, 22})
        EXPECT_EQ(run.row(r).substr(0, 34), base.row(r).substr(0, 34)) << "row " << r;
      EXPECT_EQ(run.row(24), padded(kMenuPrompt));
    }
  }
}

// -------------------------------------------------------------------------
// Position prompts of change, delete and insert.

struct PositionCommand {
  char key;
  const char* prompt;  // with two elements
};

const PositionCommand kPositionCommands[] = {
    {'c', "Element to CHANGE number <1 ... 2> : "},
    {'d', "DELETE ELEMENT number <1 ... 2> : "},
    {'i', "INSERT ELEMENT at number <1 ... 2> : "},
};

const std::vector<Typed> kTwo = {{'p', "100", "1"}, {'s', "-40", "1"}};

TEST(ElemPosition, PromptTexts) {
  for (const PositionCommand& c : kPositionCommands) {
    SCOPED_TRACE(c.prompt);
    test::Run run = test::run_program(session(kTwo) + keys(std::string(1, c.key)));
    EXPECT_EQ(run.row(24), padded(c.prompt));
    expect_cursor(run, static_cast<int>(std::string(c.prompt).size()) + 1, 24);
  }
  test::Run five = test::run_program(
      session(
          {{'s', "1", "1"}, {'s', "2", "1"}, {'s', "3", "1"}, {'s', "4", "1"}, {'s', "5", "1"}}) +
      keys("D"));
  EXPECT_EQ(five.row(24), padded("DELETE ELEMENT number <1 ... 5> : "));
}

TEST(ElemPosition, KeyBelowOneEndsTheCommandWithTheBell) {
  // 0, Enter, Esc, space, "/" and an extended key's 0 all lie below "1". The
  // command ends; the results are calculated again from the same network,
  // so the screen is exactly as before.
  test::Run base = fresh(kTwo);
  std::vector<Slot> slots = network_slots();
  const Keys below[] = {keys("0"), keys("\r"), keys("\x1b"),
                        keys(" "), keys("/"),  extended_key(72)};
  for (const PositionCommand& c : kPositionCommands) {
    for (const Keys& k : below) {
      SCOPED_TRACE(std::string(1, c.key) + " " + spelled(k));
      test::Run run = test::run_program(session(kTwo) + keys(std::string(1, c.key)) + k);
      EXPECT_EQ(run.bells, base.bells + 1);
      EXPECT_EQ(network_slots(), slots);
      expect_same_screen(run, base);
      EXPECT_EQ(vespad::check_invariants(), "");
    }
  }
}

TEST(ElemPosition, KeyAboveTheCountAsksAgain) {
  const Keys above[] = {keys("3"), keys("7"), keys("9"), keys("a"), keys(":")};
  for (const PositionCommand& c : kPositionCommands) {
    for (const Keys& k : above) {
      SCOPED_TRACE(std::string(1, c.key) + " " + spelled(k));
      test::Run base = fresh(kTwo);
      test::Run run = test::run_program(session(kTwo) + keys(std::string(1, c.key)) + k);
      EXPECT_EQ(run.bells, base.bells + 1);
      EXPECT_EQ(run.row(24), padded(c.prompt));
      expect_cursor(run, static_cast<int>(std::string(c.prompt).size()) + 1, 24);
      EXPECT_EQ(vespad::network.elem_no, 2);
    }
  }
  // The prompt asked again still takes a valid position.
  test::Run run = test::run_program(session(kTwo) + keys("d371"));
  ASSERT_EQ(vespad::network.elem_no, 1);
  EXPECT_EQ(slot(1), (Slot{vespad::ser, -40, 1}));
  expect_same_screen(run, fresh({kTwo[1]}));
}

// -------------------------------------------------------------------------
// Delete and insert.

TEST(ElemDelete, AnyPositionLeavesTheRestInOrder) {
  const std::vector<Typed>& six = kSixElements;
  struct Case {
    const char* name;
    std::vector<Typed> network;
    int n;
  };
  const Case cases[] = {
      {"first of three", kThree, 1}, {"middle of three", kThree, 2}, {"last of three", kThree, 3},
      {"only", {kThree[0]}, 1},      {"third of six", six, 3},       {"sixth of six", six, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Typed> want = c.network;
    want.erase(want.begin() + (c.n - 1));
    test::Run expected = fresh(want);
    std::vector<Slot> want_slots = network_slots();
    test::Run run = test::run_program(session(c.network) + keys("d" + std::to_string(c.n)));
    ASSERT_EQ(vespad::network.elem_no, static_cast<int>(want.size()));
    EXPECT_EQ(network_slots(), want_slots);
    // The old last slot is emptied, whatever moved.
    EXPECT_EQ(slot(static_cast<int>(c.network.size())), (Slot{vespad::none, 0, 0}));
    expect_same_screen(run, expected);
    EXPECT_EQ(vespad::check_invariants(), "");
  }
}

TEST(ElemInsert, AnyPositionShiftsTheRestUp) {
  const Typed added = {'S', "-12.5", "28"};
  struct Case {
    std::vector<Typed> network;
    int n;
  };
  const std::vector<Typed> five(kSixElements.begin(), kSixElements.begin() + 5);
  const Case cases[] = {{kThree, 1}, {kThree, 2}, {kThree, 3}, {{kThree[2]}, 1}, {five, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("insert at " + std::to_string(c.n) + " of " + std::to_string(c.network.size()));
    std::vector<Typed> want = c.network;
    want.insert(want.begin() + (c.n - 1), added);
    test::Run expected = fresh(want);
    std::vector<Slot> want_slots = network_slots();
    test::Run run =
        test::run_program(session(c.network) + keys("i" + std::to_string(c.n)) + entry(added));
    EXPECT_EQ(network_slots(), want_slots);
    expect_same_screen(run, expected);
    EXPECT_EQ(vespad::check_invariants(), "");
  }
}

TEST(ElemInsert, CopyLeftByACancelIsNeverCounted) {
  // After a cancelled insert, append, delete and insert all behave as if the
  // slot above the network were empty.
  const Keys cancel = keys("i1\r");
  struct Case {
    const char* name;
    Keys then;
    std::vector<Typed> want;
  };
  const Typed added = {'p', "-75", "9"};
  const Case cases[] = {
      {"append", keys("e") + entry(added), {kThree[0], kThree[1], kThree[2], added}},
      {"delete the last", keys("d3"), {kThree[0], kThree[1]}},
      {"delete the first", keys("d1"), {kThree[1], kThree[2]}},
      {"insert at 3", keys("i3") + entry(added), {kThree[0], kThree[1], added, kThree[2]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run expected = fresh(c.want);
    std::vector<Slot> want_slots = network_slots();
    test::Run run = test::run_program(session(kThree) + cancel + c.then);
    EXPECT_EQ(network_slots(), want_slots);
    expect_same_screen(run, expected);
  }
}

// -------------------------------------------------------------------------
// Results after each command.

TEST(ElemResults, StartOverLeftoversNeverReachAResult) {
  // A longer network, a start-over, then a shorter one whose last element is
  // followed in the table by an old series element.
  const std::vector<Typed> longer = {
      {'s', "10", "1"}, {'p', "-100", "1"}, {'s', "25", "1"}, {'s', "40", "1"}};
  const std::vector<Typed> shorter = {{'p', "100", "1"}, {'s', "-40", "1"}};
  Keys k = session(longer) + keys("\rs") + keys("e");
  for (const Typed& e : shorter) k = k + keys("e") + entry(e);
  test::Run run = test::run_program(k);
  ASSERT_EQ(vespad::network.elem_no, 2);
  // Nothing of the old elements is left above the network.
  EXPECT_EQ(slot(3), (Slot{vespad::none, 0, 0}));
  EXPECT_EQ(slot(4), (Slot{vespad::none, 0, 0}));
  EXPECT_EQ(vespad::check_invariants(), "");

  test::Run expected = fresh(shorter);
  EXPECT_EQ(results(run), results(expected));
  // Parallel +100 then series -40 on 50 ohms against Z0 50: 40 - j20 ohms,
  // a phase shift of 53.13 degrees and a VSWR of 1.64.
  EXPECT_EQ(run.row(20).substr(33, 45), "|     1.64 |    53.13 |    40.00 |   -20.00 |");
  // The element rows show the short network only.
  for (int r = 5; r <= 14; ++r) EXPECT_EQ(run.row(r), expected.row(r)) << "row " << r;
  // The start-over blanked the load cells; they stay blank.
  EXPECT_EQ(run.row(20).substr(0, 34), "|          |          |          |");
}

TEST(ElemResults, EveryCommandAgreesWithTheNetworkTypedAfresh) {
  struct Step {
    const char* name;
    Keys keys;
    std::vector<Typed> network;  // after the step
  };
  const Typed a = {'s', "25", "1"}, b = {'p', "-100", "2"}, c = {'p', "100", "3"},
              d = {'s', "-40", "4"}, e = {'s', "10", "5"};
  const Step steps[] = {
      {"append a", keys("e") + entry(a), {a}},
      {"append b", keys("e") + entry(b), {a, b}},
      {"insert c at 1", keys("i1") + entry(c), {c, a, b}},
      {"change 3 to d", keys("c3") + entry(d), {c, a, d}},
      {"delete 2", keys("d2"), {c, d}},
      {"cancelled insert at 2", keys("i2s50\r\r"), {c, d}},
      {"insert e at 2", keys("i2") + entry(e), {c, e, d}},
      {"cancelled change of 1", keys("c1p0\r"), {c, e, d}},
      {"delete 3", keys("d3"), {c, e}},
      {"position 0 for delete", keys("d0"), {c, e}},
      {"delete 1", keys("d1"), {e}},
      {"append b", keys("e") + entry(b), {e, b}},
      {"delete 1", keys("d1"), {b}},
      {"delete the only one", keys("d1"), {}},
  };
  Keys k = loads_and_z0() + keys("e");
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    k = k + s.keys;
    test::Run expected = fresh(s.network);
    std::vector<Slot> want_slots = network_slots();
    test::Run run = test::run_program(k);
    EXPECT_EQ(vespad::check_invariants(), "");
    EXPECT_EQ(network_slots(), want_slots);
    EXPECT_EQ(results(run), results(expected));
    expect_same_screen(run, expected);
  }
}

// -------------------------------------------------------------------------
// Random sessions: commands of every kind with valid and invalid entries,
// followed by a model of what they must do to the network.

struct Value {
  Keys typed;         // the keys typed for it
  std::string clean;  // the same value as plain text, for the fresh run
  double value;
};

struct Elem {
  ElementType type;
  Value react, freq;
};

class SessionMaker {
 public:
  explicit SessionMaker(unsigned seed) : rng_(seed) {}

  // One session: the keys after the element sub-menu was opened, the network
  // they must leave and the bells they must ring.
  struct Session {
    Keys keys;
    std::vector<Elem> network;
    int bells = 0;
  };

  Session make(int commands) {
    Session s;
    for (int c = 0; c < commands; ++c) command(s);
    return s;
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return pick(100) < percent; }
  template <class T>
  const T& one_of(const std::vector<T>& items) {
    return items[pick(static_cast<int>(items.size()))];
  }

  // The element entry; returns the element when it is stored.
  std::optional<Elem> entry(Session& s) {
    // Type prompt: keys it refuses, with the bells they ring.
    static const std::vector<std::pair<Keys, int>> refused = {
        {keys("x"), 1}, {keys("1"), 1}, {keys("\x1b"), 1},     {keys(" "), 1},
        {keys("E"), 1}, {keys("0"), 1}, {extended_key(72), 2}, {keys("\b"), 1}};
    for (int n = chance(25) ? 1 + pick(2) : 0; n > 0; --n) {
      const auto& r = one_of(refused);
      s.keys = s.keys + r.first;
      s.bells += r.second;
    }
    if (chance(8)) {
      s.keys = s.keys + keys("\r");  // cancelled in silence
      return std::nullopt;
    }
    Elem e;
    static const std::vector<std::pair<Keys, ElementType>> types = {
        {keys("s"), vespad::ser},
        {keys("S"), vespad::ser},
        {keys("p"), vespad::par},
        {keys("P"), vespad::par},
        {extended_key(80), vespad::par}};
    const auto& t = one_of(types);
    s.keys = s.keys + t.first;
    if (t.first.size() == 2) ++s.bells;  // the extended key's 0
    e.type = t.second;

    // Reactance prompt: asked once.
    static const std::vector<Value> reacts = {{keys("50"), "50", 50},
                                              {keys("-50"), "-50", -50},
                                              {keys("12.5"), "12.5", 12.5},
                                              {keys("-0.75"), "-0.75", -0.75},
                                              {keys("1e3"), "1e3", 1000},
                                              {keys("3.3k"), "3.3", 3.3},
                                              {keys(" 7"), "7", 7},
                                              {keys("-220"), "-220", -220},
                                              {keys("+15"), "15", 15},
                                              {keys("-1"), "-1", -1},
                                              {keys("99999"), "99999", 99999},
                                              {keys("1500.25"), "1500.25", 1500.25},
                                              {keys("5h0"), "50", 50},
                                              {keys("-59\b0"), "-50", -50},
                                              {keys("-6283.185"), "-6283.185", -6283.185}};
    static const std::vector<Keys> bad_reacts = {keys("\r"),    keys("0\r"),  keys("abc\r"),
                                                 keys("0.0\r"), keys("-0\r"), keys(".\r"),
                                                 keys("+\r"),   keys("1.5s"), keys("S")};
    if (chance(12)) {
      s.keys = s.keys + one_of(bad_reacts);
      ++s.bells;
      return std::nullopt;
    }
    e.react = one_of(reacts);
    s.keys = s.keys + e.react.typed + keys("\r");

    // Frequency prompt: out-of-range values ask again.
    static const std::vector<Keys> outside = {keys("0.49\r"),   keys("600\r"), keys("-5\r"),
                                              keys("500.01\r"), keys("0.1\r"), keys("1e3\r"),
                                              keys("-0.5\r")};
    for (int n = chance(20) ? 1 + pick(2) : 0; n > 0; --n) {
      s.keys = s.keys + one_of(outside);
      ++s.bells;
    }
    static const std::vector<Keys> cancels = {keys("\r"), keys("0\r"), keys("0.0\r"), keys("abc\r"),
                                              keys("-0\r")};
    if (chance(10)) {
      s.keys = s.keys + one_of(cancels);
      ++s.bells;
      return std::nullopt;
    }
    static const std::vector<Value> freqs = {
        {keys("0.5"), "0.5", 0.5},    {keys("500"), "500", 500},    {keys("1"), "1", 1},
        {keys("14.2"), "14.2", 14.2}, {keys("29.7"), "29.7", 29.7}, {keys(".5"), ".5", 0.5},
        {keys("1e2"), "1e2", 100},    {keys("7"), "7", 7},          {keys("1h8"), "18", 18}};
    e.freq = one_of(freqs);
    s.keys = s.keys + e.freq.typed + keys("\r");
    return e;
  }

  // A position prompt; returns 0 when the command was ended by a key below 1.
  int position(Session& s) {
    int count = static_cast<int>(s.network.size());
    for (int n = chance(20) ? 1 + pick(2) : 0; n > 0; --n) {
      std::string above = "az:~";
      for (int d = count + 1; d <= 9; ++d) above += static_cast<char>('0' + d);
      s.keys = s.keys + keys(std::string(1, above[pick(static_cast<int>(above.size()))]));
      ++s.bells;
    }
    if (chance(12)) {
      // Ext(72): the 0 ends the command, then its scan code ("H") meets the
      // sub-menu, which ignores it.
      static const std::vector<Keys> below = {keys("0"), keys("\r"), keys("\x1b"),
                                              keys(" "), keys("/"),  extended_key(72)};
      s.keys = s.keys + one_of(below);
      ++s.bells;
      return 0;
    }
    int n = 1 + pick(count);
    s.keys = s.keys + keys(std::to_string(n));
    return n;
  }

  // A command letter, sometimes as an extended key whose scan code is that
  // letter (F9 "C", F10 "D", PgUp "I"): the sub-menu ignores the 0.
  Keys letter(char lower, int scan) {
    if (scan != 0 && chance(10)) return extended_key(scan);
    return keys(std::string(1, chance(50) ? lower : static_cast<char>(lower - 'a' + 'A')));
  }

  void command(Session& s) {
    int count = static_cast<int>(s.network.size());
    int kind = pick(100);
    if (kind < 35) {  // append
      s.keys = s.keys + letter('e', 0);
      if (count == 6) {
        ++s.bells;
        return;
      }
      if (auto e = entry(s)) s.network.push_back(*e);
    } else if (kind < 50) {  // change
      s.keys = s.keys + letter('c', 67);
      if (count == 0) {
        ++s.bells;
        return;
      }
      if (int n = position(s))
        if (auto e = entry(s)) s.network[n - 1] = *e;
    } else if (kind < 70) {  // delete
      s.keys = s.keys + letter('d', 68);
      if (count == 0) {
        ++s.bells;
        return;
      }
      if (int n = position(s)) s.network.erase(s.network.begin() + (n - 1));
    } else if (kind < 90) {  // insert
      s.keys = s.keys + letter('i', 73);
      if (count == 0 || count == 6) {
        ++s.bells;
        return;
      }
      if (int n = position(s))
        if (auto e = entry(s)) s.network.insert(s.network.begin() + (n - 1), *e);
    } else {  // keys the sub-menu ignores
      static const std::vector<Keys> ignored = {keys("x"),  keys("5"), keys(" "), keys("\x1b"),
                                                keys("\b"), keys("h"), keys("q"), extended_key(72)};
      s.keys = s.keys + one_of(ignored);
    }
  }

  std::mt19937 rng_;
};

TEST(ElemRandom, SessionsAgreeWithTheNetworkTypedAfresh) {
  SessionMaker maker(20240611);
  const Keys opened = loads_and_z0() + keys("e");
  const int opened_bells = test::run_program(opened).bells;
  for (int round = 0; round < 300; ++round) {
    SessionMaker::Session s = maker.make(1 + round % 24);
    SCOPED_TRACE("session " + std::to_string(round) + ": " + spelled(s.keys));

    std::vector<Typed> typed;
    for (const Elem& e : s.network)
      typed.push_back({e.type == vespad::ser ? 's' : 'p', e.react.clean, e.freq.clean});
    test::Run expected = fresh(typed);

    test::Run run = test::run_program(opened + s.keys);
    ASSERT_EQ(vespad::check_invariants(), "");
    ASSERT_EQ(vespad::network.elem_no, static_cast<int>(s.network.size()));
    for (int k = 1; k <= vespad::network.elem_no; ++k) {
      const Elem& e = s.network[k - 1];
      EXPECT_EQ(vespad::network.elem_type[k], e.type) << "element " << k;
      EXPECT_DOUBLE_EQ(vespad::network.elem_react[k], e.react.value) << "element " << k;
      EXPECT_DOUBLE_EQ(vespad::network.elem_freq[k], e.freq.value) << "element " << k;
    }
    EXPECT_EQ(run.bells, opened_bells + s.bells);
    EXPECT_EQ(results(run), results(expected));
    // Row 25 is the status line's: a notice of the session may still show.
    expect_same_screen(run, expected, con::kRows - 1);
    if (::testing::Test::HasFailure()) break;  // one failing session is enough to read
  }
}

}  // namespace
