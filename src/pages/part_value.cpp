#include "pages/part_value.h"

#include <cmath>

#include "model/cell_format.h"
#include "model/mismatch.h"

namespace vespad {

PartValue part_value(double react, double freq_mhz) {
  // As the data screen computes it, so that both show the same digits.
  const double pi = kPi;
  bool capacitor = react < 0;
  double base = capacitor ? std::fabs(1 / (pi * (std::fabs(react) * freq_mhz * 2000000))) * 1e12
                          : react / (pi * (freq_mhz * 2000000)) * 1e6;
  std::string cell = cell_text(capacitor ? CellKind::capacitance : CellKind::inductance, base);
  std::string unit = cell.substr(cell.size() - 2);
  static constexpr const char* kUnits[] = {"pF", "nF", "uF", "uH", "mH"};
  static constexpr const char* kCellUnits[] = {"pf", "nf", "uf", "uh", "mh"};
  PartValue out;
  out.text = cell.substr(0, cell.size() - 2);
  out.value = base;
  for (std::size_t k = 0; k < 5; ++k) {
    if (unit != kCellUnits[k]) continue;
    out.unit = kUnits[k];
    // Each unit is 1000 times the one before it in its row of the list.
    std::size_t first = capacitor ? 0 : 3;
    for (std::size_t u = first; u < k; ++u) out.value /= 1000;
  }
  // The cell shows its overflow text for a value that is not finite.
  if (!std::isfinite(base)) out.value = HUGE_VAL;
  out.decimals = std::fabs(out.value) > 1000 ? 1 : 3;
  return out;
}

}  // namespace vespad
