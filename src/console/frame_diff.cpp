#include "console/frame_diff.h"

namespace con {

namespace {

// Most rows of most frames are unchanged: a row is compared whole first,
// without a branch a cell (so the compiler can do it many cells at a time),
// and only a row that differs is walked cell by cell. The members are
// compared, not the bytes: a cell has a byte of padding, which need not
// match between equal cells.
bool rows_equal(const Cell* a, const Cell* b) {
  unsigned differ = 0;
  for (int c = 0; c < kCols; ++c)
    differ |=
        static_cast<unsigned>(a[c].ch ^ b[c].ch) | static_cast<unsigned>(a[c].attr ^ b[c].attr);
  return differ == 0;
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
