// The backend that shows the emulated screen on a real terminal through
// curses and reads its keys through KeyDecoder.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/backend.h"

namespace con {

class TerminalBackend : public Backend {
 public:
  // Takes over the terminal on standard input and output. When that cannot
  // be done (not a terminal, TERM unset, unknown or without cursor
  // addressing) returns null and puts one line saying why into `error`,
  // having written nothing to the terminal.
  static std::unique_ptr<TerminalBackend> open(std::string& error);

  // Gives the terminal back as it was: undoes, last first, every change that
  // open made (bracketed paste, the modes, curses, the signal handlers).
  ~TerminalBackend() override;

  int show_and_wait(const Screen& screen) override;
  int show_and_poll(const Screen& screen) override;
  char32_t typed_character() const override;
  void bell() override;

  // Called when a signal ends the run (Ctrl+C, SIGTERM, SIGHUP, ...), before
  // the terminal is given back and the process dies by the signal: the run's
  // last chance to save what it still owes, however long a stalled terminal
  // then takes. It runs in the program's wait, not in a signal handler, and
  // returns a line for stderr (said once the terminal is back), or nothing.
  void on_signal_end(std::function<std::string()> last_words);

 private:
  struct TakenTerminal;  // curses, the saved terminal modes, the key queue
  TerminalBackend() = default;
  std::unique_ptr<TakenTerminal> terminal_;
};

}  // namespace con
