// A backend for tests: key codes come from a list, and when the list runs out
// the run stops with InputEnded, which the test catches.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "console/backend.h"

namespace con {

class ScriptedBackend : public Backend {
 public:
  explicit ScriptedBackend(std::vector<int> codes = {}) : codes_(std::move(codes)) {}

  int show_and_wait(const Screen& screen) override;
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
};

}  // namespace con
