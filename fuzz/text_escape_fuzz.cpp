// Escaping text for messages, on any bytes: what comes out has no byte a
// terminal acts on (no C0, no DEL, no C1 as a character or a stray byte: it
// is valid UTF-8 that escaping leaves alone), escaping it again changes
// nothing, and a quote holds at most the characters it was allowed.
//
// The text module's UTF-8 and PC set on the same bytes: decoding takes every
// byte once, a valid character is exactly the UTF-8 of its code point, the
// byte-at-a-time reader completes the same characters, the screen's cells
// and PC text hold a character each and show what they were made of, and
// any 32-bit value encodes to UTF-8 that decodes to it (or to U+FFFD).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/escape.h"
#include "text/screen_text.h"
#include "text/utf8.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

bool no_c0_or_del(const std::string& s) {
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

void check_utf8(std::string_view in) {
  std::vector<char32_t> valid;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < in.size(); ++chars) {
    const text::Decoded d = text::decode_utf8(in, i);
    require(d.length >= 1 && i + d.length <= in.size());
    if (d.valid) {
      require(text::is_scalar(d.code_point));
      require(text::utf8_of(d.code_point) == in.substr(i, d.length));
      valid.push_back(d.code_point);
    } else {
      require(d.length == 1 && d.code_point == static_cast<unsigned char>(in[i]));
    }
    i += d.length;
  }
  require(chars == text::char_count(in));

  text::Utf8Reader reader;
  std::vector<char32_t> read;
  for (char c : in) {
    char32_t cp = 0;
    if (reader.feed(static_cast<std::uint8_t>(c), cp) == text::Utf8Reader::Step::character)
      read.push_back(cp);
  }
  require(read == valid);

  const std::vector<std::uint16_t> cells = text::cells_of_utf8(in, '?');
  require(cells.size() == chars);
  for (std::uint16_t cell : cells) require(text::cell_of(text::cell_glyph(cell)) == cell);
  const std::string pc = text::pc_text_of_utf8(in, '?');
  require(pc.size() == chars && pc.find('\0') == std::string::npos);
  require(text::pc_text_of_utf8(text::utf8_of_pc_text(pc), '?') == pc);

  for (std::size_t k = 0; k + 4 <= in.size() && k < 64; k += 4) {
    char32_t v = 0;
    for (std::size_t b = 0; b < 4; ++b) v = v << 8 | static_cast<unsigned char>(in[k + b]);
    const std::string u = text::utf8_of(v);
    const text::Decoded d = text::decode_utf8(u, 0);
    require(d.valid && d.length == u.size());
    require(d.code_point == (text::is_scalar(v) ? v : text::kReplacement));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string out = text::escaped(in);
  require(no_c0_or_del(out));
  require(text::escaped(out) == out);
  require(out.size() >= in.size() && out.size() <= 6 * in.size());
  // Text with nothing to escape comes out as it went in.
  if (in.find('\\') == std::string_view::npos && out.find('\\') == std::string::npos)
    require(out == in);

  const std::size_t max = size == 0 ? 0 : data[0] % 80;
  const std::string_view first = text::first_chars(in, max);
  const std::size_t count = text::char_count(in);
  require(in.substr(0, first.size()) == first);
  require(text::char_count(first) == (count < max ? count : max));
  const std::string q = text::quoted(in, max);
  require(no_c0_or_del(q) && text::escaped(q) == q);
  require(q.size() >= 2 && q.front() == '"');
  if (count > max)
    require(q.ends_with("\" (cut: " + std::to_string(max) + " of " + std::to_string(count) +
                        " characters)"));
  else
    require(q.back() == '"');
  check_utf8(in);
  return 0;
}
