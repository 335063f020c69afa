// Key lists for driving the program through the scripted backend, shared by
// the tests, the fuzzers and the benchmarks.
#pragma once

#include <string>
#include <vector>

namespace con {

// Each character of `text` is one code ('\r' for Enter, '\x1b' for Esc,
// '\b' for Backspace); bytes of 128 and above are codes 128 to 255.
inline std::vector<int> keys(const std::string& text) {
  std::vector<int> out;
  for (unsigned char c : text) out.push_back(c);
  return out;
}

// An extended key: 0 and then its scan code.
inline std::vector<int> extended_key(int scan_code) {
  return {0, scan_code};
}

// Concatenates key lists.
inline std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace con
