#include "support/run_program.h"

#include "console/console.h"
#include "screen/main_menu.h"
#include "screen/session.h"

namespace test {

Run run_program(const std::vector<int>& codes) {
  con::ScriptedBackend backend(codes);
  Run run;
  try {
    // As a run of vespad begins one: undo starts from the start screen, and
    // nothing is kept on disk.
    run.status = vespad::run_from(backend, false, [] { vespad::begin_session(nullptr, ""); });
    run.ended = true;
  } catch (const con::InputEnded&) {
  }
  run.screen = con::screen();
  run.bells = backend.bells();
  con::detach();
  vespad::end_session();
  return run;
}

std::string trimmed_row(const con::Screen& s, int r) {
  std::string text = s.row_text(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace test
