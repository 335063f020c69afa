// What changed between two frames of the emulated screen, as runs of cells
// on a row: the terminal backend sends only these (frame_bytes.h), since
// the terminal already shows every other cell as it was last sent.
#pragma once

#include <vector>

#include "console/screen.h"

namespace con {

// Cells first to last (1-based columns, both inclusive) of row `row`.
struct Span {
  int row = 1, first = 1, last = 1;
  bool operator==(const Span&) const = default;
};

// Fills `spans` (cleared first) with the maximal runs of cells in which
// `next` differs from `before`, row by row from the top, left to right. Every
// cell of a span differs; every cell outside all spans is equal. Cursor,
// window and attribute for new text are not cells and are not compared.
void changed_spans(const Screen& before, const Screen& next, std::vector<Span>& spans);

}  // namespace con
