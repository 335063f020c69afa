/*
 * Tests a value against one Limit and words the refusal from the same fields.
 */
#include "model/limits.h"

#include <cmath>
#include <cstdio>

namespace vespad {

bool Limit::allows(double v) const {
  if (!std::isfinite(v)) return false;
  if (v == 0 && !zero_allowed) return false;
  if (low_open ? !(v > low) : !(v >= low)) return false;
  return v <= high;
}

namespace {

// A limit as people write it: 0.5, 10000, -170.
std::string number_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

}  // namespace

std::string Limit::describe() const {
  std::string text = std::string(name) + " must be ";
  // Doubling a bound overflows only if it lies beyond half the largest double, as both of the
  // reactance's do; printing such a bound would show 1.797693135e+308, so the text names no range.
  if (!zero_allowed && low < 0 && high > 0 && std::isinf(low * 2) && std::isinf(high * 2))
    return text + "a number other than 0 (" + unit + ")";
  if (low_open)
    text += "above " + number_text(low) + " and at most " + number_text(high);
  else
    text += number_text(low) + " to " + number_text(high);
  if (*unit != 0) text += std::string(" ") + unit;
  if (!zero_allowed) text += ", not 0";
  return text;
}

}  // namespace vespad
