// The eleven pages of built-in help: 24 lines a page, each line exactly 80
// printable characters (codes 32 to 126) and a terminating NUL.
#pragma once

namespace vespad {

inline constexpr int kHelpPages = 11;
inline constexpr int kHelpLines = 24;
inline constexpr int kHelpWidth = 80;

extern const char help_page_text[kHelpPages][kHelpLines][kHelpWidth + 1];

// The pages (from 0) about the pages shown over the data screen, where F1
// on each of them opens the help.
inline constexpr int kHelpPageOfChartAndDetails = 5;
inline constexpr int kHelpPageOfBand = 8;
inline constexpr int kHelpPageOfArray = 9;
inline constexpr int kHelpPageOfTraps = 10;

}  // namespace vespad
