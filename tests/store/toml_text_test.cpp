// The one writer of a TOML string every file of the program goes through:
// what it escapes, what it leaves, and that the parser reads each string
// back as it was, a network file's label and measurement among them.
#include "store/toml_text.h"

#include <gtest/gtest.h>

#include <string>

#include "model/model.h"
#include "store/network_file.h"

namespace {

struct Case {
  const char* name;
  std::string utf8, written;
};

const Case kCases[] = {
    {"plain", "tower 2", "\"tower 2\""},
    {"empty", "", "\"\""},
    {"a quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
    {"a backslash", "C:\\sweeps\\a.s1p", "\"C:\\\\sweeps\\\\a.s1p\""},
    {"a backslash before a quote", "\\\"", "\"\\\\\\\"\""},
    {"control codes", std::string("a\x01\tb\nc\x1b[2J\x7f", 11) + std::string(1, '\0'),
     "\"a\\u0001\\u0009b\\u000Ac\\u001B[2J\\u007F\\u0000\""},
    {"non-ASCII as it is", "g\xc3\xb3ne \xe2\x98\xba \xf0\x9f\x93\xa1",
     "\"g\xc3\xb3ne \xe2\x98\xba \xf0\x9f\x93\xa1\""},
    {"an apostrophe and a hash", "it's #1", "\"it's #1\""},
};

TEST(TomlString, EscapesQuotesBackslashesAndControlCodesOnly) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store::toml_string(c.utf8), c.written);
  }
}

// Each string, written as a network file's measurement, reads back through
// the parser byte for byte, and the file it is in is written again the
// same.
TEST(TomlString, ReadsBackThroughTheParser) {
  for (const Case& c : kCases) {
    if (c.utf8.empty()) continue;  // no measurement is written for none
    SCOPED_TRACE(c.name);
    vespad::Model m;
    m.measurement = c.utf8;
    m.loads[0] = {1.0, 50, 0};
    const std::string text = store::format_network(m);
    EXPECT_NE(text.find("measurement = " + c.written + "\n"), std::string::npos) << text;
    vespad::Model back;
    std::string error;
    ASSERT_TRUE(store::parse_network(text, "t.toml", back, error)) << error << "\n" << text;
    EXPECT_EQ(back.measurement, c.utf8);
    EXPECT_EQ(store::format_network(back), text);
  }
}

// A label is PC text, written as its characters (code 127 is the PC's
// house, never a control code), a quote and a backslash through the same
// writer.
TEST(TomlString, ALabelIsWrittenByTheSameWriter) {
  vespad::Model m;
  const std::string label = "\"\\ tower\x7f\xe6";
  m.label = label;
  const std::string text = store::format_network(m);
  const std::string written = "label = " + store::toml_string(store::label_to_utf8(label)) + "\n";
  EXPECT_NE(text.find(written), std::string::npos) << text;
  EXPECT_NE(text.find("label = \"\\\"\\\\ tower\xe2\x8c\x82\xc2\xb5\"\n"), std::string::npos)
      << text;
  vespad::Model back;
  std::string error;
  ASSERT_TRUE(store::parse_network(text, "t.toml", back, error)) << error;
  EXPECT_EQ(back.label, m.label);
}

}  // namespace
