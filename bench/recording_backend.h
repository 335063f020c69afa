// What the byte benchmarks share: a backend that hands the program its keys
// and keeps every screen it shows, so a step's changed cells can be counted.
#pragma once

#include <cstddef>
#include <vector>

#include "console/backend.h"
#include "console/screen.h"

namespace bench {

// Hands the program the keys and keeps the screen it shows before each.
class RecordingBackend : public con::Backend {
 public:
  explicit RecordingBackend(std::vector<int> codes) : codes_(std::move(codes)) {}
  int show_and_wait(const con::Screen& screen) override {
    seen_.push_back(screen);
    if (next_ == codes_.size()) throw con::InputEnded("end of the steps");
    return codes_[next_++];
  }
  void bell() override {}
  // The screen shown when the program asked for key number `k` (0-based).
  const con::Screen& before_key(std::size_t k) const { return seen_.at(k); }

 private:
  std::vector<int> codes_;
  std::size_t next_ = 0;
  std::vector<con::Screen> seen_;
};

// The bytes of code point `c` in UTF-8.
inline std::size_t utf8_bytes(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

}  // namespace bench
