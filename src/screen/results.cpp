#include "screen/results.h"

#include <array>
#include <cmath>

#include "console/console.h"
#include "model/calc.h"
#include "model/cell_format.h"
#include "model/model.h"
#include "model/network.h"

namespace vespad {
namespace {

constexpr double kOverflow = 100000;
// Two blank result cells with their borders, from column 34 or 56.
constexpr const char* kBlankResults = "|          |          |";

}  // namespace

std::string swr_cells_text(double swr_value, double phase) {
  return "|" + cell_text(CellKind::vswr, swr_value) + "|" + cell_text(CellKind::phase, phase) + "|";
}

std::string input_cells_text(double r_value, double x_value) {
  bool finite = std::isfinite(r_value) && std::isfinite(x_value);
  if (!finite || (r_value >= kOverflow && std::fabs(x_value) >= kOverflow))
    return "| ****OVER | FLOW**** |";
  return "|" + cell_text(CellKind::input_r, r_value) + "|" + cell_text(CellKind::input_x, x_value) +
         "|";
}

bool calc_net() {
  std::array<PointResult, 4> results = calc_results(draft_model());
  bool results_shown = true;
  for (int p = 1; p <= kLoadPoints; ++p) {
    const PointResult& res = results[p];
    if (!res.computed) continue;
    int row = p + 19;
    if (!res.has_swr) {
      // Without Z0 there are no results: old ones must not stay as if current.
      results_shown = false;
      con::go_to(34, row);
      con::put_text(kBlankResults);
      con::go_to(56, row);
      con::put_text(kBlankResults);
      continue;
    }
    con::go_to(56, row);
    con::put_text(input_cells_text(res.r_in, res.x_in).c_str());
    con::go_to(34, row);
    con::put_text(swr_cells_text(res.swr, res.del).c_str());
  }
  return results_shown;
}

}  // namespace vespad
