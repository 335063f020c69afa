// UTF-8 decoded one code point at a time, with one rule for bytes that are
// not UTF-8 (each is invalid on its own), and encoded back.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the string decoder, the byte-at-a-time reader and the encoder against tables of boundary
// values, then against each other. Two helpers turn a byte string into what the decoder and the
// reader make of it, so one table serves both. The decoder reports a bad byte as an invalid entry
// holding that byte's value, while the reader's list has complete characters only. A last sweep
// encodes each scalar value and decodes it again.
struct Char {
  char32_t code_point;
  bool valid;
  bool operator==(const Char&) const = default;
};

// Every character of `s` as decode_utf8 reads it.
std::vector<Char> decode_all(const std::string& s) {
  std::vector<Char> out;
  for (std::size_t i = 0; i < s.size();) {
    const text::Decoded d = text::decode_utf8(s, i);
    // The index moves on by this length, so it has to be at least 1 for the loop to advance. A
    // fatal ASSERT can't be used in a function that returns a value.
    EXPECT_GE(d.length, 1u);
    EXPECT_EQ(d.length == 1 || d.valid, true) << "an invalid byte takes one byte";
    i += d.length;
    out.push_back({d.code_point, d.valid});
  }
  return out;
}

// The same bytes fed to the byte-at-a-time reader: the characters it
// completes (malformed bytes give nothing).
std::vector<char32_t> read_all(const std::string& s) {
  // One reader serves the whole string, since it holds the bytes of an unfinished character
  // between calls.
  text::Utf8Reader reader;
  std::vector<char32_t> out;
  for (char c : s) {
    char32_t cp = 0;
    if (reader.feed(static_cast<std::uint8_t>(c), cp) == text::Utf8Reader::Step::character)
      out.push_back(cp);
  }
  return out;
}

