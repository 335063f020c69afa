#include "console/conversion.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vespad {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Significant digits kept; any beyond them only tell whether the rest is zero.
// 800 is more than the 767 a double's correct rounding can depend on.
constexpr int kMaxDigits = 800;

// The value of digits × 10^exponent with the given sign, correctly rounded;
// `inexact` says that non-zero digits were dropped after the ones given. A
// value beyond the range of a double gives 0, as no number would.
double decimal_value(bool negative, const char* digits, int count, long exponent, bool inexact) {
  if (count == 0) return negative ? -0.0 : 0.0;
  long magnitude = exponent + count;                   // the value lies below 10^magnitude
  if (magnitude > 310) return 0.0;                     // far beyond DBL_MAX
  if (magnitude < -330) return negative ? -0.0 : 0.0;  // below the least subnormal
  // Hand the library an integer mantissa and an exponent: a text with no
  // decimal point, so the locale's decimal point cannot change the reading,
  // and only digits, so no hexadecimal or infinity form can arise. Dropped
  // digits become one trailing 1, which rounds halfway cases the right way.
  char text[kMaxDigits + 32];
  int n = 0;
  for (; n < count; ++n) text[n] = digits[n];
  if (inexact) {
    text[n++] = '1';
    --exponent;
  }
  std::snprintf(text + n, sizeof text - n, "e%ld", exponent);
  double value = std::strtod(text, nullptr);
  if (std::isinf(value)) return 0.0;
  return negative ? -value : value;
}

}  // namespace

double text_to_double(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // The significant digits before and after the point, as one string.
  char digits[kMaxDigits];
  int count = 0;
  long exponent = 0;  // value = digits × 10^exponent
  bool any_digit = false;
  bool point = false;
  bool inexact = false;
  for (;; ++p) {
    if (is_digit(*p)) {
      any_digit = true;
      if (count == 0 && *p == '0') {
        if (point) --exponent;  // a leading zero only places the point
      } else if (count < kMaxDigits) {
        digits[count++] = *p;
        if (point) --exponent;
      } else {
        if (!point) ++exponent;
        if (*p != '0') inexact = true;
      }
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool exp_negative = false;
    if (*q == '+' || *q == '-') {
      exp_negative = *q == '-';
      ++q;
    }
    if (is_digit(*q)) {
      long e = 0;
      for (; is_digit(*q); ++q)
        if (e < 100000) e = e * 10 + (*q - '0');
      exponent += exp_negative ? -e : e;
    }
  }
  return decimal_value(negative, digits, count, exponent, inexact);
}

}  // namespace vespad
