#include "console/scripted_backend.h"

namespace con {

int ScriptedBackend::show_and_wait(const Screen&) {
  ++waits_;
  if (next_ >= codes_.size()) throw InputEnded("script ended");
  return codes_[next_++];
}

std::vector<int> keys(const std::string& text) {
  std::vector<int> out;
  for (unsigned char c : text) out.push_back(c);
  return out;
}

std::vector<int> ext(int scan_code) {
  return {0, scan_code};
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace con
