// What the writers hand on: a model as the band sees it (its parts
// as coils and capacitors with their losses, Z0, the load across frequency,
// the carrier and the line to the transmitter), and the frequencies a file
// is written at. The writers are pure functions of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "band/band.h"
#include "model/ladder.h"
#include "model/model.h"

namespace vespad::exports {

struct Subject {
  std::string name;               // the network file as the user named it; "" for standard input
  std::string label;              // the network's label, UTF-8
  std::vector<Part> parts;        // load side first, each with the Q it is worked with
  std::vector<int> element_of;    // the element number (from 1) of each part
  double z0 = 0;                  // ohms; 0: not set
  double carrier_mhz = 0;         // load point 1's frequency; 0: none
  band::LoadModel load;           // the load across frequency
  bool measured = false;          // the load comes from a sweep
  band::Settings band;            // the offsets and the line to the transmitter
  std::vector<double> sweep_mhz;  // the attached sweep's frequencies; empty: none
  std::vector<double> load_points_mhz;  // the load points' frequencies, in order
};

// The network of `m`, named `name`.
Subject subject_of_network(const Model& m, std::string name);

// Why the network cannot be written at all ("" when it can): no elements,
// or no Z0.
std::string why_not(const Subject& s);

// The frequencies (MHz) of the attached sweep, else the band's (the carrier
// and each offset below and above it) and the load points', sorted, those
// within 1e-9 MHz of each other merged (a load point's own frequency kept).
std::vector<double> default_frequencies(const Subject& s);

// --freq=START:STOP:COUNT in MHz, both ends included.
struct FreqSpan {
  double start = 0, stop = 0;
  int count = 0;
};
inline constexpr int kMaxFreqCount = 100000;
// False with `error` saying what is wrong and what is allowed: START and STOP
// 0.5 to 500 MHz, START not above STOP, COUNT 1 to kMaxFreqCount, COUNT 1
// only when START = STOP and above 1 only when START < STOP, steps of at
// least 1e-9 MHz (closer frequencies are one).
bool parse_freq_span(std::string_view text, FreqSpan& out, std::string& error);
// COUNT frequencies evenly from START to STOP, STOP itself the last.
std::vector<double> span_frequencies(const FreqSpan& span);

// The line to the transmitter at `f_mhz`: its impedance (Z0 unless set) and
// its length there, scaled from the carrier. No line when none is set.
LineAhead line_at(const Subject& s, double f_mhz);
bool has_line(const Subject& s);

// The shortest text that reads back as the same double (no "-0").
std::string number_text(double v);
// What a file's comment says of the network: its name and label, Z0, the
// parts' convention and their Q; one line each, without the comment mark.
std::vector<std::string> network_lines(const Subject& s);

}  // namespace vespad::exports
