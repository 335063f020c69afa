// The site designed at its operating point: from the targets, each tower's
// tuning unit (its drive impedance matched to the line, at the tower's
// chosen phase), each phasing network (a tee or pi between the line and the
// resistance its branch needs at the common point, at the phase that makes
// the branch's total what the target asks), and the common point network
// (the common point's resistance to Z0). Pure; no I/O.
#pragma once

#include <string>
#include <vector>

#include "array/solve.h"

namespace vespad::array {

struct SiteDesign {
  Site site;  // the site with its networks designed; the rest as it was
  OperatingPoint op;
  // Per tower: the current phase (load over input, degrees) asked of its
  // phasing network, and the impedance the tuning unit brings the tower to
  // (the line's, or Z0 without a line; negated for a tower that returns
  // power, which a lossless network cannot turn positive).
  std::vector<double> phasing_phase_deg;
  std::vector<double> tuning_to;
  std::string why_not;  // when not empty: why no design exists
};

// Designs every network of `site`. Lossless networks: a Q set in a
// network's settings is kept, and the site as built then shows what the
// losses do.
SiteDesign design_site(const Site& site);

}  // namespace vespad::array
