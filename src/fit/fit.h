// The fit: the reactances that make the worst VSWR as low as it can be,
// over the load points or over the band (with VSWR limits, the largest
// limit ratio at the transmitter), with the kinds, the order and the sign
// of every element kept, fixed elements left as they are, each reactance
// within 1/20 to 20 times its present value, and, where parts have a Q, the
// efficiency at every frequency it looks at kept at or above a floor. Pure:
// a problem in, a result out.
//
// A tank or a branch keeps its resonance (L·C) and scales as a whole, its
// coil within 1/20 to 20 times; with its resonance freed (resonance_free)
// its coil and its capacitor are two variables, each within 1/20 to 20
// times its present value.
//
// The search, in ln(X/X0): the present values and the best of a
// low-discrepancy spread of starts (Halton's sequence, fixed), and where a
// coil and a capacitor sit side by side of one kind, as many again with
// them brought near resonance (a fixed generator); from each, a
// short subplex descent (NLopt) on a smooth bound of the worst value (its
// p-norm) plus a penalty for efficiency below the floor, since subplex
// takes no constraints; the best ends polished by SLSQP on the epigraph of
// the squared values, the floor as constraints of its own, each polish
// going on from the best point it reached, and the best of all polished
// again while that gains, then taken to the ends of each such run's ridge
// (a part at a bound, another keeping the run's total) and polished from
// there; then, among results within 1e-4 of the best figure, SLSQP raises
// the lowest efficiency. Only values that meet the floor count as results; a bound
// that holds the result back is found by COBYLA with that bound let go.
// Deterministic (NLopt seeded before every fit), and bounded in
// evaluations.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "band/band.h"
#include "fit/nlopt_library.h"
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
  // The efficiency floor, in %: at every frequency the fit looks at, the
  // fitted network puts at least this share of the power into the load (0:
  // none). problem_of_network sets the network's (default_floor_pct).
  double min_efficiency_pct = 0;
};

// What one search variable moves: a classic element's reactance, or a tank's
// or a branch's coil and capacitor together (L times s, C over s: its
// resonance kept), or, where its resonance is free, its coil or its
// capacitor alone.
enum class Moves { whole, coil, capacitor };

// A free element whose bound binds: the result would improve past it.
struct Held {
  std::size_t part = 0;        // load side first, from 0
  bool above = false;          // at 20 times its start; else at 1/20
  Moves moves = Moves::whole;  // of a freed resonance: the coil or the capacitor
};

struct Result {
  std::vector<Part> parts;                   // the fitted network
  double worst_before = 0, worst_after = 0;  // VSWR
  // When a part has a Q: the efficiency at the carrier (load point 1 over
  // the points), in %.
  bool lossy = false;
  double efficiency_before = 100, efficiency_after = 100;
  // With limits: the largest limit ratio at the transmitter, as the band
  // page has it (infinite where a limited frequency has no value).
  bool limited = false;
  double ratio_before = 0, ratio_after = 0;
  std::vector<Held> held;  // in the order of the parts
  // No values within the bounds reach the floor: the network is the start
  // network, and best_efficiency_pct the highest lowest efficiency found.
  bool floor_out_of_reach = false;
  double best_efficiency_pct = 0;
  long evaluations = 0;  // of the whole network at every target frequency
  bool stopped = false;  // the progress callback asked to stop
};

// Whether the band fit is held to limits: over the band, with a limit set.
// It then minimises the largest limit ratio over the limited frequencies
// with a value, at the transmitter's end of the line when one is set.
bool has_limits(const Problem& problem);

// The largest limit ratio of `parts`, as the band page and --check judge it.
double largest_limit_ratio(const Problem& problem, const std::vector<Part>& parts);

// The lowest efficiency of `parts` over the problem's targets, in % (100
// when lossless).
double lowest_efficiency_pct(const Problem& problem, const std::vector<Part>& parts);

// The floor when the network sets none of its own: whenever a part has a
// Q, 95 % or the start network's lowest efficiency if that is lower, so that
// the fit never leaves the efficiency below both; none (0) when lossless.
double default_floor_pct(const Problem& problem);

// Why a problem cannot be fitted; each caller says it in its own words (the
// data screen's row 25, a batch command's standard error).
enum class Refusal {
  none,              // it can be fitted
  no_elements,       // the network has no elements
  no_z0,             // Z0 is not set
  no_load_point,     // over the points: there is none
  no_carrier,        // over the band: load point 1, the carrier, is missing
  all_fixed,         // every element is fixed
  no_band,           // over the band: no frequency of the band has a load
  no_limited_load,   // with VSWR limits: no limited frequency has a load
  nlopt_unloadable,  // NLopt cannot be loaded (found by the caller, which loads it)
};

// Why `problem` cannot be fitted, in the order above, or Refusal::none.
Refusal why_not(const Problem& problem);

// "over 3 load points", "over the band (7 frequencies)".
std::string over_text(const Problem& problem);

// The worst VSWR of `parts` over the problem's targets.
double worst_vswr(const Problem& problem, const std::vector<Part>& parts);

// A figure (a VSWR, a ratio) in at most five characters: 1.186, 20.53,
// 123.4, 4567, and ">1e5" or "inf" beyond.
std::string figure_text(double v);

// "no values within the bounds reach the efficiency floor of 95.0% (the
// best: 88.2%)", for a result whose floor is out of reach.
std::string out_of_reach_text(const Problem& problem, const Result& result);

// The result in words, whole (standard error in batch): "worst VSWR 1.186
// -> 1.055 over the band (7 frequencies), losses included: efficiency at the
// carrier 95.1% -> 96.0%; element 3 held at 20x its start".
std::string result_text(const Problem& problem, const Result& result);
// The same within `width` columns (row 25): the whole when it fits, else
// its figures in short ("VSWR 1.186->1.055, eff 95.1->96.0%, el 3 at 20x"),
// `lead` before either.
std::string result_text(const Problem& problem, const Result& result, const std::string& lead,
                        std::size_t width);

// Fits `problem` (why_not() empty) by the NLopt functions of `nlopt`.
// `progress` is called now and then with the best worst VSWR found so far
// (with limits, the best largest ratio); when it returns false the search
// stops and the best found is the result. Deterministic: the same problem
// gives the same result.
Result fit(const Problem& problem, const NloptLibrary& nlopt,
           const std::function<bool(double best)>& progress = {});

}  // namespace vespad::fit
