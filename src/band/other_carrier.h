// Another station on the same tower: what this network does to its carrier.
// For each other carrier, the impedance this network presents beside the
// tower, how much of that carrier reaches this station's input (the
// rejection), how the rejection moves with the trap's capacitor, and what
// each part carries from that carrier; then the ratings of both carriers
// together, and the warning when the two carriers stand close. Pure: the
// elements, the tower's impedances and the settings in, the figures out.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "model/model.h"
#include "model/ratings.h"
#include "model/two_part.h"

namespace vespad::band {

// The offsets either side of a carrier the rejection is also given at.
inline constexpr double kRejectionOffsetKhz = 10;

// How this network sees the other station: its carrier, the tower's
// impedance at any frequency near it (from the sweep when it covers it,
// else the one given), and its power at the tower (0: not known).
struct OtherStation {
  double freq_mhz = 0;
  std::function<Complex(double f_mhz)> tower;
  double power_kw = 0;
};

// What one part carries, RMS current and peak voltage of its reactance
// (√2 |I| |X|), and its loss.
struct PartLoad {
  double i_rms = 0, v_peak = 0, loss_w = 0;
};

// Each element's parts: one for a classic element, two (the coil, then the
// capacitor) for a two-part element.
using ElementLoads = std::vector<PartLoad>;

// 10 log10 (available / delivered): the power a source of the tower's
// impedance `z_tower` (its resistance above 0) has available, against the
// power reaching this station's input terminated in `z_input`. Infinite
// when none reaches it.
double rejection_db(std::span<const Arm> arms, Complex z_tower, Complex z_input);

// Each part's load when the ladder carries `drive` (tower side first).
std::vector<ElementLoads> element_loads(std::span<const Part> elements, std::span<const Arm> arms,
                                        const TowerDrive& drive, double f_mhz, Reactances how);

struct OtherCarrierFigures {
  double freq_mhz = 0;
  Complex z_tower;        // the tower's impedance at the carrier
  ArmImpedance z_beside;  // this network's impedance at the tower end
  double rejection_db = 0, rejection_low_db = 0, rejection_high_db = 0;  // at f, f -/+ 10 kHz
  // The move of the rejection at the carrier when every two-part element's
  // capacitor drifts by 1 %: the worse of +1 % and -1 % (0 without one).
  double drift_db = 0;
  bool has_power = false;           // the station's power is known
  bool unbounded = false;           // this network shorts the tower there
  std::vector<ElementLoads> loads;  // from that carrier, when has_power
};

// `z_input`: this station's input termination as the tower side sees it at
// a frequency (Z0, through the line when there is one). Every tower
// resistance must lie above 0.
OtherCarrierFigures other_carrier_figures(std::span<const Part> elements,
                                          const OtherStation& station,
                                          const std::function<Complex(double f_mhz)>& z_input,
                                          Reactances how);

// A part's rating with both carriers: peak voltages add, RMS currents add
// in quadrature, each carrier's taken at the modulation's peak (the other
// stations' modulation taken as this network's settings), then the margins.
struct CombinedRating {
  double v_peak_mod = 0, v_rating = 0;  // volts peak
  double i_rms_mod = 0, i_rating = 0;   // amperes RMS
  // Which carrier gives the most of each: 0 this station's, k the k-th
  // other carrier.
  int dominant_v = 0, dominant_i = 0;
};
// own: this carrier's load on the part; others: each other carrier's, in
// order (a carrier without a known power gives a zero load).
CombinedRating combine_carriers(const PartLoad& own, std::span<const PartLoad> others,
                                const RatingSettings& settings);

// Whether two carriers stand close enough for a trap to cost this station
// power: at most 10 % of the higher or 120 kHz apart.
bool carriers_close(double own_mhz, double other_mhz);

// The share of the input power the two-part elements lose at the own
// carrier, in %, with the load `z_load` there (0 without a two-part
// element; 0 as well when no finite power goes in).
double trap_loss_pct(std::span<const Part> elements, Complex z_load, double f_mhz, Reactances how);

// ---------------------------------------------------------------------------
// The model's other stations, as the page shows them.

struct StationFigures {
  OtherCarrierValue value;
  bool has_tower = false;  // given, or the sweep covers its frequency
  bool from_sweep = false;
  bool close = false;       // carriers_close to this network's own
  OtherCarrierFigures fig;  // when has_tower
};

// One part of the ladder: a classic element, or one part of a two-part one.
struct PartRow {
  int element = 0;  // 1 to 6
  char part = 'X';  // 'L', 'C' (of a two-part element) or 'X' (a classic one)
  PartLoad own;
  std::vector<PartLoad> others;  // each other carrier's, in order (0: none)
  CombinedRating rating;
};

struct StationsView {
  std::string why_not;  // not empty: no figures, and what to set
  double own_mhz = 0;
  double trap_loss_pct = 0;  // the two-part elements' share at the own carrier
  std::vector<StationFigures> carriers;
  std::vector<PartRow> parts;
};

// The other stations of `m` against its own carrier (load point 1's, its
// load there, the transmitter power), this station's input terminated in Z0
// (through the line to the transmitter when there is one). Needs load point
// 1 and Z0; with no other carrier the view has none.
StationsView stations_of(const Model& m);

}  // namespace vespad::band
