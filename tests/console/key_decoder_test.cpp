#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using con::KeyDecoder;
using Codes = std::vector<int>;

// A byte stream as the reader sees it: `parts` are fed one after another
// with timeout() called between them (the terminal fell silent for the Esc
// delay), and once more at the end if `timeout_at_end`.
struct Case {
  const char* name;
  std::vector<std::string> parts;
  bool timeout_at_end;
  Codes codes;
};

void feed_all(KeyDecoder& d, const std::string& bytes, Codes& out) {
  for (char c : bytes) d.feed(static_cast<std::uint8_t>(c), out);
}

Codes run(KeyDecoder& d, const Case& c) {
  Codes out;
  for (std::size_t i = 0; i < c.parts.size(); ++i) {
    if (i > 0) d.timeout(out);
    feed_all(d, c.parts[i], out);
  }
  if (c.timeout_at_end) d.timeout(out);
  return out;
}

Codes decode(const std::string& bytes) {
  KeyDecoder d;
  Codes out;
  feed_all(d, bytes, out);
  return out;
}

// Every form terminals send for each key; each row is one complete sequence.
struct Known {
  const char* name;
  std::string bytes;
  Codes codes;
};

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
    feed_all(d, "x", out);
    EXPECT_EQ(out, Codes{'x'});
  }
}

