// A backend for tests: key codes come from a list, and when the list runs out
// the run stops with InputEnded, which the test catches.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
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
  // How many times the program waited for a key (and so showed the screen).
  int waits() const { return waits_; }

 private:
  std::vector<int> codes_;
  std::size_t next_ = 0;
  int bells_ = 0;
  int waits_ = 0;
};

// Builds a key list: each character of `text` is one code ('\r' for Enter,
// '\x1b' for Esc, '\b' for Backspace).
std::vector<int> keys(const std::string& text);
// An extended key: 0 and then its scan code.
std::vector<int> ext(int scan_code);
// Concatenates key lists.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b);

}  // namespace con
