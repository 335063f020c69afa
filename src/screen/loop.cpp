/*
 * Drives a stack of components: the top one is drawn when a redraw is due, is given a key, and
 * returns an action that carry_out() turns into a commit, a command, a push or a pop. The flags
 * render_ and uncovered_ and the code in fed_ carry the outcome into the next pass. The loop ends
 * once the stack is empty.
 */
#include "screen/loop.h"

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "screen/session.h"

namespace vespad {

Key read_component_key() {
  return component_key(con::read_key());
}

Key component_key(int code) {
  // A 0 followed by 83 becomes Key{83, true}, while 83 alone is Key{83, false}.
  if (code != con::key::kExtended) return Key{code, false};
  return Key{con::read_key(), true};
}

namespace {

class Loop {
 public:
  explicit Loop(std::unique_ptr<Component> first) { open(std::move(first)); }

  void run() {
    while (!stack_.empty()) {
      Component& top = *stack_.back();
      if (render_) {
        if (top.rings()) beep();
        if (uncovered_)
          top.uncovered(con::screen(), committed_model());
        else
          top.render(con::screen(), committed_model());
        render_ = uncovered_ = false;
      }
      Key key = fed_ ? component_key(*fed_) : read_component_key();
      // Emptied before the action is carried out, because act::Again fills it for the next pass.
      fed_.reset();
      carry_out(top.on_key(key, committed_model()));
    }
  }

 private:
  void open(std::unique_ptr<Component> next) {
    if (!next) return;
    next->opened(con::screen());
    stack_.push_back(std::move(next));
    render_ = true;
    uncovered_ = false;
  }

  void close() {
    // Off the stack but alive until closed() has run; it is destroyed on return, so run() must not
    // use its reference after carry_out().
    std::unique_ptr<Component> top = std::move(stack_.back());
    stack_.pop_back();
    top->closed(con::screen());
    render_ = uncovered_ = true;
  }

  void carry_out(Action action) {
    std::visit(
        [this](auto& a) {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, act::Stay>) {
            render_ = a.redraw;
          } else if constexpr (std::is_same_v<A, act::Again>) {
            render_ = true;
            fed_ = a.code;
          } else if constexpr (std::is_same_v<A, act::Commit>) {
            commit(a.model, a.what);
            if (a.close)
              close();
            else
              render_ = true;
          } else if constexpr (std::is_same_v<A, act::Cancel>) {
            cancel();
            close();
          } else if constexpr (std::is_same_v<A, act::Open>) {
            open(std::move(a.next));
          } else if constexpr (std::is_same_v<A, act::Close>) {
            close();
          } else {
            if (a.command) a.command();
            // The command may have drawn over the component, so it is drawn again whatever the
            // command did.
            render_ = true;
          }
        },
        action);
  }

  std::vector<std::unique_ptr<Component>> stack_;
  bool render_ = true;
  bool uncovered_ = false;  // the next render is of one uncovered
  std::optional<int> fed_;
};

}  // namespace

void run_components(std::unique_ptr<Component> first) {
  Loop loop(std::move(first));
  loop.run();
}

}  // namespace vespad
