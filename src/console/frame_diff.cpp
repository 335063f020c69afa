#include "console/frame_diff.h"

#include <algorithm>

namespace con {

void changed_spans(const Screen& before, const Screen& next, std::vector<Span>& spans) {
  spans.clear();
  for (int r = 1; r <= kRows; ++r) {
    const Cell* old_row = &before.cells[static_cast<std::size_t>((r - 1) * kCols)];
    const Cell* new_row = &next.cells[static_cast<std::size_t>((r - 1) * kCols)];
    // Most rows of most frames are unchanged: one pass over the row first.
    if (std::equal(old_row, old_row + kCols, new_row)) continue;
    int c = 0;
    while (c < kCols) {
      if (old_row[c] == new_row[c]) {
        ++c;
        continue;
      }
      const int first = c;
      while (c < kCols && !(old_row[c] == new_row[c])) ++c;
      spans.push_back({r, first + 1, c});
    }
  }
}

}  // namespace con
