// The conversion of typed text to a number: the decimal grammar, correct
// rounding, what happens beyond the range of a double, and how much of a text
// the number took.
#include "console/conversion.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using vespad::number_length;
using vespad::reading_note;
using vespad::text_to_double;

TEST(Conversion, DecimalTexts) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"12.5", 12.5},     {" 5", 5},
      {".5", 0.5},        {"1e3", 1000},
      {"-3.3k", -3.3},    {"5e", 5},
      {"abc", 0},         {"", 0},
      {"       ", 0},     {".", 0},
      {"-", 0},           {"+7", 7},
      {"12abc", 12},      {"1.2.3", 1.2},
      {"5.", 5},          {"1E+2", 100},
      {"2e-3", 0.002},    {"1e+", 1},
      {"0x10", 0},        {"inf", 0},
      {"nan", 0},         {"infinity", 0},
      {"-10000", -10000}, {"0.01", 0.01},
      {"1,5", 1},         {"1e308", 1e308},
      {"1e-300", 1e-300}, {"-1e-300", -1e-300},
      {"00012", 12},      {"0.000000000000000000001e21", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(text_to_double(c.text), c.value);
  }
}

// Beyond the range of a double the reading is infinite, so every range check
// refuses it; below the least normal double it is 0, so it counts as no
// number (a reactance of 1e-320 is refused like 0).
TEST(Conversion, OverflowIsInfiniteAndUnderflowIsZero) {
  std::string largest = "17976931348623157" + std::string(292, '0');
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {
      {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL},
      {"1e309", HUGE_VAL},
      {"1e99999999999999999999", HUGE_VAL},
      {largest, DBL_MAX},
      {largest + "0", HUGE_VAL},
      // Rounds up past the largest double: 1.7976931348623159e308.
      {"17976931348623159" + std::string(292, '0'), HUGE_VAL},
      {"1e-400", 0},
      {"-1e-400", 0},
      {"1e-99999999999999999999", 0},
      {"4.9e-324", 0},
      {"1e-320", 0},
      {"-1e-310", 0},
      {"2.2250738585072014e-308", DBL_MIN},
      {"2.2250738585072009e-308", 0},  // the largest subnormal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text.substr(0, 30) + "\"");
    double got = text_to_double(c.text.c_str());
    EXPECT_EQ(got, c.value);
    EXPECT_FALSE(std::isnan(got));
  }
}

TEST(Conversion, CorrectlyRounded) {
  // Values whose nearest double a naive digit-by-digit sum would miss.
  EXPECT_EQ(text_to_double("0.1"), 0.1);
  EXPECT_EQ(text_to_double("9007199254740993"), 9007199254740992.0);
  EXPECT_EQ(text_to_double("123.456e-2"), 1.23456);
  std::string many_digits = "0." + std::string(1000, '3');
  EXPECT_EQ(text_to_double(many_digits.c_str()), 1.0 / 3);
  // Zeros before the first significant digit take no room among the digits kept.
  std::string zeros_first = "0." + std::string(900, '0') + "5e901";
  EXPECT_EQ(text_to_double(zeros_first.c_str()), 5);
  // A halfway case decided by a digit far beyond the ones kept.
  std::string halfway =
      "1.00000000000000011102230246251565404236316680908203125" + std::string(900, '0') + "1";
  EXPECT_EQ(text_to_double(halfway.c_str()), 1.0000000000000002);
  EXPECT_EQ(text_to_double(halfway.substr(0, halfway.size() - 1).c_str()), 1.0);
  std::string long_integer = "1" + std::string(900, '0') + "e-900";
  EXPECT_EQ(text_to_double(long_integer.c_str()), 1);
}

TEST(Conversion, NumberLengthAndReadingNote) {
  struct Case {
    const char* text;
    std::size_t length;
    const char* note;
  };
  const Case cases[] = {
      {"1,5", 1, "read 1; ignored \",5\""},
      {"  1,5     ", 3, "read 1; ignored \",5\""},
      {"-3.3k", 4, "read -3.3; ignored \"k\""},
      {"12.5      ", 4, ""},  // only the padding follows
      {"5e", 1, "read 5; ignored \"e\""},
      {"1e+", 1, "read 1; ignored \"e+\""},
      {"1e+3x", 4, "read 1e+3; ignored \"x\""},
      {"1.2.3", 3, "read 1.2; ignored \".3\""},
      {"0x10", 1, "read 0; ignored \"x10\""},
      {".5", 2, ""},
      {"abc", 0, ""},  // no number: nothing was read
      {"   ", 0, ""},
      {"-", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(number_length(c.text), c.length);
    EXPECT_EQ(reading_note(c.text), c.note);
  }
}

// Makes a locale whose decimal point is a comma available to setlocale: an
// installed one, or one compiled with localedef into `made`, a temporary
// directory the caller removes.
bool use_comma_locale(std::string& made) {
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) return true;
  char dir[] = "/tmp/vespad-locale-XXXXXX";
  if (!mkdtemp(dir)) return false;
  made = dir;
  std::string command =
      std::string("localedef -i de_DE -f UTF-8 ") + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  setenv("LOCPATH", dir, 1);
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(Conversion, IgnoresTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  std::string made;
  bool have = use_comma_locale(made);
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      if (!dir.empty()) std::filesystem::remove_all(dir);
    }
  } cleanup{made};
  if (!have) GTEST_SKIP() << "no locale with a decimal comma can be had here";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(text_to_double("2.5"), 2.5);
  EXPECT_EQ(text_to_double("2,5"), 2);
  EXPECT_EQ(text_to_double("-1.25e-2"), -0.0125);
  EXPECT_EQ(text_to_double("1e400"), HUGE_VAL);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
