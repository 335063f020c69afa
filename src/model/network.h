// The whole state of the program: the element table (the ladder network from
// the load to the input), the load table, the reference impedance Z0, the
// settings and the attached sweep. Tables are indexed from 1; slot 0 exists
// and is never used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/element_form.h"
#include "model/sweep.h"

namespace vespad {

// How an element stands in the ladder: its type code.
using ElementType = std::int16_t;
inline constexpr ElementType none = 0;  // no element in this slot
inline constexpr ElementType ser = 1;   // series element
inline constexpr ElementType par = 2;   // parallel (shunt) element

// Status of an entry the user can cancel.
inline constexpr int ok = 0;
inline constexpr int not_ok = -1;

inline constexpr int kMaxElements = 6;
inline constexpr int kLoadPoints = 3;

inline constexpr int kMaxBandOffsets = 6;
inline constexpr int kMaxOtherCarriers = 3;
inline constexpr int kLabelMax = 72;

// Another station's carrier on the same tower: its frequency, the tower's
// impedance there (given, or, without one, from the attached sweep), and
// that station's carrier power at the tower (0: not known).
struct OtherCarrierValue {
  double freq_mhz = 0;
  bool tower_given = false;  // r and x hold the tower's impedance
  double r = 0, x = 0;
  double power_kw = 0;
  bool operator==(const OtherCarrierValue&) const = default;
};

// What a model holds beside its tables, the same in the draft (Network)
// and in the value (Model), so that a setting added here is in both, copied
// whole between them and compared by both: the modes, the band and parts
// settings, and the measurement with its attached sweep.
struct ModelSettings {
  // Modes beyond the classic calculation. follow_frequency: reactances scale
  // with each load point's frequency as a fixed coil or capacitor's would.
  // power_kw: the transmitter power the details page rates the parts at.
  bool follow_frequency = false;
  double power_kw = 1;

  // The band about load point 1's frequency: its offsets (1 to
  // kMaxBandOffsets, each above 0 and at most 100 kHz), and the line to the
  // transmitter: its electrical length at the carrier (0: none) and its
  // impedance (0: Z0).
  std::vector<double> band_offsets_khz{5.0, 10.0, 15.0};
  double line_degrees = 0;
  double tx_line_z0 = 0;
  // The VSWR limits the band is held to, at the transmitter: the carrier's
  // (0: none) and one for each entry of band_offsets_khz, both sides (0:
  // none at that offset; an empty list: none at any offset). Each set limit
  // lies above 1 (kVswrLimit).
  double carrier_limit_vswr = 0;
  std::vector<double> band_limits_vswr;

  // Real parts: the Q of every coil and every capacitor (0: lossless), the
  // modulation's positive peak and the margins of the ratings to order, in %.
  double q_inductor = 0, q_capacitor = 0;
  double modulation_peak_pct = 125, margin_voltage_pct = 40, margin_current_pct = 20;

  // The fit's efficiency floor in %: 0 none, kDefaultFloor the default
  // (whenever a Q is set, 95 or the start network's lowest if lower).
  static constexpr double kDefaultFloor = -1;
  double fit_min_efficiency_pct = kDefaultFloor;

  // The measurement the load points' R and X come from, as the network file
  // names it (empty: none), and the sweep attached (its samples, or why the
  // one named could not be read). The band, the load points and the marks
  // on row 2 read it here; undo puts it back with the rest.
  std::string measurement;
  AttachedSweep sweep;

  // Up to kMaxOtherCarriers other stations on the tower.
  std::vector<OtherCarrierValue> other_carriers;

  bool operator==(const ModelSettings&) const = default;
};

// The draft as one object (model/model.h reads it as a Model and fills it
// from one). A fresh Network{} is the state at program start: zero, but for
// the power, the band's offsets and the percentages.

struct Network : ModelSettings {
  // Element table: slot 1 next to the load, slot elem_no at the input.
  std::int16_t elem_no = 0;       // 0 to 6
  ElementType elem_type[7] = {};  // ser or par for a defined element
  double elem_react[7] = {};      // ohms, + inductive (XL), - capacitive (XC), never 0
  double elem_freq[7] = {};       // MHz at which the reactance holds, 0.5 to 500

  // Load table: slots 1 to 3 are load points 1 to 3; freq 0 marks an empty one.
  double freq[5] = {};  // MHz, 0.5 to 500
  double r[5] = {};     // ohms, 0.01 to 10000
  double x[5] = {};     // ohms, -10000 to 10000

  double line_zo = 0;  // Z0 in ohms; 0 means not set, otherwise (0, 1000]

  // The label shown after "LABEL: " on row 3: up to 72 printable characters.
  char label[kLabelMax + 1] = {};

  // Beside each element: its own Q (0: the network's q_inductor or
  // q_capacitor holds) and whether the fit leaves it as it is. Both move
  // with the element through insert and delete, and stay through a change.
  double elem_q[7] = {};
  bool elem_fixed[7] = {};
  // A two-part element's coil and capacitor (form plain for a classic
  // element); moves with the element like its Q.
  TwoPart elem_two[7] = {};

  bool operator==(const Network&) const = default;
};

// The one draft of the program; every use names it (`network.elem_no`).
extern Network network;

// The whole network as at program start: network = Network{}.
void reset_model();

// check_invariants (model/model.h) of the tables as a model.
std::string check_invariants();

}  // namespace vespad
