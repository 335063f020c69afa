// The network as Touchstone 1.1 files: the two-port alone (.s2p) and what
// the transmitter sees (.s1p), referred to Z0, each number in the shortest
// form that reads back as the same double.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "export/subject.h"

namespace vespad::exports {

struct Written {
  std::string text;
  // What was left out and why, one line each, for standard error.
  std::vector<std::string> notices;
};

// `# MHz S RI R <Z0>`, then at each frequency S11 S21 S12 S22: port 1 the
// input (the transmitter's side), port 2 the load's side; with `with_line`
// the line to the transmitter stands before port 1. A frequency where a
// figure is not finite (a reactance too large, two open circuits in series
// at 0 Hz) is left out, and a notice says which. False with `error` when
// the network cannot be written (no elements, no Z0, --with-line without a
// line or a carrier, no frequency left).
bool s2p_text(const Subject& s, std::span<const double> freqs_mhz, bool with_line, Written& out,
              std::string& error);

// `# MHz S RI R <Z0>`, then at each frequency where the load has a value the
// reflection at the input with the load, through the line to the
// transmitter when one is set. Every sample is read back by the sweep
// reader; one it would leave out (or one beyond the size it reads) is left
// out here, and a notice says which. False with `error` when nothing is
// left to write.
bool s1p_text(const Subject& s, std::span<const double> freqs_mhz, Written& out,
              std::string& error);

}  // namespace vespad::exports
