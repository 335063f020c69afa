// Feeds the key decoder arbitrary bytes with pauses between them and checks
// what every reader of it relies on.
//
// Input: groups of nine bytes. The first byte of a group is a mask, the
// other eight are fed to the decoder; after the i-th of them timeout() is
// called if bit i of the mask is set (the terminal fell silent for the Esc
// delay). A last, shorter group works the same way.
//
// Checked: every code is 0..255; every 0 is followed by a known scan code or
// by 3 (Ctrl+@); the held bytes stay within kMaxHeld; after enough silence
// the decoder holds nothing and decodes a key as it should, whatever came
// before.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/key_decoder.h"

namespace {

bool known_scan_code(int c) {
  return c == 3 || (c >= 59 && c <= 68) || c == 71 || c == 72 || c == 73 || c == 75 || c == 77 ||
         (c >= 79 && c <= 83) || c == 133 || c == 134;
}

void fail(const char* what) {
  std::fprintf(stderr, "key decoder: %s\n", what);
  std::abort();
}

void check_codes(const std::vector<int>& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] < 0 || out[i] > 255) fail("code outside 0..255");
    if (out[i] == 0) {
      if (i + 1 == out.size()) fail("0 without a scan code");
      if (!known_scan_code(out[i + 1])) fail("0 followed by an unknown scan code");
      ++i;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  con::KeyDecoder d;
  std::vector<int> out;
  std::size_t i = 0;
  while (i < size) {
    std::uint8_t mask = data[i++];
    for (int bit = 0; bit < 8 && i < size; ++bit) {
      d.feed(data[i++], out);
      if (d.held() > con::KeyDecoder::kMaxHeld) fail("held bytes beyond the bound");
      if (mask & (1u << bit)) d.timeout(out);
    }
  }
  // The stream may stop anywhere; what it left pending settles with time.
  for (int t = 0; t < con::KeyDecoder::kPasteIdleTimeouts && d.pending(); ++t) d.timeout(out);
  if (d.pending()) fail("still pending after a second of silence");
  check_codes(out);

  std::vector<int> probe;
  for (std::uint8_t b : {std::uint8_t{27}, std::uint8_t{'['}, std::uint8_t{'A'}, std::uint8_t{'q'}})
    d.feed(b, probe);
  if (probe != std::vector<int>{0, 72, 'q'}) fail("keys after silence are not decoded");
  return 0;
}
