// Makes flock(2) fail in this test program, as on a file system that cannot
// lock (a network file system without its lock daemon): the program's own
// flock stands in for the C library's and passes calls through until told
// otherwise.
#pragma once

namespace test {

// While one lives, every flock fails with `err` (ENOLCK by default).
class FlockFails {
 public:
  explicit FlockFails(int err = 0);
  ~FlockFails();
  FlockFails(const FlockFails&) = delete;
  FlockFails& operator=(const FlockFails&) = delete;
};

}  // namespace test
