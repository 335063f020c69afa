// A backend for tests: key codes come from a list, and when the list runs out
// the run stops with InputEnded, which the test catches.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "console/backend.h"

namespace con {

// In a script, a character typed as UTF-8 (kTypedBase + its code point):
// handed out as the terminal's decoder hands it out, its PC code (a
// look-alike's too) or key::kUnshowable, with typed_character() saying it.
inline constexpr int kTypedBase = 0x1000000;

class ScriptedBackend : public Backend {
 public:
  explicit ScriptedBackend(std::vector<int> codes = {}) : codes_(std::move(codes)) {}

  int show_and_wait(const Screen& screen) override;
  char32_t typed_character() const override { return typed_; }
  void bell() override { ++bells_; }

  void add(const std::vector<int>& codes) {
    codes_.insert(codes_.end(), codes.begin(), codes.end());
  }
  int bells() const { return bells_; }
  std::size_t keys_left() const { return codes_.size() - next_; }

 private:
  std::vector<int> codes_;
  std::size_t next_ = 0;
  int bells_ = 0;
  char32_t typed_ = 0;
};

}  // namespace con
