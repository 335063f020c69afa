#include "screen/elem_editor.h"

#include <cmath>
#include <string>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "model/calc.h"
#include "model/limits.h"
#include "model/model.h"
#include "screen/commands.h"
#include "screen/data_screen.h"
#include "screen/elem_display.h"
#include "screen/number_prompt.h"
#include "screen/session.h"
#include "screen/status_line.h"
#include "screen/two_part_editor.h"

namespace vespad {
namespace {

constexpr const char* kPrompt = "<E>nter, <C>hange, <I>nsert, <D>elete ELEMENT, or <ENTER>: < >";

// Element k (1 to 6) of a model: slot k of the classic tables.
ElementValue& element(Model& draft, int k) {
  return draft.elements[static_cast<std::size_t>(k - 1)];
}

// The draft on screen: element column k, or column k blanked (the network
// ends before it), or the results; each moves the input marker to the end
// of the draft's network.
void show_column(const Model& draft, int k) {
  draw_element(con::screen(), draft, k);
}
void show_no_column(const Model& draft, int k) {
  draw_no_element(con::screen(), draft, k);
}
void show_results(const Model& draft) {
  recalculate(draft, Place::elements);
}

// Asks for a position 1 to `count` with `prompt`. Returns 0 when the user
// ended the command with a key below 1.
int ask_position(const std::string& prompt, int count) {
  for (;;) {
    con::go_to(1, 24);
    con::clear_eol();
    con::put_text(prompt.c_str());
    show_key_bar(Place::entry);
    int n = con::read_key_echo() - '0';
    if (n < 1) {
      beep();
      return 0;
    }
    if (n <= count) return n;
    beep();
  }
}

// The frequency prompt, which echoes the reactance: as "%9.3f ohms " unless
// that would push the prompt and its ten typed characters past column 79 (the
// cursor would then leave row 24 for the status line) or show a reactance
// that is not 0 as 0.000; such a reactance is echoed in e-notation.
std::string frequency_prompt(int elem_x, ElementType type, double react) {
  std::string head = con::format("ELEMENT #%d ", elem_x) + (type == ser ? "SERIES " : "PARALLEL ");
  std::string tail = std::string(react > 0 ? "XL " : "XC ") + " @ Freq. <.5-500mhz> : ";
  constexpr std::size_t kField = 10;
  std::string react_text = con::format("%9.3f ohms ", react);
  bool fits = head.size() + react_text.size() + tail.size() + kField < con::kCols;
  if (!fits || std::fabs(react) < 0.0005) react_text = con::format("%9.3e ohms ", react);
  return head + react_text + tail;
}

// Asks for element elem_x's type, reactance and frequency. Stored into the
// draft (its Q and fixed mark stay) and its column drawn: ok; given up:
// not_ok, the draft as it was.
int elem_data(Model& draft, int elem_x) {
  char typed[130];
  ElementType type;
  show_key_bar(Place::entry);
  for (;;) {
    con::go_to(1, 24);
    con::clear_eol();
    con::print("ELEMENT #%d type?  <S>eries or <P>arallel:  ", elem_x);
    const int cmd = con::read_key_echo();
    if (cmd == 'S' || cmd == 's') {
      type = ser;
      break;
    }
    if (cmd == 'P' || cmd == 'p') {
      type = par;
      break;
    }
    if (cmd == con::key::kEnter) return not_ok;
    beep();
  }

  const NumberAnswer react_entry = ask_number(kElemReactEntry, [&] {
    con::go_to(1, 24);
    con::clear_eol();
    con::print("ELEMENT #%d ", elem_x);
    con::put_text(type == ser ? "SERIES  " : "PARALLEL ");
    con::put_text("REACTANCE <+ for XL> <- for XC>: ");
    read_entry(typed, 10);
    return std::string(typed);
  });
  if (react_entry.kind != NumberAnswer::Kind::value) return not_ok;
  const double react = react_entry.value;

  std::string prompt = frequency_prompt(elem_x, type, react);
  const NumberAnswer freq_entry = ask_number(kElemFreqEntry, [&] {
    con::go_to(1, 24);
    con::put_text(prompt.c_str());
    con::clear_eol();  // nothing of an earlier, longer line stays in the field
    read_entry(typed, 10);
    return std::string(typed);
  });
  if (freq_entry.kind != NumberAnswer::Kind::value) return not_ok;
  const double frequency = freq_entry.value;

  ElementValue& e = element(draft, elem_x);
  e.type = type;
  e.react = react;
  e.freq = frequency;
  e.two = {};  // a classic entry is a plain coil or capacitor
  show_column(draft, elem_x);
  return ok;
}

// E: a new element after the last. Each command below works on a draft of
// the committed model and returns the element it entered, changed, deleted
// or inserted, its draft then holding the result; 0 when it was given up.
int enter_elem(Model& draft) {
  const int n = ++draft.elem_count;
  element(draft, n) = {};  // a new element: no Q of its own, not fixed
  if (elem_data(draft, n) == ok) return n;
  return 0;
}

int change_elem(Model& draft) {
  int n = ask_position(con::format("Element to CHANGE number <1 ... %d> : ", draft.elem_count),
                       draft.elem_count);
  if (n == 0) return 0;
  // A tank or a branch is changed as what it is, never turned into a
  // classic element by the classic prompts.
  if (element(draft, n).two.form != ElementForm::plain)
    return two_part_data(draft, n) == ok ? n : 0;
  return elem_data(draft, n) == ok ? n : 0;
}

int del_elem(Model& draft) {
  int n = ask_position(con::format("DELETE ELEMENT number <1 ... %d> : ", draft.elem_count),
                       draft.elem_count);
  if (n == 0) return 0;
  const int count = --draft.elem_count;
  for (int j = n; j <= count; ++j) element(draft, j) = element(draft, j + 1);
  element(draft, count + 1) = {};
  for (int j = n; j <= count; ++j) show_column(draft, j);
  show_no_column(draft, count + 1);
  return n;
}

int ins_elem(Model& draft) {
  int n = ask_position(con::format("INSERT ELEMENT at number <1 ... %d> : ", draft.elem_count),
                       draft.elem_count);
  if (n == 0) return 0;
  // The elements from n move up one (the network's count follows once the
  // new one is entered); the new one has no Q of its own and is not fixed.
  for (int j = draft.elem_count; j >= n; --j) element(draft, j + 1) = element(draft, j);
  element(draft, n) = {};
  if (elem_data(draft, n) == not_ok) return 0;
  ++draft.elem_count;
  for (int k = 1; k <= draft.elem_count; ++k) show_column(draft, k);
  return n;
}

// A command done (n is the element it acted on) commits its draft: an undo
// step and an autosave, after the results are shown. One given up (n is 0)
// changes nothing, yet a save that failed before is tried again.
void element_done(int (*command)(Model&), const char* verb) {
  Model draft = committed_model();
  const int n = command(draft);
  if (n == 0) {
    cancel();
    show_results(committed_model());
    commit(committed_model(), {});
    return;
  }
  show_results(draft);
  commit(draft, con::format("%s element %d", verb, n));
}

}  // namespace

void net_elem() {
  for (;;) {
    con::go_to(1, 24);
    con::clear_eol();
    con::put_text(kPrompt);
    show_key_bar(Place::elements);
    con::go_to(61, 24);
    const int code = read_menu_key(Place::elements);
    const int count = committed_model().elem_count;
    switch (code) {
      case con::key::kEnter:
        return;
      case 'E':
      case 'e': {
        if (count == kMaxElements) {
          beep();
          break;
        }
        // Given up, an entry changes nothing and draws nothing.
        Model draft = committed_model();
        const int n = enter_elem(draft);
        if (n == 0) {
          cancel();
          break;
        }
        show_results(draft);
        commit(draft, con::format("enter element %d", n));
        break;
      }
      case 'C':
      case 'c':
        if (count == 0) {
          beep();
          break;
        }
        element_done(change_elem, "change");
        break;
      case 'D':
      case 'd':
        if (count == 0) {
          beep();
          break;
        }
        element_done(del_elem, "delete");
        break;
      case 'I':
      case 'i':
        if (count == 0 || count == kMaxElements) {
          beep();
          break;
        }
        element_done(ins_elem, "insert");
        break;
      case con::key::kCtrlT: {
        if (count == kMaxElements) {
          beep();
          show_notice("Six elements already: delete one to place a tank or a branch");
          break;
        }
        Model draft = committed_model();
        const int n = enter_two_part(draft);
        if (n == 0) {
          cancel();
          show_results(committed_model());
          break;
        }
        show_results(draft);
        commit(draft, con::format("%s two-part element %d", n > count ? "enter" : "insert", n));
        break;
      }
      case con::key::kCtrlU:
        undo();
        break;
      case con::key::kCtrlR:
        redo();
        break;
      default:
        break;
    }
  }
}

}  // namespace vespad
