// A run of a site file: the array page, from which each network of the
// site (a tower's tuning unit or phasing network, the common point's) is
// edited with the classic screens, kept and autosaved in its own network
// file as any network file is, and the site designed at its operating
// point (F6, one undo step). Changes of the site itself (a design, an undo)
// are written at once, its networks each to its file and then the site
// file, atomically.
#pragma once

#include <string>

#include "array/site.h"
#include "console/backend.h"
#include "store/site_file.h"

namespace vespad {

// Runs the array page of the site read from `path` until the user quits
// (Q or Esc); returns the exit status. The console stays attached when the
// run ends, as run_from leaves it.
// `hold` (null: none) is the site file as this run holds it, locked.
int run_site(con::Backend& backend, const std::string& path, array::Site site,
             store::SiteHold* hold = nullptr);

// Row 24's prompt of the array page for a site of `towers` towers:
// "ARRAY  tower <1>-<N>  <T>uning  <P>hasing  <C>ommon  F6 design  <Q>uit: < >".
std::string array_prompt(std::size_t towers);

}  // namespace vespad
