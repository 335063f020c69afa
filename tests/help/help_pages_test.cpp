/*
 * Checks the help pages' text against the room a page has on the screen and against what the
 * program and its manual say of it. The tests read one table, indexed by page and then by line,
 * both from 0, while the titles, the traces and the topic list count pages from 1, hence the +1
 * and -1 where the two meet. One test also reads the manual, from the path in VESPAD_MANUAL_PAGE.
 * The table is only read, so the tests can run in any order.
 */
#include "help/help_pages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <type_traits>

#include "help/page_checks.h"

namespace {

using help_test::page_holds;
using vespad::help_page_text;
using vespad::kHelpLines;
using vespad::kHelpPages;
using vespad::kHelpWidth;

// Joins the lines of page pg, counted from 0, with a newline after each. A phrase that a page
// breaks across two lines is therefore not found, so the phrases looked for have to stand within
// one line.
std::string page_text(int pg) {
  std::string all;
  for (const auto& line : help_page_text[pg]) all += std::string(line) + "\n";
  return all;
}

// Every line must fill its row exactly: one character short and the next line
// starts in the wrong column, one too many and the page scrolls.
TEST(HelpPages, EveryLineIsEightyPrintableCharactersAndEndsInNul) {
  for (int pg = 0; pg < kHelpPages; ++pg) {
    for (int ln = 0; ln < kHelpLines; ++ln) {
      SCOPED_TRACE("page " + std::to_string(pg + 1) + ", line " + std::to_string(ln + 1));
      const char* line = help_page_text[pg][ln];
      EXPECT_EQ(line[kHelpWidth], '\0');
      // The check above looks at one position alone. A text of 79 characters followed by two NULs
      // would pass it; its length of 79 fails here.
      EXPECT_EQ(std::strlen(line), static_cast<std::size_t>(kHelpWidth));
      for (int c = 0; c < kHelpWidth; ++c) {
        // Where char is signed, a code such as 200 would read as -56. It would be refused just the
        // same, but the message would print the wrong code.
        unsigned char code = static_cast<unsigned char>(line[c]);
        EXPECT_TRUE(code >= 32 && code <= 126) << "code " << int(code) << " in column " << c + 1;
      }
    }
  }
}

TEST(HelpPages, EachPageShowsItsNumberInItsTitleLine) {
  for (int pg = 0; pg < kHelpPages; ++pg) {
    SCOPED_TRACE("page " + std::to_string(pg + 1));
    std::string title = help_page_text[pg][0];
    EXPECT_NE(title.find("Page " + std::to_string(pg + 1) + " of " + std::to_string(kHelpPages)),
              std::string::npos)
        << title;
  }
}

// The manual counts the help's pages in words ("An eight-page help text",
// "The eight pages cover"): each count it gives is the number of pages the
// table holds, and it gives at least one.
TEST(HelpPages, TheManualCountsThePagesTheTableHolds) {
  constexpr std::size_t pages = std::extent_v<decltype(help_page_text)>;
  const char* const words[] = {"zero",  "one",   "two",  "three", "four",   "five",  "six",
                               "seven", "eight", "nine", "ten",   "eleven", "twelve"};
  // Guards words[pages] below: the list runs from zero to twelve, so a table of 13 pages stops
  // here and does not read past its end.
  ASSERT_LT(pages, std::size(words));
  std::ifstream in(VESPAD_MANUAL_PAGE);
  ASSERT_TRUE(in) << VESPAD_MANUAL_PAGE;
  const std::string manual{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The first group is the number word alone: "An eight-page help text" gives "eight". It takes
  // letters, so a count written in digits does not match.
  const std::regex count(R"(\b([A-Za-z]+)(-page help| pages cover))");
  int found = 0;
  for (auto m = std::sregex_iterator(manual.begin(), manual.end(), count);
       m != std::sregex_iterator(); ++m, ++found) {
    std::string word = (*m)[1];
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(word, words[pages]) << "in \"" << m->str() << "\"";
  }
  // A manual in which the pattern matches nothing would pass the loop without one comparison, so
  // at least one match is required.
  EXPECT_GE(found, 1) << "the manual gives the count";
}

// F1 on the pages opens these: their titles are about those pages.
TEST(HelpPages, ThePagesF1OpensOnThePagesAreAboutThem) {
  EXPECT_NE(std::string(help_page_text[vespad::kHelpPageOfChartAndDetails][0])
                .find("THE CHART AND THE DETAILS"),
            std::string::npos);
  EXPECT_NE(std::string(help_page_text[vespad::kHelpPageOfBand][0]).find("THE BAND"),
            std::string::npos);
}

// The topics in their order, each by a phrase a reader would look for.
TEST(HelpPages, CoverTheirTopicsInOrder) {
  struct Row {
    int page;
    const char* phrase;
  } rows[] = {
      {1, "TRIAL AND ERROR"},
      {1, "Smith chart"},
      {1, "broadcast engineers"},
      {2, "THE METHOD"},
      {2, "three load points"},
      {2, "susceptance"},
      {2, "phase shift"},
      {2, "subtracted"},
      {2, "low-pass"},
      {2, "unless F5"},
      {3, "first"},
      {3, "ROW 25"},
      {3, "F1 help"},
      {3, "MAIN MENU"},
      {3, "side bar"},
      {3, "Ctrl+P"},
      {3, "vespad-print.txt"},
      {3, "LABEL"},
      {3, "72 characters"},
      {3, ".5-500 MHz"},
      {3, ".01-10K ohms"},
      {3, "-10K to"},
      {3, "Z0"},
      {4, "ENTERING AND EDITING ELEMENTS"},
      {4, "Six elements"},
      {4, "uh (mh)"},
      {4, "F5 makes it follow"},
      {4, "handbooks"},
      {4, "frequency instead (page 8)"},
      {5, "KEEPING AND RESUMING THE WORK"},
      {5, "vespad FILE"},
      {5, "vespad/sessions/"},
      {5, "--resume     "},
      {5, "brings back the newest not in use (=N: the N-th"},
      {5, "with FILE, into that new file"},
      {5, "Ctrl+U"},
      {5, "Ctrl+R"},
      {5, "--print FILE"},
      {6, "F2  THE SMITH CHART"},
      {6, "Alt+1 to Alt+7"},
      {6, "0.001 to 1000 kW"},
      {6, "lossless"},
      {6, "PgDn and PgUp turn them"},
      {6, "ratings"},
      {6, "|X|/Q"},
      {6, "E an element's own Q"},
      {6, "0 to 300 %"},
      {7, "F4  TUNE"},
      {7, "PgUp and PgDn by +10 %"},
      {7, "Esc puts back"},
      {7, "-170 to +170 degrees, not 0"},
      {7, "C for the current phase"},
      {7, "0 ohms or open is left out"},
      {7, "VSWR 1.00"},
      {8, "X*f/fe when inductive"},
      {8, "X*fe/f when capacitive"},
      {8, "REACTANCES FOLLOW FREQUENCY"},
      {8, "follow_frequency = true"},
      {8, "load current over the input current"},
      {8, "load voltage over the input voltage"},
      {8, "less the load's angle"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("page ") + std::to_string(row.page) + ": " + row.phrase);
    // Only the page is tested: the phrases of one page are found in whatever order they stand on
    // it.
    EXPECT_NE(page_text(row.page - 1).find(row.phrase), std::string::npos);
  }
}

}  // namespace
