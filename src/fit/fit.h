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

// A free element whose bound binds: the result would improve past it.
struct Held {
  std::size_t part = 0;  // load side first, from 0
  bool above = false;    // at 20 times its start; else at 1/20
};

struct Result {
  std::vector<Part> parts;                   // the fitted network
  double worst_before = 0, worst_after = 0;  // VSWR
  // When a part has a Q: the efficiency at the carrier (load point 1 over
  // the points), in %.
  bool lossy = false;
  double efficiency_before = 100, efficiency_after = 100;
  std::vector<Held> held;  // in the order of the parts
  long evaluations = 0;    // of the whole network at every target frequency
  bool stopped = false;    // the progress callback asked to stop
};

// Why `problem` cannot be fitted ("no elements", "no Z0", "no load point",
// over the band "the carrier, load point 1, is missing",
// "every element is fixed", "no band": no frequency of the band has a
// load), or empty when it can.
std::string why_not(const Problem& problem);

// "over 3 load points", "over the band (7 frequencies)".
std::string over_text(const Problem& problem);

// The worst VSWR of `parts` over the problem's targets.
double worst_vswr(const Problem& problem, const std::vector<Part>& parts);

// A figure (a VSWR, a ratio) in at most five characters: 1.186, 20.53,
// 123.4, 4567, and ">1e5" or "inf" beyond.
std::string figure_text(double v);

// The result in words, whole (standard error in batch): "worst VSWR 1.186
// -> 1.055 over the band (7 frequencies), losses included: efficiency at the
// carrier 95.1% -> 96.0%; element 3 held at 20x its start".
std::string result_text(const Problem& problem, const Result& result);
// The same within `width` columns (row 25): the whole when it fits, else
// its figures in short ("VSWR 1.186->1.055, eff 95.1->96.0%, el 3 at 20x"),
// `lead` before either.
std::string result_text(const Problem& problem, const Result& result, const std::string& lead,
                        std::size_t width);

// Fits `problem` (why_not() empty). `progress` is called now and then with
// the best worst VSWR found so far; when it returns false the search stops
// and the best found is the result. Deterministic: the same problem gives
// the same result.
Result fit(const Problem& problem, const std::function<bool(double best)>& progress = {});

}  // namespace vespad::fit
