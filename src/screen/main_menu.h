// The main menu, and a run of the program from its start.
#pragma once

#include <functional>

#include "console/backend.h"
#include "console/screen.h"
#include "model/model.h"
#include "screen/component.h"

namespace vespad {

// Runs the program on `backend` from a fresh start (every table zero) until
// the user ends the run; returns the exit status (0). InputEnded passes
// through when the keys stop for good.
int run(con::Backend& backend);

// Runs the program on `backend` like run(), but from the model the tables
// hold (a network opened or resumed: the data screen with its results, no
// bell) when `from_model`, and calls `after_start` once the first screen is drawn
// (the file's name on row 2, a notice on row 25), before the main menu.
// The console stays attached when the run ends, by return or by InputEnded,
// with the screen as the run left it: the caller reads what it needs and
// calls con::detach() before `backend` goes.
int run_from(con::Backend& backend, bool from_model, const std::function<void()>& after_start);
// The same from `opened` (null: a fresh start, the empty model), which
// `after_start` then begins the session with.
int run_from(con::Backend& backend, const Model* opened, const std::function<void()>& after_start);

// The main menu: its prompt on row 24 with the bell each time it comes
// round, the key bar on row 25; E and L open the element and load
// sub-menus, R the help, S starts over, Ctrl+U and Ctrl+R undo and redo,
// F1 to F7 run their commands, Enter or Q closes it (the screen cleared).
class MainMenu : public Component {
 public:
  MainMenu();
  void render(con::Screen& s, const Model& model) override;
  bool rings() const override { return true; }
  Action on_key(Key key, const Model& model) override;
  void closed(con::Screen& s) override;
};

// Runs the main menu until the user ends the run; returns the exit status.
int main_menu();
// Its prompt on row 24 of `s` (the row cleared first), the cursor after it.
void draw_main_menu_prompt(con::Screen& s);

}  // namespace vespad
