#include "console/frame_diff.h"

#include <cstring>

namespace con {

namespace {

// Most rows of most frames are unchanged: a row is compared whole first, as
// bytes (a cell has no padding), and only a row that differs is walked cell
// by cell.
bool rows_equal(const Cell* a, const Cell* b) {
  return std::memcmp(a, b, sizeof(Cell) * kCols) == 0;
}

}  // namespace

void changed_spans(const Screen& before, const Screen& next, std::vector<Span>& spans) {
  spans.clear();
  for (int r = 1; r <= kRows; ++r) {
    const Cell* old_row = &before.cells[static_cast<std::size_t>((r - 1) * kCols)];
    const Cell* new_row = &next.cells[static_cast<std::size_t>((r - 1) * kCols)];
    if (rows_equal(old_row, new_row)) continue;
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
