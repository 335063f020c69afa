// A directional site's work without a terminal: its array page as a hard
// copy (--print --page=array), its figures as CSV (--csv), and whether every
// tower lies within its windows (--check).
#pragma once

#include <string>

#include "array/site.h"
#include "batch/check.h"

namespace vespad {

// The array page's pages as Ctrl+P copies each: 25 lines, row 25 the
// dated footer naming `name`, and a form feed, one page after the other.
std::string site_print_text(const array::Site& site, const std::string& name);

// The site as CSV (RFC 4180, CRLF, a header row a block, a blank line
// between blocks): the towers as built against their targets; what the
// targets ask of each tower; the common point at the nominal and the input
// power; each part's load at the input power; each part's sensitivity.
std::string site_csv_text(const array::Site& site);

// 0 when every tower lies within its windows, 1 when one does not, 2 when
// the site cannot be solved (why_not says why); a table of the towers for
// standard output.
CheckOutcome check_site(const array::Site& site, const std::string& name);

}  // namespace vespad
