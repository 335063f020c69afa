// The command line: what vespad is asked to do (batch/ does the printing
// and the CSV, main.cpp the run).
#pragma once

#include <string>

namespace vespad {

enum class Command {
  run,
  resume,
  sessions,
  print,
  csv,
  fit,
  s2p,
  s1p,
  spice,
  check,
  help,
  version
};

struct Options {
  Command command = Command::run;
  std::string file;                 // FILE to open (empty: none), or to print
  std::string page = "data";        // what --print shows
  int resume_number = 0;            // --resume=N (0: the newest free session)
  std::string measured;             // --measured SWEEP: the sweep to attach (empty: none)
  std::string fit_over = "points";  // --fit[=points|band]
  std::string output;               // --output FILE, -o FILE (empty or "-": standard output)
  bool spice_deck = false;          // --spice=deck: the whole deck, not the subcircuit alone
  std::string freq;                 // --freq=START:STOP:COUNT, checked (empty: the default)
  bool with_line = false;           // --with-line: the line to the transmitter at port 1
};

// Parses the command line by getopt_long's rules (--opt=value, -- ends the
// options). 0 when it is good; otherwise 2 with `error` set to one line that
// says what is wrong and how vespad is used.
int parse_options(int argc, char* argv[], Options& out, std::string& error);

// The usage, for --help.
std::string help_text();

}  // namespace vespad
