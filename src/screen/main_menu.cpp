/*
 * Starts the program's screen and runs the main menu as the bottom component of the loop. Each key
 * becomes an action: editors, undo and start-over run as commands and come back to a redrawn
 * prompt, help opens on top, and Enter or Q closes the menu, which ends the run with status 0.
 */
#include "screen/main_menu.h"

#include <memory>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "model/calc.h"
#include "model/network.h"
#include "screen/commands.h"
#include "screen/data_screen.h"
#include "screen/elem_display.h"
#include "screen/elem_editor.h"
#include "screen/help_screen.h"
#include "screen/load_editor.h"
#include "screen/loop.h"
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
  // Two elements and a label give "2 elements and the label"; with nothing to remove the text
  // stays empty and no notice is shown.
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

MainMenu::MainMenu() = default;

void MainMenu::render(con::Screen& s, const Model& /*model*/) {
  draw_main_menu_prompt(s);
  show_key_bar(Place::main_menu);
  // Column 74 is the blank between < and > at the end of the prompt; the cursor is placed last,
  // after the drawing is done.
  con::move_cursor(s, 74, 24);
}

Action MainMenu::on_key(Key key, const Model& /*model*/) {
  namespace k = con::key;
  if (key.extended) {
    // The 0 rang as it always has (the prompt comes round again) and the
    // scan code then acts as a key, unless it is F1 to F7.
    if (is_command_key(key.code))
      return act::Run{[scan = key.code] { run_command_key(scan, Place::main_menu); }};
    // Del arrives as 0 and 83; fed back as a plain code, 83 is 'S' and starts over.
    return act::Again{key.code};
  }
  switch (key.code) {
    case k::kEnter:
    case 'Q':
    case 'q':
      return act::Close{};
    case 'E':
    case 'e':
      return act::Run{net_elem};
    case 'L':
    case 'l':
      return act::Run{net_load};
    case 'R':
    case 'r':
      return act::Open{std::make_unique<HelpScreen>()};
    case 'S':
    case 's':
      return act::Run{start_over};
    case k::kCtrlU:
      return act::Run{[] { undo(); }};
    case k::kCtrlR:
      return act::Run{[] { redo(); }};
    default:
      // An unknown key still asks for a redraw, so the prompt and the key bar are put up afresh.
      return act::Stay{true};
  }
}

void MainMenu::closed(con::Screen& s) {
  con::clear_window(s);
}

int main_menu() {
  run_components(std::make_unique<MainMenu>());
  return 0;
}

int run(con::Backend& backend) {
  // The literal false selects the overload taking a bool, as it does not convert to a null Model
  // pointer.
  return run_from(backend, false, nullptr);
}

int run_from(con::Backend& backend, bool from_model, const std::function<void()>& after_start) {
  if (!from_model) reset_model();
  // A copy of the draft, held here so that the pointer passed on stays valid for the whole run.
  const Model opened = draft_model();
  return run_from(backend, from_model ? &opened : nullptr, after_start);
}

int run_from(con::Backend& backend, const Model* opened, const std::function<void()>& after_start) {
  // The console is attached before anything is drawn; after_start then runs with the first screen
  // up and before the menu waits for a key.
  con::attach(backend, &attach_status_line());
  if (opened)
    show_data_screen(*opened);
  else
    start_sequence(Model{});
  if (after_start) after_start();
  return main_menu();
}

}  // namespace vespad
