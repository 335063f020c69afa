// vespad: calculates RF coupling networks by trial and error.
#include <cstdio>

#include "console/console.h"
#include "console/terminal_backend.h"
#include "screen/main_menu.h"

int main() {
  std::string error;
  std::unique_ptr<con::TerminalBackend> terminal = con::TerminalBackend::open(error);
  if (!terminal) {
    std::fprintf(stderr, "vespad: %s\n", error.c_str());
    return 1;
  }
  con::set_hard_copy_path("vespad-print.txt");
  int status = 1;
  try {
    status = vespad::run(*terminal);
  } catch (const con::InputEnded&) {
    status = 1;  // the terminal went away
  }
  terminal.reset();
  return status;
}
