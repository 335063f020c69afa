// The runs of changed cells that the terminal backend hands curses: copied
// onto the last frame, they must give the next frame exactly, over long
// random sequences of frames, and they must hold no cell that did not change.
#include "console/frame_diff.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/random_frames.h"

namespace {

using con::kCols;
using con::kRows;
using con::Screen;
using con::Span;

// What curses holds after the backend copied `spans` of `next` into it.
void apply(Screen& held, const Screen& next, const std::vector<Span>& spans) {
  for (const Span& s : spans)
    for (int c = s.first; c <= s.last; ++c) held.at(c, s.row) = next.at(c, s.row);
}

TEST(FrameDiff, RandomFramesCopiedAsSpansGiveTheNextFrame) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    Screen held;  // what curses holds
    Screen frame;
    std::vector<Span> spans;
    for (int step = 0; step < 200; ++step) {
      Screen next = frame;
      for (int k = std::uniform_int_distribution<int>(0, 3)(rng); k > 0; --k)
        test::change_frame(next, rng);
      con::changed_spans(held, next, spans);
      for (const Span& s : spans) {
        ASSERT_GE(s.row, 1);
        ASSERT_LE(s.row, kRows);
        ASSERT_GE(s.first, 1);
        ASSERT_LE(s.first, s.last);
        ASSERT_LE(s.last, kCols);
        for (int c = s.first; c <= s.last; ++c)
          ASSERT_NE(held.at(c, s.row), next.at(c, s.row))
              << "row " << s.row << " column " << c << " is handed over unchanged";
      }
      apply(held, next, spans);
      ASSERT_EQ(held.cells, next.cells) << "after step " << step;
      frame = next;
    }
  }
}

TEST(FrameDiff, RunsAreMaximalAndInOrder) {
  Screen before;
  Screen next = before;
  // Row 1: columns 1-3 and 5 (4 unchanged between them); row 25: the last
  // column alone; row 7: the whole row.
  for (int c : {1, 2, 3, 5}) next.at(c, 1).ch = 'x';
  next.at(kCols, kRows).attr = 0x70;
  for (int c = 1; c <= kCols; ++c) next.at(c, 7).ch = '-';
  std::vector<Span> spans{{9, 9, 9}};  // left over from an earlier frame
  con::changed_spans(before, next, spans);
  const std::vector<Span> want = {{1, 1, 3}, {1, 5, 5}, {7, 1, kCols}, {kRows, kCols, kCols}};
  EXPECT_EQ(spans, want);

  con::changed_spans(next, next, spans);
  EXPECT_TRUE(spans.empty()) << "an unchanged frame hands curses nothing";
}

}  // namespace
