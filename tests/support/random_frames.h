// Random frames of the kind the program draws, for the tests of what the
// terminal backend sends between two frames.
#pragma once

#include <random>

#include "console/screen.h"

namespace test {

// A change of the kind the program makes: a run of text on one row, a
// cleared rectangle, an attribute change, a single cell at an edge, or a
// whole page.
inline void change_frame(con::Screen& s, std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  switch (pick(0, 4)) {
    case 0: {  // text
      int r = pick(1, con::kRows), c = pick(1, con::kCols), n = pick(1, con::kCols - c + 1);
      for (int k = 0; k < n; ++k)
        s.at(c + k, r).ch = static_cast<std::uint16_t>(pick(0, 1) ? pick(32, 126) : pick(0, 255));
      break;
    }
    case 1: {  // a blanked rectangle
      int top = pick(1, con::kRows), left = pick(1, con::kCols);
      int bottom = pick(top, con::kRows), right = pick(left, con::kCols);
      for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) s.at(c, r) = con::Cell{};
      break;
    }
    case 2: {  // attributes only: the same character shown another way
      int r = pick(1, con::kRows), c = pick(1, con::kCols);
      s.at(c, r).attr = static_cast<std::uint8_t>(pick(0, 255));
      break;
    }
    case 3: {  // the corners and edges, where off-by-ones live
      const int cols[] = {1, con::kCols};
      const int rows[] = {1, con::kRows};
      s.at(cols[pick(0, 1)], rows[pick(0, 1)]).ch = static_cast<std::uint16_t>(pick(256, 0x28FF));
      break;
    }
    default:  // a page drawn over everything
      for (con::Cell& cell : s.cells) cell.ch = static_cast<std::uint16_t>(pick(32, 126));
      break;
  }
  // The cursor moves with most changes; it is not a cell.
  s.col = pick(1, con::kCols);
  s.row = pick(1, con::kRows);
}

}  // namespace test
