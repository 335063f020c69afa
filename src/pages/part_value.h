// An element's part as the data screen shows it, for the pages and the CSV.
#pragma once

#include <string>

namespace vespad {

// The part of an element: the coil or capacitor of reactance `react` ohms
// at `freq_mhz`, in the unit the data screen's row 13 shows it in (uH, then
// mH; pF, then nF, uF), with the decimals it has there. `text` is that
// cell's eight columns of number (right-aligned); `value` is not finite where
// the cell overflows.
struct PartValue {
  double value = 0;
  const char* unit = "uH";  // uH, mH, pF, nF or uF
  int decimals = 3;
  std::string text;
};
PartValue part_value(double react, double freq_mhz);

}  // namespace vespad
