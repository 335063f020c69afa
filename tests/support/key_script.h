// Key lists for driving the program through the scripted backend, shared by
// the tests, the fuzzers and the benchmarks.
#pragma once

#include <string>
#include <vector>

#include "console/scripted_backend.h"
#include "text/utf8.h"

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

// Each character of UTF-8 `text` typed as the terminal sends it (for the
// scripted backend: kTypedBase + its code point).
inline std::vector<int> typed_utf8(const std::string& text) {
  std::vector<int> out;
  for (std::size_t at = 0; at < text.size();) {
    const text::Decoded d = text::decode_utf8(text, at);
    out.push_back(kTypedBase + static_cast<int>(d.code_point));
    at += d.length;
  }
  return out;
}

// Concatenates key lists.
inline std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace con
