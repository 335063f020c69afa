// What the details page shows, as a pure function of the model: for each
// load point the impedance at every node, the reflection at the input, and
// the current, voltage and loss every element carries when the transmitter's
// power (power_kw) goes into the input; and each element's rating for the
// modulation's peaks. The figures come from the evaluation core (flow() and
// compute_ratings()), with the parts' losses when a Q is set.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "model/mismatch.h"
#include "model/model.h"
#include "model/ratings.h"
#include "pages/smith.h"

namespace vespad {

struct ElementStress {
  int slot = 0;  // element slot, 1 to elem_no
  bool series = true;
  double react = 0;   // ohms at the load point's frequency
  double i_rms = 0;   // amperes RMS through the element
  double v_peak = 0;  // volts peak across its reactance
  double loss_w = 0;  // watts turned into heat in it (0 without a Q)
};

struct PointDetails {
  bool computed = false;                // the load point is not empty
  std::vector<Complex> nodes;           // ohms: the load first, the input last
  std::vector<ElementStress> elements;  // load side first
  // RMS phasors at the input (the current taken as the phase reference) and
  // at the load, and the real power each side takes, in watts.
  Complex v_in, i_in, v_load, i_load;
  double p_in_w = 0, p_load_w = 0;
  double loss_w = 0;            // every element's loss
  double efficiency_pct = 100;  // p_load_w over p_in_w
  // Degrees, -180 to 180: arg(I load / I input) and arg(V load / V input).
  // Negative where the load's figure lags the input's.
  double current_phase_deg = 0, voltage_phase_deg = 0;
  // With Z0 set: the reflection at the input and what follows from it.
  bool has_z0 = false;
  Complex gamma;
  double return_loss_db = 0;    // -20 log10 |Γ|, infinite for a perfect match
  double mismatch_loss_db = 0;  // -10 log10 (1 - |Γ|²)
  double vswr = 0;
};

struct NetworkDetails {
  std::array<PointDetails, kLoadPoints + 1> points{};  // [1] to [3]
  double power_kw = 1;
  int worst_point = 0;  // the load point with the largest VSWR (0: none, or no Z0)
  double worst_vswr = 0;
  // Per element slot: the largest current and voltage over the load points.
  std::array<double, kMaxElements + 1> max_i_rms{}, max_v_peak{};
  // Whether any element has a Q, so that the figures include losses.
  bool lossy = false;
  // The settings the ratings were worked with, and per element present
  // (load side first, as PointDetails::elements) its rating.
  RatingSettings settings;
  std::vector<PartRating> ratings;
};

// A tank's or a branch's two parts at one load point: each one's RMS
// current, the peak voltage across its reactance and its loss.
struct PartStress {
  double i_rms = 0, v_peak = 0, loss_w = 0;
};
struct TwoPartStress {
  int slot = 0;  // element slot, 1 to elem_no
  TwoPart two;   // its parts, with the Q each is walked with
  PartStress coil, capacitor;
};
// For each load point ([1] to [3]; an empty one has none) the two-part
// elements of `m`, load side first, carrying the transmitter's power as
// the details page has it.
std::array<std::vector<TwoPartStress>, kLoadPoints + 1> two_part_stress(const Model& m);

// Computes everything from the elements and load points of `m`, its Z0,
// power_kw, Q values and ratings' settings. with_losses false: as if no Q
// were set (the data screen's lossless network).
NetworkDetails compute_details(const Model& m, bool with_losses = true);

// Whether a figure is the largest over the load points (max_i_rms or
// max_v_peak): equal to it within a relative 1e-9, so that figures equal but
// for the rounding of different calculations are all the largest.
inline bool is_largest(double figure, double largest) {
  return std::fabs(figure - largest) <= 1e-9 * std::fabs(largest);
}

// Below this |Γ| the input counts as matched: its return loss, above 120 dB,
// is shown as ">120" however it was reached (exactly, or by rounding).
inline constexpr double kMatchedGamma = 1e-6;

}  // namespace vespad