TEST(Utf8, DecodesWellFormedTextAndEachBadByteAlone) {
  struct Case {
    const char* what;
    std::string in;
    std::vector<Char> out;
  };
  // A failed sequence gives up only its first byte, and decoding resumes at the next one. In E2 C2
  // B5, E2 is invalid alone and C2 B5 still reads as U+00B5. In E0 80 AF, none of the three bytes
  // can start a character, so each is invalid.
  const Case cases[] = {
      {"ASCII, NUL included", std::string("a\0~", 3), {{'a', true}, {0, true}, {'~', true}}},
      {"two bytes, lowest and highest", "\xc2\x80\xdf\xbf", {{0x80, true}, {0x7FF, true}}},
      {"three bytes, lowest and highest",
       "\xe0\xa0\x80\xef\xbf\xbf",
       {{0x800, true}, {0xFFFF, true}}},
      {"four bytes, lowest and highest",
       "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
       {{0x10000, true}, {0x10FFFF, true}}},
      {"around the surrogates", "\xed\x9f\xbf\xee\x80\x80", {{0xD7FF, true}, {0xE000, true}}},
      {"a surrogate", "\xed\xa0\x80", {{0xED, false}, {0xA0, false}, {0x80, false}}},
      {"overlong NUL", "\xc0\x80", {{0xC0, false}, {0x80, false}}},
      {"overlong slash in three", "\xe0\x80\xaf", {{0xE0, false}, {0x80, false}, {0xAF, false}}},
      {"overlong in four",
       "\xf0\x8f\xbf\xbfx",
       {{0xF0, false}, {0x8F, false}, {0xBF, false}, {0xBF, false}, {'x', true}}},
      {"beyond U+10FFFF",
       "\xf4\x90\x80\x80",
       {{0xF4, false}, {0x90, false}, {0x80, false}, {0x80, false}}},
      {"F5 and FF begin nothing", "\xf5\xff", {{0xF5, false}, {0xFF, false}}},
      {"a stray continuation byte",
       "a\x9b"
       "b",
       {{'a', true}, {0x9B, false}, {'b', true}}},
      {"Latin-1 between ASCII",
       "caf\xe9!",
       {{'c', true}, {'a', true}, {'f', true}, {0xE9, false}, {'!', true}}},
      {"cut by ASCII", "\xe2\x82x", {{0xE2, false}, {0x82, false}, {'x', true}}},
      {"cut by another character", "\xe2\xc2\xb5", {{0xE2, false}, {0xB5, true}}},
      {"cut by the end",
       "ok\xf0\x9f\x98",
       {{'o', true}, {'k', true}, {0xF0, false}, {0x9F, false}, {0x98, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode_all(c.in), c.out);
    // The reader completes the same characters as the string decoder.
    std::vector<char32_t> valid;
    // The reader must find the same characters even when a new one interrupts another: for E2 C2
    // B5 it drops E2 but keeps C2 as a new start, leaving just 0xB5 in this list.
    for (const Char& ch : c.out)
      if (ch.valid) valid.push_back(ch.code_point);
    EXPECT_EQ(read_all(c.in), valid);
  }
}

TEST(Utf8, ReaderKeepsACharacterAcrossFeedsAndResets) {
  text::Utf8Reader reader;
  char32_t cp = 0;
  using Step = text::Utf8Reader::Step;
  // E2 82 AC carries the bits 2, 02 and 2C: 0x2000 + 0x80 + 0x2C = 0x20AC, the euro sign.
  EXPECT_EQ(reader.feed(0xE2, cp), Step::more);
  EXPECT_TRUE(reader.unfinished());
  EXPECT_EQ(reader.feed(0x82, cp), Step::more);
  EXPECT_EQ(reader.feed(0xAC, cp), Step::character);
  EXPECT_EQ(cp, U'€');
  EXPECT_FALSE(reader.unfinished());
  EXPECT_EQ(reader.feed(0xAC, cp), Step::malformed) << "nothing left to continue";

  EXPECT_EQ(reader.feed(0xE2, cp), Step::more);
  reader.reset();
  // The same byte gave Step::more above, when E2 was still held.
  EXPECT_EQ(reader.feed(0x82, cp), Step::malformed) << "a reset drops what was held";
}

TEST(Utf8, EncodesBoundariesAndWritesFffdForWhatIsNoCharacter) {
  struct Case {
    char32_t in;
    std::string out;
  };
  // Surrogates and values above 0x10FFFF come out as EF BF BD, the UTF-8 of U+FFFD. U+FFFF is a
  // non-character but still a scalar value, so it is encoded as itself.
  const Case cases[] = {
      {0, std::string(1, '\0')},
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0xD7FF, "\xed\x9f\xbf"},
      {0xD800, "\xef\xbf\xbd"},
      {0xDFFF, "\xef\xbf\xbd"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
      {0x110000, "\xef\xbf\xbd"},
      {0xFFFFFFFF, "\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    // The cast is needed because C++20 char streams refuse a char32_t.
    SCOPED_TRACE(static_cast<unsigned long>(c.in));
    EXPECT_EQ(text::utf8_of(c.in), c.out);
    // Starts with text in place, to show that appending keeps it.
    std::string appended = "x";
    text::append_utf8(appended, c.in);
    EXPECT_EQ(appended, "x" + c.out);
  }
}

TEST(Utf8, EveryScalarValueComesBackFromItsUtf8) {
  for (char32_t cp = 0; cp <= text::kLastCodePoint; ++cp) {
    // Surrogates are encoded as U+FFFD and so could not come back as themselves.
    if (!text::is_scalar(cp)) continue;
    const std::string s = text::utf8_of(cp);
    const text::Decoded d = text::decode_utf8(s, 0);
    ASSERT_TRUE(d.valid) << static_cast<unsigned long>(cp);
    ASSERT_EQ(d.code_point, cp);
    // The decoder must use up all the bytes the encoder wrote, leaving none over.
    ASSERT_EQ(d.length, s.size());
  }
  // The loop relies on is_scalar to pick its values, so the edges are checked apart: the first and
  // last surrogate and the first value past the range.
  EXPECT_FALSE(text::is_scalar(0xD800));
  EXPECT_FALSE(text::is_scalar(0xDFFF));
  EXPECT_FALSE(text::is_scalar(0x110000));
}

}  // namespace
