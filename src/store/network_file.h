// The network file: the whole model as TOML text, read and written here and
// nowhere else. No terminal, no file descriptors: text in, text out.
//
//   # vespad network
//   format = 1
//   label = "Tower 2, day pattern"
//   z0 = 50.0                 # 0: not set
//   follow_frequency = false
//   power_kw = 1.0
//
//   [[load]]                  # a point not listed is empty
//   point = 1                 # 1 to 3, each at most once
//   freq_mhz = 1.0
//   r = 50.0                # with a measurement too: its R and X as last
//   x = 10.0                # taken, for when the sweep is missing
//
//   [[element]]               # from the load (the first) to the input
//   kind = "series"           # or "parallel"
//   x = 40.0                  # ohms at freq_mhz: + inductive, - capacitive
//   freq_mhz = 1.0
//
// Format 2 adds what format 1 cannot say, and is written only then:
//
//   [[element]]               # a tank (or form = "branch": in series)
//   kind = "series"
//   form = "tank"
//   l_uh = 20.0               # the coil
//   c_pf = 1009.66            # the capacitor
//   freq_mhz = 1.0            # the data screen's frequency for it
//   q_l = 200.0               # each part's own Q (absent: the network's)
//   resonance_free = true     # the fit may move L and C apart (absent:
//                             # it keeps L·C, the resonance)
//
//   [[other_carrier]]         # up to 3 other stations on the tower
//   freq_mhz = 1.12
//   r = 40.0                  # the tower there; absent: from the sweep
//   x = -20.0
//   power_kw = 5.0            # absent: not known
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace store {

// The newest format this vespad reads and writes; it writes 1 for a network
// that format 1 can say (no element of two parts, no other carrier).
inline constexpr int kFormat = 2;

// Reads the text of a network file. On success fills `out` (a model that
// satisfies check_invariants once applied) and returns true. Otherwise returns
// false and sets `error` to "NAME:LINE:COLUMN: what is wrong", naming the key
// and the allowed range; `out` is left as it was. `name` is the file's name
// as the user gave it, used only in the message. An empty text (a file of no
// bytes) is an empty network.
// With `measured_loads` (a sweep given on the command line), a [[load]] may
// leave out r and x, as it may in a file that names a measurement.
bool parse_network(std::string_view text, const std::string& name, vespad::Model& out,
                   std::string& error, bool measured_loads = false);

// The text of a network file for `s`. parse_network of it gives `s` back bit
// for bit, and format_network of that gives the same bytes.
std::string format_network(const vespad::Model& s);

// The shortest text that reads back as the same double, written as a TOML
// float ("50.0", "0.01", "1e+300", "-2.5e-05").
std::string format_number(double v);

// A label between the screen's character set (code page 437, as label[]
// holds it) and UTF-8, by text/cp437.h's map (so a Greek mu is the PC's µ).
// label_from_utf8 returns false for a character the PC set lacks or one the
// label cannot hold (codes below 32), and then sets `bad_char` to its index
// in characters (not bytes).
std::string label_to_utf8(const std::string& cp437);
bool label_from_utf8(std::string_view utf8, std::string& cp437, std::size_t& bad_char);

}  // namespace store
