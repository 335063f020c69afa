// The command line, and the work vespad does without a terminal: the hard
// copy of a network file (--print) and its CSV (--csv).
#pragma once

#include <functional>
#include <string>

#include "model/snapshot.h"

namespace vespad {

enum class Command { run, resume, sessions, print, csv, fit, help, version };

struct Options {
  Command command = Command::run;
  std::string file;                 // FILE to open (empty: none), or to print
  std::string page = "data";        // what --print shows
  int resume_number = 0;            // --resume=N (0: the newest free session)
  std::string measured;             // --measured SWEEP: the sweep to attach (empty: none)
  std::string fit_over = "points";  // --fit[=points|band]
};

// Parses the command line by getopt_long's rules (--opt=value, -- ends the
// options). 0 when it is good; otherwise 2 with `error` set to one line that
// says what is wrong and how vespad is used.
int parse_options(int argc, char* argv[], Options& out, std::string& error);

// The usage, for --help.
std::string help_text();

// A page --print can show instead of the data screen: draws itself into the
// console's screen over the data screen already drawn there, as its key
// does in a run. The pages register themselves; "data" is always there. A
// name registered more than once prints each of its drawings in turn, one
// hard copy after the other.
using PrintPage = std::function<void()>;
void add_print_page(const std::string& name, PrintPage draw);
// Registers the chart, band and details pages (the details page's pages one
// after the other); the chart and the band are drawn in braille when the
// locale's character set is UTF-8, as on the terminal.
void add_pages_to_print();
bool print_page_known(const std::string& name);

// The hard copy of `model` (the 25 lines and the form feed that Ctrl+P
// appends at the main menu), results calculated, `name` on row 2, showing
// `page`; drawn on a console without a terminal. The model's tables are
// left holding `model`.
std::string print_text(const Snapshot& model, const std::string& name, const std::string& page);

// The load points with their results, then the elements with their values,
// then the details page's table of each load point's nodes (0 the load, k
// after element k) with element k's RMS current and peak voltage at power_kw,
// as CSV (RFC 4180: CRLF line ends, one header row each block, a blank line
// between the blocks), numbers with the decimals the screens show. The
// calculation follows the model's mode (follow_frequency).
std::string csv_text(const Snapshot& model);

}  // namespace vespad
