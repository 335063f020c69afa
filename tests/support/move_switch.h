// Stands in for unlink(2) and renameat2(2) in this test program, as
// flock_switch does for flock: calls pass through until told otherwise.
// A failing unlink shows what a run killed right after a link would leave;
// a renameat2 refused with EINVAL, a file system that cannot rename
// without replacing.
#pragma once

namespace test {

// While one lives, every unlink fails with EIO and removes nothing.
class UnlinkFails {
 public:
  UnlinkFails();
  ~UnlinkFails();
  UnlinkFails(const UnlinkFails&) = delete;
  UnlinkFails& operator=(const UnlinkFails&) = delete;
};

// While one lives, every renameat2 fails with `err` and moves nothing.
class RenameFails {
 public:
  explicit RenameFails(int err);
  ~RenameFails();
  RenameFails(const RenameFails&) = delete;
  RenameFails& operator=(const RenameFails&) = delete;
};

}  // namespace test
