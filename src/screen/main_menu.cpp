#include "screen/main_menu.h"

#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "help/pager.h"
#include "model/calc.h"
#include "model/network.h"
#include "screen/commands.h"
#include "screen/data_screen.h"
#include "screen/elem_display.h"
#include "screen/elem_editor.h"
#include "screen/load_editor.h"
#include "screen/modes.h"
#include "screen/results.h"
#include "screen/session.h"
#include "screen/status_line.h"

namespace vespad {
namespace {

constexpr const char* kPrompt =
    "EDIT NETWORK <E>lements, <L>oads, <R>ead info, <S>tart-over, or <Q>uit: < >";

}  // namespace

void draw_main_menu_prompt(con::Screen& s) {
  con::move_cursor(s, 1, 24);
  con::clear_to_eol(s);
  con::put_text(s, kPrompt);
}

namespace {

// S (or Del, whose scan code is an S) starts over: the elements and the
// label go, the rest stays; row 25 says what went. One commit.
void start_over() {
  Model draft = committed_model();
  std::string removed;
  if (draft.elem_count > 0)
    removed = con::format("%d element%s", draft.elem_count, draft.elem_count == 1 ? "" : "s");
  if (!draft.label.empty()) removed += removed.empty() ? "the label" : " and the label";
  draft.elem_count = 0;
  draft.elements = {};
  draft.label.clear();
  start_sequence(draft);
  if (!removed.empty()) show_notice("start over removed " + removed + ": Ctrl+U brings it back");
  commit(draft, "start over");
}

}  // namespace

int main_menu() {
  namespace key = con::key;
  int pending = -1;
  for (;;) {
    beep();
    draw_main_menu_prompt(con::screen());
    show_key_bar(Place::main_menu);
    con::go_to(74, 24);
    int code = pending >= 0 ? pending : con::read_key();
    pending = -1;
    if (code == key::kExtended) {
      // The 0 rings as it always has (the prompt comes round again) and the
      // scan code then acts as a key, unless it is F1 to F7.
      int scan = con::read_key();
      if (is_command_key(scan))
        run_command_key(scan, Place::main_menu);
      else
        pending = scan;
      continue;
    }
    switch (code) {
      case key::kEnter:
      case 'Q':
      case 'q':
        con::clear_screen();
        return 0;
      case 'E':
      case 'e':
        net_elem();
        break;
      case 'L':
      case 'l':
        net_load();
        break;
      case 'R':
      case 'r':
        help();
        break;
      case 'S':
      case 's':
        start_over();
        break;
      case key::kCtrlU:
        undo();
        break;
      case key::kCtrlR:
        redo();
        break;
      default:
        break;
    }
  }
}

int run(con::Backend& backend) {
  return run_from(backend, false, nullptr);
}

int run_from(con::Backend& backend, bool from_model, const std::function<void()>& after_start) {
  if (!from_model) reset_model();
  const Model opened = draft_model();
  return run_from(backend, from_model ? &opened : nullptr, after_start);
}

int run_from(con::Backend& backend, const Model* opened, const std::function<void()>& after_start) {
  con::attach(backend, &attach_status_line());
  if (opened)
    show_data_screen(*opened);
  else
    start_sequence(Model{});
  if (after_start) after_start();
  return main_menu();
}

}  // namespace vespad
