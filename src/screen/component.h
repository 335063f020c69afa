// A screen, prompt or page as a component: it draws itself from the model
// it is handed (and its own state) into a cell screen, and answers a key
// with an action. The loop (screen/loop.h) owns the stack of open
// components, reads the keys and carries the actions out, so where the
// user is lives in that stack rather than in nested key loops.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "console/screen.h"
#include "model/model.h"

namespace vespad {

// One key as a component gets it: a key code (0 to 255, the console's
// markers above), or for an extended key (the PC's 0 and a scan code) the
// scan code with `extended` set.
struct Key {
  int code = 0;
  bool extended = false;
  friend bool operator==(const Key&, const Key&) = default;
};

class Component;

// What a component asks of the loop after a key.
namespace act {

// Stays on top; `redraw`: render it again before the next key.
struct Stay {
  bool redraw = false;
};
// Stays on top, renders again, then takes `code` as the next key code
// without reading it (a key the component put off until its prompt came
// round; a 0 is an extended key's, its scan code read after it).
struct Again {
  int code = 0;
};
// The end of a command: `model` becomes the committed one, `what` its undo
// step's name; the component closes when `close` is set, and stays (and is
// rendered again) otherwise.
struct Commit {
  Model model;
  std::string what;
  bool close = true;
};
// A command given up: nothing changes, the component closes.
struct Cancel {};
// `next` opens on top and gets the keys until it closes.
struct Open {
  std::unique_ptr<Component> next;
};
// The component closes; the one under it is uncovered.
struct Close {};
// A command not yet a component of its own, run to its end where it
// stands (it reads its own keys); then the component is rendered again.
struct Run {
  std::function<void()> command;
};

}  // namespace act

using Action =
    std::variant<act::Stay, act::Again, act::Commit, act::Cancel, act::Open, act::Close, act::Run>;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  // Once, as it opens over `s` (the screen as the one under it left it):
  // a page keeps what it covers here.
  virtual void opened(con::Screen& /*s*/) {}
  // Draws it from `model` into `s`: as it opens and after an action that
  // asks for it.
  virtual void render(con::Screen& s, const Model& model) = 0;
  // Once the one above it has closed, before its next key: by default it
  // is rendered again; a page whose cells the one above put back only
  // mends what they do not hold (its cursor hidden).
  virtual void uncovered(con::Screen& s, const Model& model) { render(s, model); }
  // Whether each of its renders comes with the bell (a menu's prompt).
  virtual bool rings() const { return false; }
  // Its answer to `key`, with `model` the committed one.
  virtual Action on_key(Key key, const Model& model) = 0;
  // Once, as it closes: a page puts back what it covered.
  virtual void closed(con::Screen& /*s*/) {}
};

}  // namespace vespad
