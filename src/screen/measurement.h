// The sweep a network names, as a run and the batch commands open it: its
// load points take R and X from it, or keep those the file kept where it is
// missing or does not reach them. The sweep is a part of the model (its
// `sweep`), so undo and redo take it along; Ctrl+O at the load menu
// attaches another or detaches it.
#pragma once

#include <string>
#include <vector>

#include "model/model.h"
#include "text/error.h"

namespace vespad {

struct OpenedMeasurement {
  // For row 25 at the start (PC text, one notice each): the sweep missing,
  // not reaching a load point, or giving other values than those kept.
  std::vector<std::string> notices;
  // The same for a batch command's standard error, one line each.
  std::vector<std::string> lines;
};

// Reads and attaches the sweep `measured` (--measured SWEEP) or else the one
// `model` names (its measurement, against the network file at
// `network_path`), and gives the load points its R and X; the model then
// names it by its absolute path. A sweep that cannot be read (unless given
// by --measured) or does not reach a load point leaves those points their
// kept R and X, and `opened` says so. False with the line for stderr when
// --measured's sweep cannot be read, or a point has no R and X to keep.
bool open_measurement(Model& model, const std::string& measured, const std::string& network_path,
                      OpenedMeasurement& opened, std::string& error);

// Gives `model` the sweep its measurement names (by its absolute path),
// read now: its samples, or why it cannot be read; none when it names none.
// open_measurement does this and more; this is the sweep alone.
void read_named_sweep(Model& model);

// Row 2's mark after the sweep's name: " [missing]" or " [unreadable]", or
// " [does not cover 0.990 MHz]" for the first load point it does not reach;
// empty when the sweep gives every point of `model`.
std::string measurement_marker(const Model& model);

// Row 25's refusal of a load point `sweep` gives no R and X (`why`, at the
// sweep's name): the name's last part, the words after it whole, and that
// Ctrl+O attaches another sweep.
std::string point_refusal_notice(const AttachedSweep& sweep, const outcome::Error& why);

// Ctrl+O at the load menu: a path on row 24; an empty one detaches the
// sweep. One commit of a draft, one undo step; a sweep that cannot be read
// changes nothing and row 25 says why.
void attach_sweep_prompt();

}  // namespace vespad