// A read may end anywhere inside a sequence: until its last byte nothing
// comes out and the decoder says it holds something.
TEST(KeyDecoder, SequencesSplitAcrossReadsGiveNothingBeforeTheirLastByte) {
  std::vector<Known> rows = known_sequences();
  rows.insert(rows.end(), unknown_sequences().begin(), unknown_sequences().end());
  for (const Known& k : rows) {
    SCOPED_TRACE(k.name);
    KeyDecoder d;
    Codes out;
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
  for (const auto* table : {&known_sequences(), &unknown_sequences()}) {
    for (const Known& k : *table) {
      stream += k.bytes;
      stream += 'a';
      expected.insert(expected.end(), k.codes.begin(), k.codes.end());
      expected.push_back('a');
    }
  }
  EXPECT_EQ(decode(stream), expected);
}

TEST(KeyDecoder, EscAltKeyAndTimeouts) {
  const std::vector<Case> cases = {
      {"lone Esc waits", {"\033"}, false, {}},
      {"lone Esc after the delay", {"\033"}, true, {27}},
      {"Esc Esc: the first is Esc, the second waits", {"\033\033"}, false, {27}},
      {"Esc Esc after the delay", {"\033\033"}, true, {27, 27}},
      {"Esc then a sequence", {"\033\033[A"}, false, {27, 0, 72}},
      {"Esc, delay, then typed [A", {"\033", "[A"}, false, {27, '[', 'A'}},
      {"Alt+x is x", {"\033x"}, false, {'x'}},
      {"Alt+Q is Q", {"\033Q"}, false, {'Q'}},
      {"Alt+digit", {"\0333"}, false, {'3'}},
      {"Alt+Enter", {"\033\r"}, false, {13}},
      {"Alt+LF", {"\033\n"}, false, {13}},
      {"Alt+Backspace", {"\033\177"}, false, {8}},
      {"Alt+Ctrl+Space", {"\033\000"s}, false, {0, 3}},
      {"Alt+high byte", {"\033\303\251"}, false, {0xC3, 0xA9}},
      {"Esc [ then the delay", {"\033["}, true, {}},
      {"Esc O then the delay", {"\033O"}, true, {}},
      {"Alt+P (DCS introducer) then a key", {"\033P", "q"}, false, {'q'}},
      {"Alt+] (OSC introducer) then a key", {"\033]", "q"}, false, {'q'}},
      {"sequence cut by the delay, then a key", {"\033[1;", "x"}, false, {'x'}},
      {"SS3 cut by the delay, then a key", {"\033O1", "x"}, false, {'x'}},
      {"X10 mouse cut by the delay, then a key", {"\033[M !", "x"}, false, {'x'}},
      {"string cut inside ST, then a key", {"\033]0;t\033", "x"}, false, {'x'}},
      {"timeout with nothing held", {"ab"}, true, {'a', 'b'}},
      {"two timeouts after Esc give one Esc", {"\033", ""}, true, {27}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d;
    EXPECT_EQ(run(d, c), c.codes);
    // After a timeout nothing is held; otherwise only an unfinished Esc is.
    bool held = !c.timeout_at_end && !c.parts.back().empty() && c.parts.back().back() == '\033';
    EXPECT_EQ(d.pending(), held);
  }
}

// A byte that cannot continue the sequence ends it (dropped) and counts as
// a key of its own; an Esc starts a new sequence.
TEST(KeyDecoder, ForeignByteInsideASequence) {
  const std::vector<Case> cases = {
      {"Enter inside CSI", {"\033[1;\r"}, false, {13}},
      {"NUL inside CSI", {"\033[1\000"s}, false, {0, 3}},
      {"DEL inside SS3", {"\033O\177"}, false, {8}},
      {"high byte inside CSI", {"\033[2\351"}, false, {0xE9}},
      {"high byte after Linux prefix", {"\033[[\351"}, false, {0xE9}},
      {"Esc restarts inside CSI", {"\033[1;2\033[B"}, false, {0, 80}},
      {"Esc restarts inside SS3", {"\033O\033OP"}, false, {0, 59}},
      {"Esc restarts after Linux prefix", {"\033[[\033[[A"}, false, {0, 59}},
      {"Esc inside a string starts a sequence", {"\033]0;t\033[A"}, false, {0, 72}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d;
    EXPECT_EQ(run(d, c), c.codes);
    EXPECT_FALSE(d.pending());
  }
}

TEST(KeyDecoder, NulIsCtrlAtAndNeverStartsAnExtendedKey) {
  EXPECT_EQ(decode("\000"s), (Codes{0, 3}));
  EXPECT_EQ(decode("\000H"s), (Codes{0, 3, 'H'}));
  EXPECT_EQ(decode("\000P"s), (Codes{0, 3, 'P'}));
  EXPECT_EQ(decode("\000\000"s), (Codes{0, 3, 0, 3}));
}

TEST(KeyDecoder, BackspaceAndEnterVariants) {
  EXPECT_EQ(decode("\177"), Codes{8});
  EXPECT_EQ(decode("\010"), Codes{8});
  EXPECT_EQ(decode("\r"), Codes{13});
  EXPECT_EQ(decode("\n"), Codes{13});
  EXPECT_EQ(decode("\r\n"), (Codes{13, 13}));
}

// Every other byte below 128 is its own code: letters, digits, Tab, Ctrl+A.
TEST(KeyDecoder, OtherAsciiBytesAreTheirOwnCodes) {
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
    d.feed('A', out);
    EXPECT_EQ(out, (Codes{b, 'A'}));
    EXPECT_FALSE(d.pending());
  }
  EXPECT_EQ(decode("\2331;2Q"), (Codes{155, '1', ';', '2', 'Q'}));
  EXPECT_EQ(decode("\303\251"), (Codes{0xC3, 0xA9}));
}

TEST(KeyDecoder, PastedTextIsDropped) {
  const std::vector<Case> cases = {
      {"text and Enter", {"\033[200~hello Q\r\n\033[201~x"}, false, {'x'}},
      {"keys and Esc inside", {"\033[200~\033[A\033OP\033\033[201~x"}, false, {'x'}},
      {"NUL and high bytes inside", {"\033[200~\000\303\251"s + "\033[201~x"}, false, {'x'}},
      {"pauses inside the paste", {"\033[200~ab", "cd", "Q\033[201~x"}, false, {'x'}},
      // The end marker cut by a pause is lost; the paste then ends by silence.
      {"pause splitting the end marker", {"\033[200~ab\033[2", "01~x"}, false, {}},
      {"a second start marker", {"\033[200~a\033[200~b\033[201~x"}, false, {'x'}},
      {"end marker alone", {"\033[201~x"}, false, {'x'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d;
    EXPECT_EQ(run(d, c), c.codes);
  }
}

// A paste whose end marker is lost makes the program deaf for about a second
// of silence, not for ever; a byte inside the paste restarts the count.
TEST(KeyDecoder, LostPasteEndMarkerEndsTheDropAfterSilence) {
  KeyDecoder d;
  Codes out;
  feed_all(d, "\033[200~abc", out);
  for (int i = 0; i + 1 < KeyDecoder::kPasteIdleTimeouts; ++i) d.timeout(out);
  EXPECT_TRUE(d.pending());
  feed_all(d, "Q", out);
  for (int i = 0; i + 1 < KeyDecoder::kPasteIdleTimeouts; ++i) d.timeout(out);
  EXPECT_TRUE(d.pending());
  d.timeout(out);
  EXPECT_FALSE(d.pending());
  feed_all(d, "q", out);
  EXPECT_EQ(out, Codes{'q'});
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
    EXPECT_LE(d.held(), KeyDecoder::kMaxHeld);
    EXPECT_TRUE(d.pending());
    feed_all(d, "~Qx", out);  // the final byte ends it; the rest are keys
    EXPECT_EQ(out, (Codes{'Q', 'x'}));
  }
}

// A sequence that only overflows the held bytes must not be read as the key
// its first bytes spell: twenty digits ending in 2 are not Ins.
TEST(KeyDecoder, OverlongSequenceIsNotTakenForAKnownOne) {
  EXPECT_EQ(decode("\033[" + std::string(KeyDecoder::kMaxHeld, '0') + "2~x"), Codes{'x'});
  EXPECT_EQ(decode("\033[002~"), (Codes{0, 82}));
}

TEST(KeyDecoder, LongUnterminatedStringHoldsNothingAndEnds) {
  std::string body(1 << 20, 'Q');
  for (std::size_t i = 0; i < body.size(); i += 7) body[i] = static_cast<char>(0x80 + i % 128);
  for (const char* end : {"\007", "\033\\"}) {
    SCOPED_TRACE(end[0] == '\007' ? "BEL" : "ST");
    KeyDecoder d;
    Codes out;
    feed_all(d, "\033]" + body, out);
    EXPECT_EQ(d.held(), 0u);
    EXPECT_TRUE(d.pending());
    feed_all(d, std::string(end) + "x", out);
    EXPECT_EQ(out, Codes{'x'});
  }
}

}  // namespace
