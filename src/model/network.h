// The whole state of the program: the element table (the ladder network from
// the load to the input), the load table, the reference impedance Z0, the
// working values of the calculation and the editors' scratch values. Tables
// are indexed from 1; slot 0 exists and is never used. All of it is zero when
// the program starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vespad {

using integer = std::int16_t;

// Element type codes.
inline constexpr integer none = 0;  // no element in this slot
inline constexpr integer ser = 1;   // series element
inline constexpr integer par = 2;   // parallel (shunt) element

// Status of an entry the user can cancel.
inline constexpr integer ok = 0;
inline constexpr integer not_ok = -1;

inline constexpr int kMaxElements = 6;
inline constexpr int kLoadPoints = 3;

// Element table: slot 1 next to the load, slot elem_no at the input.
extern integer elem_no;       // 0 to 6
extern integer elem_type[7];  // ser or par for a defined element
extern double elem_react[7];  // ohms, + inductive (XL), - capacitive (XC), never 0
extern double elem_freq[7];   // MHz at which the reactance holds, 0.5 to 500

// Load table: slots 1 to 3 are load points 1 to 3; freq 0 marks an empty one.
extern double freq[5];  // MHz, 0.5 to 500
extern double r[5];     // ohms, 0.01 to 10000
extern double x[5];     // ohms, -10000 to 10000

extern double line_zo;  // Z0 in ohms; 0 means not set, otherwise (0, 1000]

// Working values of the calculation, left holding the last load point's.
extern double r_in, x_in, del, ri, xi, k1, k2, k3, k4, swr;

// Editing scratch, meaningful only while one operation runs.
extern integer cmd;
extern char inputs[130];
extern integer line;
extern integer pos;
extern integer i;

// The label shown after "LABEL: " on row 3: up to 72 printable characters.
inline constexpr int kLabelMax = 72;
extern char label[kLabelMax + 1];

// Modes beyond the classic calculation. follow_frequency: reactances scale
// with each load point's frequency as a fixed coil or capacitor's would.
// power_kw: the transmitter power the details page rates the parts at.
extern bool follow_frequency;
extern double power_kw;

// Beside each element: its own Q (0: the network's q_inductor or
// q_capacitor holds) and whether the fit leaves it as it is. Both move with
// the element through insert and delete, and stay through a change.
extern double elem_q[7];
extern bool elem_fixed[7];

// The band about load point 1's frequency: its offsets (1 to
// kMaxBandOffsets, each above 0 and at most 100 kHz), and the line to the
// transmitter: its electrical length at the carrier (0: none) and its
// impedance (0: Z0).
inline constexpr int kMaxBandOffsets = 6;
extern std::vector<double> band_offsets_khz;
extern double line_degrees;
extern double tx_line_z0;

// Real parts: the Q of every coil and every capacitor (0: lossless), the
// modulation's positive peak and the margins of the ratings to order, in %.
extern double q_inductor, q_capacitor;
extern double modulation_peak_pct, margin_voltage_pct, margin_current_pct;

// The measurement the load points' R and X come from, as the network file
// names it (empty: none); its samples live beside the network.
extern std::string measurement;

// Zeroes every value, as at program start (the power goes back to 1 kW).
void reset_model();

// The invariants that hold whenever a menu waits for a key and whenever the
// calculation runs. Returns an empty text when they hold, otherwise a
// description of the first one broken.
std::string check_invariants();

}  // namespace vespad
