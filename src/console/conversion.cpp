#include "console/conversion.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vespad {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Significant digits kept; any beyond them only tell whether the rest is zero.
// 800 is more than the 767 a double's correct rounding can depend on.
constexpr int kMaxDigits = 800;

// The leading number of a text, taken apart: value = digits × 10^exponent.
struct Scanned {
  bool negative = false;
  char digits[kMaxDigits];
  int count = 0;
  long exponent = 0;
  bool inexact = false;  // non-zero digits were dropped after the ones kept
  bool any_digit = false;
  std::size_t length = 0;  // characters taken, leading blanks included; 0: no number
};

void scan(const char* text, Scanned& s) {
  const char* p = text;
  while (is_blank(*p)) ++p;
  if (*p == '+' || *p == '-') {
    s.negative = *p == '-';
    ++p;
  }
  bool point = false;
  for (;; ++p) {
    if (is_digit(*p)) {
      s.any_digit = true;
      if (s.count == 0 && *p == '0') {
        if (point) --s.exponent;  // a leading zero only places the point
      } else if (s.count < kMaxDigits) {
        s.digits[s.count++] = *p;
        if (point) --s.exponent;
      } else {
        if (!point) ++s.exponent;
        if (*p != '0') s.inexact = true;
      }
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!s.any_digit) return;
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
      s.exponent += exp_negative ? -e : e;
      p = q;
    }
  }
  s.length = static_cast<std::size_t>(p - text);
}

// The value of the scanned number, correctly rounded; ±infinity beyond the
// range of a double, 0 below the least normal double.
double decimal_value(const Scanned& s) {
  double zero = s.negative ? -0.0 : 0.0;
  if (s.count == 0) return zero;
  long exponent = s.exponent;
  long magnitude = exponent + s.count;  // the value lies below 10^magnitude
  if (magnitude > 310) return s.negative ? -HUGE_VAL : HUGE_VAL;  // far beyond DBL_MAX
  if (magnitude < -330) return zero;                              // below the least subnormal
  // Hand the library an integer mantissa and an exponent: a text with no
  // decimal point, so the locale's decimal point cannot change the reading,
  // and only digits, so no hexadecimal or infinity form can arise. Dropped
  // digits become one trailing 1, which rounds halfway cases the right way.
  char text[kMaxDigits + 32];
  int n = 0;
  for (; n < s.count; ++n) text[n] = s.digits[n];
  if (s.inexact) {
    text[n++] = '1';
    --exponent;
  }
  std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "e%ld", exponent);
  double value = std::strtod(text, nullptr);  // HUGE_VAL on overflow
  if (value < DBL_MIN) return zero;           // a subnormal result counts as an underflow
  return s.negative ? -value : value;
}

}  // namespace

double text_to_double(const char* text) {
  Scanned s;
  scan(text, s);
  if (!s.any_digit) return 0.0;
  return decimal_value(s);
}

std::size_t number_length(const char* text) {
  Scanned s;
  scan(text, s);
  return s.length;
}

std::string reading_note(const char* text) {
  std::size_t length = number_length(text);
  if (length == 0) return {};
  std::string rest = text + length;
  while (!rest.empty() && is_blank(rest.back())) rest.pop_back();
  if (rest.empty()) return {};
  std::size_t first = 0;
  while (is_blank(text[first])) ++first;
  return "read " + std::string(text + first, length - first) + "; ignored \"" + rest + "\"";
}

}  // namespace vespad
