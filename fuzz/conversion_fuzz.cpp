// The conversion of typed text to a number, against a reading of its own:
// the longest prefix of the text that fits the decimal grammar (blanks, an
// optional sign, digits with at most one point and at least one digit, then
// an optional exponent: e or E, an optional sign and at least one digit) is
// cut out here and handed to std::from_chars, which reads decimal exactly and
// knows no locale. A value beyond the range of a double reads as infinity in
// the program, one below the least normal double as 0; 0 and -0 count as
// equal. number_length must say how long that prefix was.
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "console/conversion.h"

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Expected {
  double value;
  std::size_t length;  // 0: no number
};

Expected expected_reading(const std::string& text) {
  const char* p = text.c_str();
  while (is_blank(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* start = p;
  bool point = false, digit = false;
  for (;; ++p) {
    if (is_digit(*p))
      digit = true;
    else if (*p == '.' && !point)
      point = true;
    else
      break;
  }
  if (!digit) return {0, 0};
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (is_digit(*q)) {
      while (is_digit(*q)) ++q;
      p = q;
    }
  }
  double value = 0;
  std::from_chars_result res = std::from_chars(start, p, value, std::chars_format::general);
  if (res.ptr != p) {
    std::fprintf(stderr, "conversion_fuzz: the reference read %td of %td characters of \"%.*s\"\n",
                 res.ptr - start, p - start, static_cast<int>(p - start), start);
    __builtin_trap();
  }
  std::size_t length = static_cast<std::size_t>(p - text.c_str());
  if (res.ec == std::errc::result_out_of_range) {
    // Too large or too small: which one, strtod tells (the fuzzer runs in
    // the C locale, so its decimal point is the point).
    std::string number(start, p);
    value = std::strtod(number.c_str(), nullptr);
    if (!std::isinf(value)) value = 0;
  }
  if (value != 0 && std::fabs(value) < DBL_MIN) value = 0;  // a subnormal counts as 0
  return {negative ? -value : value, length};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The program hands the conversion a NUL-terminated text.
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(text.find('\0') == std::string::npos ? size : text.find('\0'));
  double got = vespad::text_to_double(text.c_str());
  Expected expected = expected_reading(text);
  double want = expected.value;
  std::size_t length = vespad::number_length(text.c_str());
  if (length != expected.length) {
    std::fprintf(stderr, "conversion_fuzz: \"%s\": number_length %zu, the number took %zu\n",
                 text.c_str(), length, expected.length);
    __builtin_trap();
  }
  bool same = (got == 0 && want == 0) ||
              (std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(want));
  if (!same) {
    std::fprintf(stderr, "conversion_fuzz: \"%s\" read as %.17g (%a), decimal reading %.17g (%a)\n",
                 text.c_str(), got, got, want, want);
    __builtin_trap();
  }
  return 0;
}
