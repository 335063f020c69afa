#include "support/run_program.h"

#include "console/console.h"
#include "screen/main_menu.h"

namespace test {

Run run_program(const std::vector<int>& codes) {
  con::ScriptedBackend backend(codes);
  Run run;
  try {
    run.status = vespad::run(backend);
    run.ended = true;
  } catch (const con::InputEnded&) {
  }
  run.screen = con::screen();
  run.bells = backend.bells();
  con::detach();
  return run;
}

std::string trimmed_row(const con::Screen& s, int r) {
  std::string text = s.row_text(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace test
