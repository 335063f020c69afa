// The hard copy's row 25 from outside input: SOURCE_DATE_EPOCH (the bytes up
// to the first NUL) and the document's name (the rest). The date is the
// variable's when it is decimal digits naming a time up to the year 9999,
// the clock's when it holds anything but digits; the footer always keeps to
// 79 columns with its version, its two dots and its date, and is UTF-8
// that a terminal can take as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "screen/status_line.h"
#include "text/escape.h"
#include "text/screen_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(bytes, 0, size);
  std::size_t cut = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : size;
  std::string value(bytes, cut);
  std::string name = cut < size ? std::string(bytes + cut + 1, size - cut - 1) : "";

  ::setenv("SOURCE_DATE_EPOCH", value.c_str(), 1);
  std::time_t before = std::time(nullptr);
  std::time_t when = vespad::hard_copy_time();
  std::time_t after = std::time(nullptr);
  bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
  bool from_clock = when >= before && when <= after;
  if (!digits && !from_clock) std::abort();
  if (digits && value.size() <= 12) {
    long long seconds = std::stoll(value);
    if (seconds <= 253402300799LL && static_cast<long long>(when) != seconds) std::abort();
  }

  vespad::set_document_name(name);
  std::string footer = vespad::hard_copy_footer(when);
  if (text::char_count(footer) > 79 || footer.compare(0, 7, "vespad ") != 0) std::abort();
  // Valid UTF-8 without a control character, each character one cell.
  if (text::escaped(footer) != footer) std::abort();
  if (text::cells_of_utf8(footer, '?').size() != text::char_count(footer)) std::abort();
  std::size_t first = footer.find("\u00b7"), last = footer.rfind("\u00b7");
  if (first == std::string::npos || first == last) std::abort();
  if (footer.size() < 20 || footer.compare(footer.size() - 4, 4, " UTC") != 0) std::abort();
  return 0;
}
