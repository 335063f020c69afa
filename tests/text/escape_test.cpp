// Text from outside as a message shows it: every control character escaped
// (C0, DEL, C1 as characters and as stray bytes), the rest kept, and a key
// or value quoted at a length a line can hold.
#include "text/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// No byte a terminal acts on: C0, DEL, and 0x80 to 0x9F other than as the
// continuation bytes of valid UTF-8 (which is all escaped() ever writes).
bool terminal_safe(const std::string& s) {
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
  }
  return text::escaped(s) == s;  // valid UTF-8 without a C1 character
}

TEST(Escape, ControlCharactersAndStrayBytesAreEscapedTheRestKept) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  const Case cases[] = {
      {"plain text", "net.toml", "net.toml"},
      {"an OSC 52 clipboard write", "x\x1b]52;c;aGk=\x07y", "x\\u001B]52;c;aGk=\\u0007y"},
      {"tab, line feed, carriage return", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\u0000b\\u007F"},
      {"C1 CSI as a character (U+009B)",
       "a\xc2\x9b"
       "2J",
       "a\\u009B2J"},
      {"C1 first and last", "\xc2\x80\xc2\x9f", "\\u0080\\u009F"},
      {"the first character after C1 is kept", "\xc2\xa0\xc2\xb5", "\xc2\xa0\xc2\xb5"},
      {"C1 CSI as a raw byte",
       "a\x9b"
       "2J",
       "a\\x9B2J"},
      {"a lone lead byte", "\xc3", "\\xC3"},
      {"a sequence cut short", "\xe2\x82", "\\xE2\\x82"},
      {"an overlong ESC", "\xc0\x9b", "\\xC0\\x9B"},
      {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"Greek, a box line, an emoji", "\xce\xbc\xe2\x94\x80\xf0\x9f\x98\x80",
       "\xce\xbc\xe2\x94\x80\xf0\x9f\x98\x80"},
      {"backslashes and quotes kept", "a\\u001B\"b", "a\\u001B\"b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = text::escaped(c.in);
    EXPECT_EQ(got, c.out);
    EXPECT_TRUE(terminal_safe(got));
    EXPECT_EQ(text::escaped(got), got) << "escaping twice changed it";
  }
}

TEST(Escape, QuotedIsATomlStringCutAtSixtyCharacters) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  const std::string sixty(60, 'k');
  const std::string mus = [] {
    std::string s;
    for (int i = 0; i < 70; ++i) s += "\xce\xbc";
    return s;
  }();
  std::string sixty_mus;
  for (int i = 0; i < 60; ++i) sixty_mus += "\xce\xbc";
  const Case cases[] = {
      {"a key", "labell", "\"labell\""},
      {"quotes and backslashes", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"control characters", "a\x1b[2Jb", "\"a\\u001B[2Jb\""},
      {"60 characters: whole", sixty, "\"" + sixty + "\""},
      {"61 characters: cut", sixty + "z", "\"" + sixty + "\" (cut: 60 of 61 characters)"},
      {"cut in characters, not bytes", mus, "\"" + sixty_mus + "\" (cut: 60 of 70 characters)"},
      {"an escape counts one character", std::string(59, 'k') + "\x1b" + "tail",
       "\"" + std::string(59, 'k') + "\\u001B\" (cut: 60 of 64 characters)"},
      {"a stray byte counts one character", std::string(60, 'k') + "\x9b",
       "\"" + sixty + "\" (cut: 60 of 61 characters)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text::quoted(c.in), c.out);
  }
  EXPECT_EQ(text::quoted("abcdef", 3), "\"abc\" (cut: 3 of 6 characters)");
}

TEST(Escape, CharactersAreCountedAsTheyShow) {
  EXPECT_EQ(text::char_count(""), 0u);
  EXPECT_EQ(text::char_count("a\xce\xbc\xf0\x9f\x98\x80"), 3u);
  EXPECT_EQ(text::char_count("\xe2\x82"), 2u) << "a cut sequence is two bytes shown";
  EXPECT_EQ(text::first_chars("a\xce\xbc"
                              "b",
                              2),
            "a\xce\xbc");
  EXPECT_EQ(text::first_chars("ab", 5), "ab");
}

}  // namespace
