// Escaping text for messages, on any bytes: what comes out has no byte a
// terminal acts on (no C0, no DEL, no C1 as a character or a stray byte: it
// is valid UTF-8 that escaping leaves alone), escaping it again changes
// nothing, and a quote holds at most the characters it was allowed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/escape.h"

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
  return 0;
}
