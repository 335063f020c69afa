// Runs the whole program on the scripted console and hands back what a user
// would have seen.
#pragma once

#include <string>
#include <vector>

#include "console/screen.h"
#include "console/scripted_backend.h"
#include "support/key_script.h"

namespace test {

struct Run {
  con::Screen screen;  // the screen when the keys ran out (or the run ended)
  int bells = 0;       // bells sounded
  bool ended = false;  // the user ended the run from the main menu
  int status = -1;     // its exit status when ended
  std::string row(int r) const { return screen.row_text(r); }
};

// Starts the program afresh (all tables zero), types `codes`, and stops when
// they run out or the run ends.
Run run_program(const std::vector<int>& codes);

// Same, for a text of plain keys.
inline Run run_program(const std::string& text) {
  return run_program(con::keys(text));
}

// Row r of the screen with trailing blanks removed.
std::string trimmed_row(const con::Screen& s, int r);

}  // namespace test
