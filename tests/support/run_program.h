// Runs the whole program on the scripted console and hands back what a user
// would have seen: the one fixture of every test that runs the program.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "console/scripted_backend.h"
#include "model/model.h"
#include "support/key_script.h"

namespace test {

// How a run begins: the data screen of `model` (a network opened or
// resumed), or a fresh start without one; then `begin` once the first
// screen is drawn (by default a session kept nowhere, named `name`, as a
// run of vespad begins one: undo starts from there, nothing is kept on
// disk); then the main menu.
struct Start {
  Start() = default;
  // Implicit: a run from a model is the common start.
  Start(vespad::Model from, std::string shown = "", std::function<void()> first = {})
      : model(std::move(from)), name(std::move(shown)), begin(std::move(first)) {}
  std::optional<vespad::Model> model;
  std::string name;
  std::function<void()> begin;
};

// The program run with `codes` until they run out or the user ends the
// run, held open while the object lives: the screen, the model shown and
// the session are there to read; then the console is detached and the
// session ended.
class ProgramRun {
 public:
  explicit ProgramRun(const std::vector<int>& codes, const Start& start = {});
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  const con::Screen& screen() const;  // the screen as the run left it
  std::string row(int r) const { return screen().row_text(r); }
  vespad::Model model() const;  // the model the run shows
  int bells() const { return backend_.bells(); }
  bool ended = false;  // the user ended the run from the main menu
  int status = -1;     // its exit status when ended

 private:
  con::ScriptedBackend backend_;
};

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

// Runs the program from `start` with `codes`, and returns the model after.
vespad::Model model_after(const vespad::Model& start, const std::vector<int>& codes);

// Row r of the screen with trailing blanks removed.
std::string trimmed_row(const con::Screen& s, int r);

}  // namespace test
