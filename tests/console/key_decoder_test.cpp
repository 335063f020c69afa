/*
 * Feeds byte streams to a KeyDecoder, tells it where the terminal fell silent, and compares the
 * int codes it appends with the codes expected. A table row holds either one complete sequence or
 * a list of pauses and bytes, and the helpers at the top play rows through a fresh decoder, so
 * nothing held after one row can reach the next. Most expectations look at the codes; others ask
 * pending(), held() or take_typed() what the decoder still keeps. Timing is simulated by calling
 * timeout(), so no test sleeps and the outcome does not depend on the machine's speed.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console/key_codes.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace {

using namespace std::string_literals;
using con::KeyDecoder;
using Codes = std::vector<int>;
namespace key = con::key;

constexpr int kBegin = key::kPasteBegin;
constexpr int kEnd = key::kPasteEnd;
constexpr int kUnshowable = key::kUnshowable;
// Counts calls of timeout(), not milliseconds. The rows below place a tail at exactly kLate
// timeouts, still inside the window, and at kLate + 1, outside it.
constexpr int kLate = KeyDecoder::kLateTailTimeouts;

// Appends to `out` without clearing it, so calls can be chained and the codes add up. The cast
// gives bytes above 127 as 128..255 even where char is signed.
void feed_all(KeyDecoder& d, const std::string& bytes, Codes& out) {
  for (char c : bytes) d.feed(static_cast<std::uint8_t>(c), out);
}

// The terminal falls silent for `timeouts` Esc delays, then sends `bytes`.
struct Event {
  // The pause comes before the bytes. {0, "\033"}, {1, "x"} is therefore Esc, one delay, then x,
  // and a pause at the very end needs a last event with empty bytes, as in {1, ""}.
  int timeouts;
  // A plain literal converted to std::string stops at its first NUL, so rows that send a zero byte
  // need the s suffix.
  std::string bytes;
};

// A byte stream as the reader sees it, and the codes it must give.
struct Case {
  const char* name;
  std::vector<Event> events;
  // The codes of all the events together, in order. A key without a character of its own takes two
  // entries, 0 and a scan code: Up is {0, 72}.
  Codes codes;
};

// Leaves the decoder as the last event left it: nothing is flushed at the end, so a row that ends
// in a held Esc expects no code for it.
Codes run(KeyDecoder& d, const std::vector<Event>& events) {
  Codes out;
  for (const Event& e : events) {
    for (int t = 0; t < e.timeouts; ++t) d.timeout(out);
    feed_all(d, e.bytes, out);
  }
  return out;
}

// One UTF-8 setting holds for the whole table, which is why rows for the two kinds of terminal go
// in separate calls.
void check_cases(const std::vector<Case>& cases, bool utf8 = false) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d;
    d.set_utf8(utf8);
    EXPECT_EQ(run(d, c.events), c.codes);
  }
}

// For streams without pauses. No timeout is ever sent, so a lone Esc at the end of `bytes` would
// give no code.
Codes decode(const std::string& bytes, bool utf8 = false) {
  KeyDecoder d;
  d.set_utf8(utf8);
  Codes out;
  feed_all(d, bytes, out);
  return out;
}

// Every form terminals send for each key; each row is one complete sequence.
struct Known {
  const char* name;
  // Must be a whole sequence with nothing after it, since one test treats the last byte as the one
  // that completes the row and requires silence up to there.
  std::string bytes;
  Codes codes;
};

// The table is built once and returned by reference, so repeated calls give the same vector.
// Several spellings of one key share its codes: Home has four rows, all {0, 71}.
const std::vector<Known>& known_sequences() {
  static const std::vector<Known> rows = {
      {"Up normal", "\033[A", {0, 72}},    {"Up application", "\033OA", {0, 72}},
      {"Down normal", "\033[B", {0, 80}},  {"Down application", "\033OB", {0, 80}},
      {"Right normal", "\033[C", {0, 77}}, {"Right application", "\033OC", {0, 77}},
      {"Left normal", "\033[D", {0, 75}},  {"Left application", "\033OD", {0, 75}},
      {"Home CSI H", "\033[H", {0, 71}},   {"Home SS3 H", "\033OH", {0, 71}},
      {"Home 1~", "\033[1~", {0, 71}},     {"Home 7~", "\033[7~", {0, 71}},
      {"End CSI F", "\033[F", {0, 79}},    {"End SS3 F", "\033OF", {0, 79}},
      {"End 4~", "\033[4~", {0, 79}},      {"End 8~", "\033[8~", {0, 79}},
      {"Ins", "\033[2~", {0, 82}},         {"Del", "\033[3~", {0, 83}},
      {"PgUp", "\033[5~", {0, 73}},        {"PgDn", "\033[6~", {0, 81}},
      {"F1 SS3", "\033OP", {0, 59}},       {"F2 SS3", "\033OQ", {0, 60}},
      {"F3 SS3", "\033OR", {0, 61}},       {"F4 SS3", "\033OS", {0, 62}},
      {"F1 11~", "\033[11~", {0, 59}},     {"F2 12~", "\033[12~", {0, 60}},
      {"F3 13~", "\033[13~", {0, 61}},     {"F4 14~", "\033[14~", {0, 62}},
      {"F1 Linux", "\033[[A", {0, 59}},    {"F2 Linux", "\033[[B", {0, 60}},
      {"F3 Linux", "\033[[C", {0, 61}},    {"F4 Linux", "\033[[D", {0, 62}},
      {"F5 Linux", "\033[[E", {0, 63}},    {"F5", "\033[15~", {0, 63}},
      {"F6", "\033[17~", {0, 64}},         {"F7", "\033[18~", {0, 65}},
      {"F8", "\033[19~", {0, 66}},         {"F9", "\033[20~", {0, 67}},
      {"F10", "\033[21~", {0, 68}},        {"F11", "\033[23~", {0, 133}},
      {"F12", "\033[24~", {0, 134}},       {"keypad Enter", "\033OM", {13}},
      {"keypad 0", "\033Op", {'0'}},       {"keypad 5", "\033Ou", {'5'}},
      {"keypad 9", "\033Oy", {'9'}},       {"keypad point", "\033On", {'.'}},
      {"keypad minus", "\033Om", {'-'}},   {"keypad plus", "\033Ok", {'+'}},
      {"keypad times", "\033Oj", {'*'}},   {"keypad divide", "\033Oo", {'/'}},
  };
  return rows;
}

// Sequences nobody maps to a key: each must vanish without a trace.
const std::vector<Known>& unknown_sequences() {
  static const std::vector<Known> rows = {
      {"Shift+F2", "\033[1;2Q", {}},
      {"Shift+F4", "\033[1;2S", {}},
      {"Ctrl+Right", "\033[1;5C", {}},
      {"Alt+Up modifier form", "\033[1;3A", {}},
      {"Shift+Del", "\033[3;2~", {}},
      {"Ctrl+PgUp", "\033[5;5~", {}},
      {"F13", "\033[25~", {}},
      {"unused 16~", "\033[16~", {}},
      {"unused 22~", "\033[22~", {}},
      {"tilde without number", "\033[~", {}},
      {"Home with explicit no-modifier", "\033[1;1H", {}},
      {"Shift+Tab", "\033[Z", {}},
      {"keypad 5 begin", "\033[E", {}},
      {"focus in", "\033[I", {}},
      {"focus out", "\033[O", {}},
      {"device attributes reply", "\033[?1;2c", {}},
      {"cursor position reply", "\033[24;80R", {}},
      {"intermediate byte", "\033[ q", {}},
      {"intermediate after params", "\033[0$~", {}},
      {"SS3 with modifier", "\033O2P", {}},
      {"SS3 with params", "\033O1;2Q", {}},
      {"SS3 unknown final", "\033Oa", {}},
      {"SS3 begin", "\033OE", {}},
      {"Linux unknown", "\033[[Q", {}},
      {"SGR mouse press", "\033[<0;10;5M", {}},
      {"SGR mouse release", "\033[<0;10;5m", {}},
      {"urxvt mouse", "\033[32;10;5M", {}},
      {"X10 mouse", "\033[M !!", {}},
      {"X10 mouse with letter bytes", "\033[MQqS", {}},
      {"X10 mouse with high and escape bytes", "\033[M\377\033\033", {}},
      {"kitty key", "\033[113;5u", {}},
      {"kitty Esc", "\033[27u", {}},
      {"kitty with event type", "\033[97;1:3u", {}},
      {"OSC ended by BEL", "\033]0;Q title\007", {}},
      {"OSC ended by ST", "\033]11;rgb:0000/0000/0000\033\\", {}},
      {"OSC with UTF-8 holding 0x9C", "\033]2;\342\234\223 Q\007", {}},
      {"OSC with ESC ESC before ST", "\033]2;a\033\033\\", {}},
      {"DCS", "\033P1$r0m\033\\", {}},
      {"APC", "\033_Gi=1;OK\033\\", {}},
      {"PM", "\033^private Q\033\\", {}},
      {"SOS", "\033Xstring Q\033\\", {}},
  };
  return rows;
}

TEST(KeyDecoder, KnownSequencesDecodeToPcCodes) {
  for (const Known& k : known_sequences()) {
    SCOPED_TRACE(k.name);
    KeyDecoder d;
    Codes out;
    feed_all(d, k.bytes, out);
    EXPECT_EQ(out, k.codes);
    // The last byte alone must complete the sequence. If the decoder still held something here,
    // the key would be right but the decoder would go on waiting.
    EXPECT_FALSE(d.pending());
  }
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedAndTheNextKeyStillCounts) {
  for (const Known& k : unknown_sequences()) {
    SCOPED_TRACE(k.name);
    KeyDecoder d;
    Codes out;
    feed_all(d, k.bytes, out);
    EXPECT_EQ(out, Codes{});
    EXPECT_FALSE(d.pending());
    // The x exposes a decoder that stopped too late, which would swallow it, while the empty
    // result just before exposes one that stopped too early and let the sequence's last bytes out
    // as letters.
    feed_all(d, "x", out);
    EXPECT_EQ(out, Codes{'x'});
  }
}

// A read may end anywhere inside a sequence: until its last byte nothing
// comes out and the decoder says it holds something.
TEST(KeyDecoder, SequencesSplitAcrossReadsGiveNothingBeforeTheirLastByte) {
  // A copy, because the unknown rows are appended to it and the shared table must stay as it is.
  std::vector<Known> rows = known_sequences();
  // begin() and end() come from two separate calls. That is valid only because the function
  // returns the same static vector each time; returning by value would pair iterators of different
  // vectors.
  rows.insert(rows.end(), unknown_sequences().begin(), unknown_sequences().end());
  for (const Known& k : rows) {
    SCOPED_TRACE(k.name);
    KeyDecoder d;
    Codes out;
    // Stops before the last byte. Writing i + 1 < size() rather than i < size() - 1 avoids the
    // unsigned wrap on an empty string.
    for (std::size_t i = 0; i + 1 < k.bytes.size(); ++i) {
      d.feed(static_cast<std::uint8_t>(k.bytes[i]), out);
      EXPECT_EQ(out, Codes{}) << "after byte " << i;
      EXPECT_TRUE(d.pending()) << "after byte " << i;
    }
    d.feed(static_cast<std::uint8_t>(k.bytes.back()), out);
    EXPECT_EQ(out, k.codes);
  }
}

// All sequences back to back in one read, with ordinary keys between them:
// nothing of one sequence leaks into the next.
TEST(KeyDecoder, SequencesBackToBackInOneRead) {
  std::string stream;
  Codes expected;
  // Loops over pointers, so the braces do not copy the two tables.
  for (const auto* table : {&known_sequences(), &unknown_sequences()}) {
    for (const Known& k : *table) {
      stream += k.bytes;
      // The letter after each sequence marks where it ended. An unknown row adds no codes, so
      // there only its own 'a' is expected; a lost or extra code shifts everything behind it and
      // fails the comparison.
      stream += 'a';
      expected.insert(expected.end(), k.codes.begin(), k.codes.end());
      expected.push_back('a');
    }
  }
  EXPECT_EQ(decode(stream), expected);
}

// After Esc, a byte that opens no sequence is the plain key with Alt dropped, so Esc x is just x.
// A second Esc releases the first as 27 and is itself held. Once [, O, P or ] has followed the
// Esc, the delay gives no code at all: neither the 27 nor the introducer comes out late. Repeated
// timeouts must not repeat the 27.
TEST(KeyDecoder, EscAltKeyAndTimeouts) {
  check_cases({
      {"lone Esc waits", {{0, "\033"}}, {}},
      {"lone Esc after the delay", {{0, "\033"}, {1, ""}}, {27}},
      {"Esc Esc: the first is Esc, the second waits", {{0, "\033\033"}}, {27}},
      {"Esc Esc after the delay", {{0, "\033\033"}, {1, ""}}, {27, 27}},
      {"Esc then a sequence", {{0, "\033\033[A"}}, {27, 0, 72}},
      {"Alt+x is x", {{0, "\033x"}}, {'x'}},
      {"Alt+Q is Q", {{0, "\033Q"}}, {'Q'}},
      {"Alt+Enter", {{0, "\033\r"}}, {13}},
      {"Alt+LF", {{0, "\033\n"}}, {13}},
      {"Alt+Backspace", {{0, "\033\177"}}, {8}},
      {"Alt+Ctrl+Space", {{0, "\033\000"s}}, {0, 3}},
      {"Alt+high byte", {{0, "\033\303\251"}}, {0xC3, 0xA9}},
      {"Esc [ then the delay", {{0, "\033["}, {1, ""}}, {}},
      {"Esc O then the delay", {{0, "\033O"}, {1, ""}}, {}},
      {"Alt+P (DCS introducer) then a key", {{0, "\033P"}, {1, "q"}}, {'q'}},
      {"Alt+] (OSC introducer) then a key", {{0, "\033]"}, {1, "q"}}, {'q'}},
      {"X10 mouse cut by the delay, then a key", {{0, "\033[M !"}, {1, "x"}}, {'x'}},
      {"string cut inside ST, then a key", {{0, "\033]0;t\033"}, {1, "x"}}, {'x'}},
      {"timeout with nothing held", {{0, "ab"}, {1, ""}}, {'a', 'b'}},
      {"two timeouts after Esc give one Esc", {{0, "\033"}, {2, ""}}, {27}},
  });
}

// Alt+1 to Alt+7 stand in for F1 to F7 (as in mc); other digits are Alt+key.
TEST(KeyDecoder, AltDigitsOneToSevenAreF1ToF7) {
  for (char digit = '0'; digit <= '9'; ++digit) {
    SCOPED_TRACE(std::string("Alt+") + digit);
    // Alt+3 must give 0, kScanF1 + 2 and then q; Alt+0, Alt+8 and Alt+9 give the digit itself. The
    // trailing q shows that the digit was consumed once and left nothing waiting.
    const Codes expected = digit >= '1' && digit <= '7'
                               ? Codes{0, key::kScanF1 + (digit - '1'), 'q'}
                               : Codes{digit, 'q'};
    // The std::string is needed: adding a char to a bare literal would move the pointer instead of
    // joining the text.
    EXPECT_EQ(decode(std::string("\033") + digit + "q"), expected);
  }
  // Only Esc pressed together with the digit: Esc, a pause, then 1 is Esc, 1.
  check_cases({{"Esc, pause, 1", {{0, "\033"}, {1, "1"}}, {27, '1'}}});
}

// A slow link splits a key's sequence with a pause longer than the Esc
// delay. The Esc still comes at once, but for about half a second what
// continues the sequence is its tail, never letters.
TEST(KeyDecoder, LateTailOfASplitSequence) {
  // The first timeout sends the 27, and the window is counted from that same silence. An O
  // arriving inside it is held without starting a new count: one timeout, O, then kLate more make
  // kLate + 1, so the O is dropped and Q is a letter. An ordinary letter closes the window at
  // once, which is why the O in xO is a letter too. Sequences cut after [ or O have sent no 27, so
  // their tails give only the key.
  check_cases({
      {"Esc, pause, OQ is Esc and F2", {{0, "\033"}, {1, "OQ"}}, {27, 0, 60}},
      {"Esc, pause, O, pause, Q", {{0, "\033"}, {1, "O"}, {3, "Q"}}, {27, 0, 60}},
      {"Esc, pause, [A is Esc and Up", {{0, "\033"}, {1, "[A"}}, {27, 0, 72}},
      {"Esc, pause, [[B (Linux F2)", {{0, "\033"}, {1, "[[B"}}, {27, 0, 60}},
      {"Esc, pause, unknown tail swallowed", {{0, "\033"}, {1, "[1;2Q"}, {0, "x"}}, {27, 'x'}},
      {"Esc, pause, [ and a letter: swallowed", {{0, "\033"}, {1, "[x"}}, {27}},
      {"tail just inside the window", {{0, "\033"}, {kLate, "[A"}}, {27, 0, 72}},
      {"tail after the window: letters", {{0, "\033"}, {kLate + 1, "[A"}}, {27, '[', 'A'}},
      {"O held, then the window ends", {{0, "\033"}, {1, "O"}, {kLate, "Q"}}, {27, 'Q'}},
      {"a control byte ends the tail", {{0, "\033"}, {1, "O\r"}}, {27, 13}},
      {"a letter after the Esc is a letter", {{0, "\033"}, {1, "xO"}}, {27, 'x', 'O'}},
      {"a second Esc starts afresh", {{0, "\033"}, {1, "\033"}, {1, ""}}, {27, 27}},
      {"CSI cut by a pause, then its tail", {{0, "\033[1"}, {1, "5~"}}, {0, 63}},
      {"Shift+F2 cut after ;", {{0, "\033[1;"}, {2, "2Q"}, {0, "x"}}, {'x'}},
      {"SS3 cut by a pause", {{0, "\033O"}, {2, "Q"}}, {0, 60}},
      {"SS3 with params cut", {{0, "\033O1"}, {1, "x"}}, {}},
      {"Linux F-key cut", {{0, "\033[["}, {1, "B"}}, {0, 60}},
      {"cut CSI, window over, then a key", {{0, "\033[1;"}, {kLate + 1, "x"}}, {'x'}},
  });
}

TEST(KeyDecoder, LateTailWindowIsPendingForAboutHalfASecond) {
  // A lone Esc gives its 27 at the first timeout and yet stays pending; the other two starts give
  // nothing. All three must keep the window open equally long.
  for (const std::string& start : {"\033"s, "\033[1"s, "\033O"s}) {
    SCOPED_TRACE(start);
    KeyDecoder d;
    Codes out;
    feed_all(d, start, out);
    // Checks before each timeout, from none sent up to kLate sent, and then sends one more. The
    // loop thus delivers kLate + 1 timeouts, and only the last of them may end the wait.
    for (int t = 0; t <= kLate; ++t) {
      EXPECT_TRUE(d.pending()) << "after " << t << " timeouts";
      d.timeout(out);
    }
    EXPECT_FALSE(d.pending());
  }
  // kEscDelayMs per timeout: the window is 400 to 600 ms.
  EXPECT_GE(kLate * con::kEscDelayMs, 400);
  EXPECT_LE(kLate * con::kEscDelayMs, 600);
}

// A byte that cannot continue the sequence ends it (dropped) and counts as
// a key of its own; an Esc starts a new sequence.
TEST(KeyDecoder, ForeignByteInsideASequence) {
  // The cut sequence gives no code, even where its bytes so far would spell a key with one more
  // byte. Inside a string an Esc is ambiguous until the next byte: a backslash would end the
  // string, while [ abandons it and begins a CSI, so the last row gives Up.
  const std::vector<Known> rows = {
      {"Enter inside CSI", "\033[1;\r", {13}},
      {"NUL inside CSI", "\033[1\000"s, {0, 3}},
      {"DEL inside SS3", "\033O\177", {8}},
      {"high byte inside CSI", "\033[2\351", {0xE9}},
      {"high byte after Linux prefix", "\033[[\351", {0xE9}},
      {"Esc restarts inside CSI", "\033[1;2\033[B", {0, 80}},
      {"Esc restarts inside SS3", "\033O\033OP", {0, 59}},
      {"Esc restarts after Linux prefix", "\033[[\033[[A", {0, 59}},
      {"Esc inside a string starts a sequence", "\033]0;t\033[A", {0, 72}},
  };
  for (const Known& k : rows) {
    SCOPED_TRACE(k.name);
    KeyDecoder d;
    Codes out;
    feed_all(d, k.bytes, out);
    EXPECT_EQ(out, k.codes);
    // Each row ends in a complete key, so a decoder still pending would have kept part of the
    // abandoned sequence.
    EXPECT_FALSE(d.pending());
  }
}

// In the output 0 announces a scan code, so a NUL passed on as a bare 0 would merge with the next
// key: H is 72, and {0, 72} is Up; P is 80, and {0, 80} is Down. Sending {0, 3} keeps each NUL a
// complete pair.
TEST(KeyDecoder, NulIsCtrlAtAndNeverStartsAnExtendedKey) {
  EXPECT_EQ(decode("\000"s), (Codes{0, 3}));
  EXPECT_EQ(decode("\000H"s), (Codes{0, 3, 'H'}));
  EXPECT_EQ(decode("\000P"s), (Codes{0, 3, 'P'}));
  EXPECT_EQ(decode("\000\000"s), (Codes{0, 3, 0, 3}));
}

// DEL and BS both give 8, CR and LF both give 13. CR LF is not folded into one, so it counts as
// two Enters.
TEST(KeyDecoder, BackspaceAndEnterVariants) {
  EXPECT_EQ(decode("\177"), Codes{8});
  EXPECT_EQ(decode("\010"), Codes{8});
  EXPECT_EQ(decode("\r"), Codes{13});
  EXPECT_EQ(decode("\n"), Codes{13});
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces; a list of one code does without them.
  EXPECT_EQ(decode("\r\n"), (Codes{13, 13}));
}

// Every other byte below 128 is its own code: letters, digits, Tab, Ctrl+A.
TEST(KeyDecoder, OtherAsciiBytesAreTheirOwnCodes) {
  // NUL and DEL lie outside the range and LF and Esc are skipped, since those four do not give
  // their own code. 8 and 13 stay in because they map to themselves.
  for (int b = 1; b < 127; ++b) {
    if (b == 10 || b == 27) continue;
    SCOPED_TRACE(b);
    EXPECT_EQ(decode(std::string(1, static_cast<char>(b))), Codes{b});
  }
}

// The terminal is 8-bit: UTF-8 text arrives byte by byte as 128..255, never
// folded to a letter (no meta bit stripped) and never read as a C1 control.
TEST(KeyDecoder, HighBytesArriveAsThemselves) {
  for (int b = 128; b < 256; ++b) {
    SCOPED_TRACE(b);
    KeyDecoder d;
    Codes out;
    d.feed(static_cast<std::uint8_t>(b), out);
    // The A would vanish or change if the high byte had been taken as the start of something
    // longer.
    d.feed('A', out);
    EXPECT_EQ(out, (Codes{b, 'A'}));
    EXPECT_FALSE(d.pending());
  }
  // Byte 155 is 0x9B, the one-byte form of CSI, and here it must be a plain code with the rest as
  // text. An octal escape takes at most three digits, so the 1 after \233 is a character of its
  // own.
  EXPECT_EQ(decode("\2331;2Q"), (Codes{155, '1', ';', '2', 'Q'}));
  EXPECT_EQ(decode("\303\251"), (Codes{0xC3, 0xA9}));
}

// Text comes out between kBegin and kEnd. From the first line break on, the rest is discarded up
// to the end marker, so the Q in the second row never becomes a key. An Esc inside may begin the
// end marker, so the bytes that match are kept back; when the match fails they come out as text
// without the Esc, as \033[20b gives [20b. A pause does not undo a partial match, and an end
// marker with no paste open is swallowed.
TEST(KeyDecoder, PastedTextIsMarkedAndCutAtItsFirstLineBreak) {
  check_cases({
      {"text", {{0, "\033[200~hello\033[201~x"}}, {kBegin, 'h', 'e', 'l', 'l', 'o', kEnd, 'x'}},
      {"cut at CR", {{0, "\033[200~50\rQ\r\033[201~x"}}, {kBegin, '5', '0', kEnd, 'x'}},
      {"cut at LF", {{0, "\033[200~ab\ncd\033[201~"}}, {kBegin, 'a', 'b', kEnd}},
      {"starts with a line break", {{0, "\033[200~\nabc\033[201~"}}, {kBegin, kEnd}},
      {"empty", {{0, "\033[200~\033[201~"}}, {kBegin, kEnd}},
      {"controls but the tab dropped",
       {{0, "\033[200~a\tb\001c\177d\000e\033[201~"s}},
       {kBegin, 'a', '\t', 'b', 'c', 'd', 'e', kEnd}},
      {"keys inside are text, their Esc dropped",
       {{0, "\033[200~\033[A\033OP\033\033[201~x"}},
       {kBegin, '[', 'A', 'O', 'P', kEnd, 'x'}},
      {"start of an end marker that is not one",
       {{0, "\033[200~a\033[20b\033[201~"}},
       {kBegin, 'a', '[', '2', '0', 'b', kEnd}},
      {"a second start marker is text",
       {{0, "\033[200~a\033[200~b\033[201~"}},
       {kBegin, 'a', '[', '2', '0', '0', '~', 'b', kEnd}},
      {"pauses inside",
       {{0, "\033[200~ab"}, {3, "cd"}, {1, "\033[201~x"}},
       {kBegin, 'a', 'b', 'c', 'd', kEnd, 'x'}},
      {"end marker split by a pause",
       {{0, "\033[200~ab\033[2"}, {1, "01~x"}},
       {kBegin, 'a', 'b', kEnd, 'x'}},
      {"start marker split by a pause", {{0, "\033[20"}, {1, "0~a\033[201~"}}, {kBegin, 'a', kEnd}},
      {"end marker alone", {{0, "\033[201~x"}}, {'x'}},
      {"high bytes without UTF-8", {{0, "\033[200~\351\033[201~"}}, {kBegin, 0xE9, kEnd}},
  });
  // Pasted characters are converted like typed ones: the two bytes of the micro sign give the
  // single code 230. A character that the line break cuts is dropped, and its late continuation
  // byte falls in the discarded part.
  check_cases({{"UTF-8 label",
                {{0, "\033[200~\302\265H coil\033[201~"}},
                {kBegin, 230, 'H', ' ', 'c', 'o', 'i', 'l', kEnd}},
               {"UTF-8: a minus sign pasted",
                {{0, "\033[200~\342\210\22235\033[201~"}},
                {kBegin, '-', '3', '5', kEnd}},
               {"UTF-8: unshowable and malformed",
                {{0, "\033[200~\342\234\223\200x\033[201~"}},
                {kBegin, kUnshowable, 'x', kEnd}},
               {"UTF-8 character cut by the line break",
                {{0, "\033[200~a\303\r\251\033[201~"}},
                {kBegin, 'a', kEnd}}},
              true);
}

// A paste whose end marker is lost ends after about a second of silence,
// with its end mark; a byte inside the paste restarts the count.
TEST(KeyDecoder, LostPasteEndMarkerEndsThePasteAfterSilence) {
  KeyDecoder d;
  Codes out;
  feed_all(d, "\033[200~abc", out);
  // Sends one timeout fewer than it takes to end the paste. After the Q the same number follows,
  // so without a restarted count the paste would already be over by then.
  for (int i = 0; i + 1 < KeyDecoder::kPasteIdleTimeouts; ++i) d.timeout(out);
  EXPECT_TRUE(d.pending());
  feed_all(d, "Q", out);
  for (int i = 0; i + 1 < KeyDecoder::kPasteIdleTimeouts; ++i) d.timeout(out);
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(out, (Codes{kBegin, 'a', 'b', 'c', 'Q'}));
  // The full count since the Q is reached here: the paste closes with kEnd, and the q that follows
  // is an ordinary key outside the marks.
  d.timeout(out);
  EXPECT_FALSE(d.pending());
  feed_all(d, "q", out);
  EXPECT_EQ(out, (Codes{kBegin, 'a', 'b', 'c', 'Q', kEnd, 'q'}));
}

// A megabyte pasted: at most kMaxPastedCodes codes of it come out, nothing
// is held, and the keys after it decode as usual.
TEST(KeyDecoder, HugePasteIsCutToTheBound) {
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"ASCII", std::string(1 << 20, '7')},
      {"two-byte characters",
       [] {
         // 2^19 characters of two bytes make the same megabyte as the ASCII row. As both rows must
         // yield the same number of codes, the bound is shown to count codes and not bytes.
         std::string text;
         for (int i = 0; i < (1 << 19); ++i) text += "\302\265";
         return text;
       }()},
  };
  for (const auto& [name, text] : rows) {
    SCOPED_TRACE(name);
    KeyDecoder d;
    d.set_utf8(true);
    Codes out;
    feed_all(d, "\033[200~", out);
    feed_all(d, text, out);
    // Checked while the paste is still open and far past the bound: the surplus must be thrown
    // away as it arrives, not stored until the end marker.
    EXPECT_EQ(d.held(), 0u);
    feed_all(d, "\033[201~q", out);
    // The three extra codes are kBegin, kEnd and the q, so the marks do not count toward the
    // bound. This is an ASSERT because the indexing below needs a vector of that size.
    ASSERT_EQ(out.size(), static_cast<std::size_t>(KeyDecoder::kMaxPastedCodes) + 3);
    EXPECT_EQ(out.front(), kBegin);
    const int expected_code = text[0] == '7' ? '7' : 230;
    EXPECT_EQ(std::count(out.begin(), out.end(), expected_code), KeyDecoder::kMaxPastedCodes);
    EXPECT_EQ(out[out.size() - 2], kEnd);
    EXPECT_EQ(out.back(), 'q');
  }
}

// In a UTF-8 terminal each character becomes the PC code that shows it, or
// kUnshowable; broken UTF-8 is dropped.
TEST(KeyDecoder, Utf8CharactersBecomePcCodes) {
  // Malformed input costs only its own bytes, so the x behind it must survive. Overlong forms are
  // refused even where they would spell a known character: \340\202\265 works out to U+00B5, the
  // micro sign. A new lead byte or an Esc drops the unfinished character and is then read itself,
  // whereas a pause leaves it waiting for its remaining bytes.
  check_cases(
      {
          {"micro sign", {{0, "\302\265"}}, {230}},
          {"Greek mu as micro", {{0, "\316\274"}}, {230}},
          {"Omega", {{0, "\316\251"}}, {234}},
          {"ohm sign as Omega", {{0, "\342\204\246"}}, {234}},
          {"degree", {{0, "\302\260"}}, {248}},
          {"plus-minus", {{0, "\302\261"}}, {241}},
          {"e acute", {{0, "\303\251"}}, {130}},
          {"u diaeresis", {{0, "\303\274"}}, {129}},
          {"one half", {{0, "\302\275"}}, {171}},
          {"box drawing", {{0, "\342\224\200"}}, {196}},
          {"no-break space", {{0, "\302\240"}}, {255}},
          {"minus sign", {{0, "\342\210\222"}}, {'-'}},
          {"en dash", {{0, "\342\200\223"}}, {'-'}},
          {"figure dash", {{0, "\342\200\222"}}, {'-'}},
          {"em dash is no minus", {{0, "\342\200\224"}}, {kUnshowable}},
          {"check mark", {{0, "\342\234\223"}}, {kUnshowable}},
          {"Cyrillic es", {{0, "\321\201"}}, {kUnshowable}},
          {"emoji", {{0, "\360\237\230\200"}}, {kUnshowable}},
          {"smiley (a control code's glyph)", {{0, "\342\230\272"}}, {kUnshowable}},
          {"stray continuation byte", {{0, "\200x"}}, {'x'}},
          {"overlong two bytes", {{0, "\300\201x"}}, {'x'}},
          {"overlong three bytes", {{0, "\340\202\265x"}}, {'x'}},
          {"surrogate", {{0, "\355\240\200x"}}, {'x'}},
          {"beyond U+10FFFF", {{0, "\364\220\200\200x"}}, {'x'}},
          {"never a lead byte", {{0, "\365\377x"}}, {'x'}},
          {"cut by ASCII", {{0, "\303x"}}, {'x'}},
          {"cut by another lead byte", {{0, "\303\303\251"}}, {130}},
          {"cut by a sequence", {{0, "\342\224\033[A"}}, {0, 72}},
          {"split by a pause", {{0, "\342"}, {1, "\224"}, {1, "\200"}}, {196}},
          {"Alt+e acute", {{0, "\033\303\251"}}, {130}},
          {"after a key sequence", {{0, "\033[A\302\261"}}, {0, 72, 241}},
      },
      true);
}

// Beside the codes, the character each typed or pasted UTF-8 character
// was, by its place among the codes: what a path needs where the code is a
// look-alike or kUnshowable. ASCII, keys and the bytes of a terminal that
// does not speak UTF-8 are their codes and report nothing.
TEST(KeyDecoder, TypedCharactersAreReportedBesideTheirCodes) {
  using Typed = std::vector<std::pair<std::size_t, char32_t>>;
  struct Row {
    const char* name;
    std::string bytes;
    bool utf8;
    Codes codes;
    // Pairs of an index into `codes` and the character typed there. The marks and plain letters
    // take up indexes without being listed: in the pasted row kBegin is 0 and a is 1, so the
    // Cyrillic letter is at 2.
    Typed typed;
  } rows[] = {
      {"ASCII and a key", "a\033[Ab", true, {'a', 0, 72, 'b'}, {}},
      {"a PC letter, a look-alike, one the screen lacks",
       "\303\251\342\210\222\342\230\205x",
       true,
       {130, '-', kUnshowable, 'x'},
       {{0, 0xE9}, {1, 0x2212}, {2, 0x2605}}},
      {"pasted",
       "\033[200~a\321\201\033[201~",
       true,
       {kBegin, 'a', kUnshowable, kEnd},
       {{2, 0x441}}},
      {"a character cut short is none", "\342\224x", true, {'x'}, {}},
      {"no UTF-8: bytes are codes", "\303\251", false, {0xC3, 0xA9}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    KeyDecoder d;
    d.set_utf8(r.utf8);
    Codes out;
    feed_all(d, r.bytes, out);
    EXPECT_EQ(out, r.codes);
    EXPECT_EQ(d.take_typed(), r.typed);
    // Taking the list empties it, so a second call with no new bytes gives nothing and no
    // character is reported twice.
    EXPECT_EQ(d.take_typed(), Typed{}) << "taken once";
  }
}

// Goes from code to glyph to UTF-8 and back through the decoder. It also requires each of the 128
// glyphs to be distinct, since of two codes sharing a glyph only one could come back.
TEST(KeyDecoder, EveryPcCodeAboveAsciiComesBackFromItsUtf8) {
  for (int code = 128; code < 256; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(decode(text::utf8_of(text::pc_glyph(static_cast<std::uint8_t>(code))), true),
              Codes{code});
  }
}

TEST(KeyDecoder, LongUnterminatedSequenceIsBoundedAndStillSwallowed) {
  const std::string endless_params(100000, '1');
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"CSI parameters", "\033[" + endless_params},
      {"SS3 parameters", "\033O" + endless_params},
      {"CSI parameters and intermediates",
       "\033[" + std::string(50000, ';') + std::string(50000, ' ')},
  };
  for (const auto& [name, bytes] : rows) {
    SCOPED_TRACE(name);
    KeyDecoder d;
    Codes out;
    feed_all(d, bytes, out);
    // The bound must hold although the sequence is still open. Surplus bytes are not kept, but the
    // decoder must go on recognising them as part of the sequence, or the digits would come out as
    // typed text.
    EXPECT_LE(d.held(), KeyDecoder::kMaxHeld);
    EXPECT_TRUE(d.pending());
    feed_all(d, "~Qx", out);  // the final byte ends it; the rest are keys
    EXPECT_EQ(out, (Codes{'Q', 'x'}));
  }
}

// A sequence that only overflows the held bytes must not be read as the key
// its first bytes spell: twenty digits ending in 2 are not Ins.
TEST(KeyDecoder, OverlongSequenceIsNotTakenForAKnownOne) {
  // By value the number is still 2, which with ~ is Ins; only its length makes the sequence
  // unknown. The next line is the counterpart: 002 fits the bound and is read as 2, so leading
  // zeros alone do no harm.
  EXPECT_EQ(decode("\033[" + std::string(KeyDecoder::kMaxHeld, '0') + "2~x"), Codes{'x'});
  EXPECT_EQ(decode("\033[002~"), (Codes{0, 82}));
}

TEST(KeyDecoder, LongUnterminatedStringHoldsNothingAndEnds) {
  std::string body(1 << 20, 'Q');
  // Scatters high bytes through the string. Steps of 7 reach all 128 values from 0x80 to 0xFF,
  // because 7 and 128 share no factor; i = 28, for one, gives 0x9C, which must not end the string.
  for (std::size_t i = 0; i < body.size(); i += 7) body[i] = static_cast<char>(0x80 + i % 128);
  for (const char* end : {"\007", "\033\\"}) {
    SCOPED_TRACE(end[0] == '\007' ? "BEL" : "ST");
    KeyDecoder d;
    Codes out;
    feed_all(d, "\033]" + body, out);
    // A string's body is discarded as it arrives, so held() is 0 while pending() is still true.
    // The two are not interchangeable: an empty buffer does not mean that the decoder is idle.
    EXPECT_EQ(d.held(), 0u);
    EXPECT_TRUE(d.pending());
    feed_all(d, std::string(end) + "x", out);
    EXPECT_EQ(out, Codes{'x'});
  }
}

}  // namespace
