// A measured sweep as the model holds it: the samples the readers of
// `measure/` make (the readers live above this folder and include it; the
// model never includes them), and the sweep a network has attached, shared
// and never changed once read, so that a model and its undo steps carry it
// as a value.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "text/error.h"

namespace vespad {

enum class SweepFormat { touchstone1, touchstone2, analyzer_csv };

// One point of the sweep: the impedance at a frequency, in series form.
struct SweepSample {
  double freq_mhz = 0;
  double r = 0;  // ohms, never negative
  double x = 0;  // ohms: + inductive, - capacitive
  bool operator==(const SweepSample&) const = default;
};

// The first sample left out, for a notice that sums them up.
struct SweepLeftOut {
  std::size_t line = 0;  // its line, from 1
  double freq_mhz = 0;
  bool open_circuit = false;  // its impedance is infinite; else its R is negative
  double r = 0;               // its resistance when negative, else 0
  double s11 = -1;            // |S11| as the file gave it, or below 0 when it gave no S
  bool operator==(const SweepLeftOut&) const = default;
};

struct Sweep {
  SweepFormat format = SweepFormat::touchstone1;
  // The samples kept, in strictly increasing frequency; all finite, never
  // empty once read.
  std::vector<SweepSample> samples;
  // "NAME:LINE:COLUMN: what" for each sample left out, each option line
  // ignored and each way of reading the file that it does not spell out
  // (at most kMaxNotices of measure/sweep.h, the last of them then counting
  // the rest), in the order of their lines.
  std::vector<std::string> notices;
  // Of those, the ones that say how the file was read (an option line
  // ignored, a unit or a column's meaning taken, a port ignored), each also
  // in `notices`: they are few, and each is shown at open.
  std::vector<std::string> reading_notices;
  // The sweep's name as those notices show it, which begins each of them
  // (so a screen that names the sweep its own way knows the words after it).
  std::string shown_name;
  std::size_t left_out = 0;     // samples left out, all of them
  SweepLeftOut first_left_out;  // when left_out > 0
};

// The sweep a model has attached: its samples (shared: a copy of the model
// shares them, and nothing changes them once read), or why the sweep the
// model names could not be read. None at all by default.
struct AttachedSweep {
  std::shared_ptr<const Sweep> samples;  // null: none, or it could not be read
  std::string name;                      // as the user gave it, for messages (attached only)
  outcome::Error why;                    // why it could not be read; none otherwise

  bool attached() const { return samples != nullptr; }
  bool missing() const { return static_cast<bool>(why); }
  // Of a sweep that could not be read: it is not there at all.
  bool absent() const { return why.code == outcome::ErrorCode::not_found; }
};

// Two attachments are the same when their samples are (however they were
// named: the model's path names the file), or when neither has samples and
// both are missing, or absent, alike (whatever the words). So a sweep read
// again from an unchanged file is no change to the model.
bool operator==(const AttachedSweep& a, const AttachedSweep& b);

}  // namespace vespad
