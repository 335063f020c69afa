// The fit: the reactances that make the worst VSWR as low as it can be,
// over the load points or over the band, with the kinds, the order and the
// sign of every element kept, fixed elements left as they are, and each
// reactance within 1/20 to 20 times its present value. Pure: a problem in, a
// result out. The global phase: the present values and the best of a
// low-discrepancy spread of starts (Halton's sequence, fixed); from each,
// NLopt's subplex descents on a smooth bound of the worst reflection (its
// p-norm) and COBYLA on the worst as a constraint (its epigraph); the best
// found polished finely. Deterministic, and bounded in evaluations.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "band/band.h"
#include "model/ladder.h"

namespace vespad::fit {

// How far a reactance may go from its present value, either way.
inline constexpr double kRatioBound = 20;

enum class Over { points, band };

struct Problem {
  std::vector<Part> parts;  // load side first, with their Q
  std::vector<bool> fixed;  // one per part; a fixed part keeps its value
  double z0 = 0;
  Over over = Over::points;
  // Over the load points: the points and the calculation's mode.
  std::vector<band::LoadPointValue> points;
  Reactances how = Reactances::as_entered;
  // Over the band: the carrier and its offsets, parts as coils and
  // capacitors, the load as the band page has it; frequencies without a
  // value do not count.
  band::LoadModel band_load;
  double carrier_mhz = 0;
  band::Settings band;
};

struct Result {
  std::vector<Part> parts;                   // the fitted network
  double worst_before = 0, worst_after = 0;  // VSWR
  long evaluations = 0;                      // of the whole network at every target frequency
  bool stopped = false;                      // the progress callback asked to stop
};

// Why `problem` cannot be fitted ("no elements", "no Z0", "no load point",
// "every element is fixed", "no band": no frequency of the band has a
// load), or empty when it can.
std::string why_not(const Problem& problem);

// "over 3 load points", "over the band (7 frequencies)".
std::string over_text(const Problem& problem);

// The worst VSWR of `parts` over the problem's targets.
double worst_vswr(const Problem& problem, const std::vector<Part>& parts);

// Fits `problem` (why_not() empty). `progress` is called now and then with
// the best worst VSWR found so far; when it returns false the search stops
// and the best found is the result. Deterministic: the same problem gives
// the same result.
Result fit(const Problem& problem, const std::function<bool(double best)>& progress = {});

}  // namespace vespad::fit
