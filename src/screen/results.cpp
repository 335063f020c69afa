/*
 * Formats the computed SWR, phase and input impedance of the load points and writes them into
 * their result cells on a screen, one row per point.
 */
#include "screen/results.h"

#include <array>
#include <cmath>

#include "model/calc.h"
#include "model/cell_format.h"

namespace vespad {
namespace {

constexpr double kOverflow = 100000;
// Two blank result cells with their borders, from column 34 or 56.
constexpr const char* kBlankResults = "|          |          |";

}  // namespace

std::string swr_cells_text(double swr_value, double phase) {
  return "|" + cell_text(CellKind::vswr, swr_value) + "|" + cell_text(CellKind::phase, phase) + "|";
}

// Infinity or NaN in either value takes both cells. Finite values do so only when both reach the
// bound: 100000 and -250000 overflow, 250000 and 50 are formatted.
std::string input_cells_text(double r_value, double x_value) {
  bool finite = std::isfinite(r_value) && std::isfinite(x_value);
  if (!finite || (r_value >= kOverflow && std::fabs(x_value) >= kOverflow))
    return "| ****OVER | FLOW**** |";
  return "|" + cell_text(CellKind::input_r, r_value) + "|" + cell_text(CellKind::input_x, x_value) +
         "|";
}

// Returns false if a computed point has no SWR. A point not computed keeps its old cells and
// leaves the result unaffected.
bool draw_results(con::Screen& s, const Model& model) {
  std::array<PointResult, 4> results = calc_results(model);
  bool results_shown = true;
  for (int p = 1; p <= kLoadPoints; ++p) {
    const PointResult& res = results[static_cast<std::size_t>(p)];
    if (!res.computed) continue;
    // Point 1 goes to row 20; index 0 of the array is skipped.
    int row = p + 19;
    if (!res.has_swr) {
      // Without Z0 there are no results: old ones must not stay as if current.
      results_shown = false;
      con::move_cursor(s, 34, row);
      con::put_text(s, kBlankResults);
      con::move_cursor(s, 56, row);
      con::put_text(s, kBlankResults);
      continue;
    }
    con::move_cursor(s, 56, row);
    con::put_text(s, input_cells_text(res.r_in, res.x_in));
    con::move_cursor(s, 34, row);
    con::put_text(s, swr_cells_text(res.swr, res.del));
  }
  return results_shown;
}

}  // namespace vespad
