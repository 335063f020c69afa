// Feeds the key decoder arbitrary bytes with pauses between them and checks
// what every reader of it relies on.
//
// Input: a first byte whose lowest bit says whether the terminal is UTF-8,
// then groups of nine bytes. The first byte of a group is a mask, the other
// eight are fed to the decoder; after the i-th of them timeout() is called if
// bit i of the mask is set (the terminal fell silent for the Esc delay). A
// last, shorter group works the same way.
//
// Checked: outside a paste every code is 0..255 or kUnshowable, and every 0
// is followed by a known scan code or by 3 (Ctrl+@); kUnshowable comes only
// from a UTF-8 terminal; pastes are kPasteBegin, at most kMaxPastedCodes
// printable codes, tabs (they part a pasted row) or kUnshowable, then
// kPasteEnd, never nested; the held
// bytes stay within kMaxHeld; after enough silence every paste is closed,
// the decoder holds nothing and decodes a key as it should, whatever came
// before.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/key_codes.h"
#include "console/key_decoder.h"

namespace {

namespace key = con::key;

bool known_scan_code(int c) {
  return c == 3 || (c >= 59 && c <= 68) || c == 71 || c == 72 || c == 73 || c == 75 || c == 77 ||
         (c >= 79 && c <= 83) || c == 133 || c == 134;
}

void fail(const char* what) {
  std::fprintf(stderr, "key decoder: %s\n", what);
  std::abort();
}

bool printable(int c, bool utf8) {
  return (c >= 32 && c <= 126) || (c >= 128 && c <= 255) || (utf8 && c == key::kUnshowable);
}

void check_codes(const std::vector<int>& out, bool utf8) {
  bool in_paste = false;
  int pasted = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int c = out[i];
    if (in_paste) {
      if (c == key::kPasteEnd) {
        in_paste = false;
      } else if (c != '\t' && !printable(c, utf8)) {
        fail("a code inside a paste that is not printable text");
      } else if (++pasted > con::KeyDecoder::kMaxPastedCodes) {
        fail("more pasted codes than the bound");
      }
      continue;
    }
    if (c == key::kPasteBegin) {
      in_paste = true;
      pasted = 0;
    } else if (c == key::kPasteEnd) {
      fail("a paste's end without its beginning");
    } else if (c == key::kUnshowable) {
      if (!utf8) fail("kUnshowable from a terminal that is not UTF-8");
    } else if (c < 0 || c > 255) {
      fail("code outside 0..255");
    } else if (c == 0) {
      if (i + 1 == out.size()) fail("0 without a scan code");
      if (!known_scan_code(out[i + 1])) fail("0 followed by an unknown scan code");
      ++i;
    }
  }
  if (in_paste) fail("a paste left open after the silence");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 1u) != 0;
  con::KeyDecoder d;
  d.set_utf8(utf8);
  std::vector<int> out;
  std::size_t i = 1;
  while (i < size) {
    std::uint8_t mask = data[i++];
    for (int bit = 0; bit < 8 && i < size; ++bit) {
      d.feed(data[i++], out);
      if (d.held() > con::KeyDecoder::kMaxHeld) fail("held bytes beyond the bound");
      if (mask & (1u << bit)) d.timeout(out);
    }
  }
  // The stream may stop anywhere; what it left pending settles with time.
  const int silence = con::KeyDecoder::kPasteIdleTimeouts + con::KeyDecoder::kLateTailTimeouts + 1;
  for (int t = 0; t < silence && d.pending(); ++t) d.timeout(out);
  if (d.pending()) fail("still pending after a second of silence");
  check_codes(out, utf8);
  // The characters reported beside the codes: in order, each at a code that
  // is a character's (a PC code, '-', kUnshowable), a valid code point
  // above ASCII, and none without UTF-8.
  std::size_t after = 0;
  for (auto [at, cp] : d.take_typed()) {
    if (!utf8) fail("a character reported without UTF-8");
    if (at < after || at >= out.size()) fail("a character reported out of place");
    after = at + 1;
    const int c = out[at];
    if (!(c == '-' || (c >= 128 && c <= 255) || c == con::key::kUnshowable))
      fail("a character reported at a code that is none");
    if (cp < 0x80 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      fail("a character reported that UTF-8 cannot be");
  }

  std::vector<int> probe;
  for (std::uint8_t b : {std::uint8_t{27}, std::uint8_t{'['}, std::uint8_t{'A'}, std::uint8_t{'q'}})
    d.feed(b, probe);
  if (probe != std::vector<int>{0, 72, 'q'}) fail("keys after silence are not decoded");
  return 0;
}
