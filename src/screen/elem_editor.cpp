#include "screen/elem_editor.h"

#include <cmath>
#include <string>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "model/calc.h"
#include "model/limits.h"
#include "model/network.h"
#include "screen/commands.h"
#include "screen/data_screen.h"
#include "screen/elem_display.h"
#include "screen/session.h"
#include "screen/status_line.h"

namespace vespad {
namespace {

constexpr const char* kPrompt = "<E>nter, <C>hange, <I>nsert, <D>elete ELEMENT, or <ENTER>: < >";

void copy_slot(int to, int from) {
  network.elem_type[to] = network.elem_type[from];
  network.elem_react[to] = network.elem_react[from];
  network.elem_freq[to] = network.elem_freq[from];
  network.elem_q[to] = network.elem_q[from];
  network.elem_fixed[to] = network.elem_fixed[from];
}

// A new element has neither a Q of its own nor the fit's fixed mark.
void start_new_slot(int slot) {
  network.elem_q[slot] = 0;
  network.elem_fixed[slot] = false;
}

// Asks for a position 1 to elem_no with `prompt`. Returns 0 when the user
// ended the command with a key below 1.
int ask_position(const std::string& prompt) {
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
    if (n <= network.elem_no) return n;
    beep();
  }
}

// A text typed with more than its number ("1,5") is read as the number; the
// status line says what was read and what was ignored.
void note_reading(const char* text) {
  std::string note = reading_note(text);
  if (!note.empty()) show_notice(note);
}

// The frequency prompt, which echoes the reactance: as "%9.3f ohms " unless
// that would push the prompt and its ten typed characters past column 79 (the
// cursor would then leave row 24 for the status line) or show a reactance
// that is not 0 as 0.000; such a reactance is echoed in e-notation.
std::string frequency_prompt(int elem_x, integer type, double react) {
  std::string head = con::format("ELEMENT #%d ", elem_x) + (type == ser ? "SERIES " : "PARALLEL ");
  std::string tail = std::string(react > 0 ? "XL " : "XC ") + " @ Freq. <.5-500mhz> : ";
  constexpr std::size_t kField = 10;
  std::string react_text = con::format("%9.3f ohms ", react);
  bool fits = head.size() + react_text.size() + tail.size() + kField < con::kCols;
  if (!fits || std::fabs(react) < 0.0005) react_text = con::format("%9.3e ohms ", react);
  return head + react_text + tail;
}

// A command that stored, changed, deleted or inserted element n is complete:
// an undo step and an autosave. One given up (n is 0) still retries a save
// that failed before.
void element_done(const char* verb, int n) {
  command_done(n > 0 ? con::format("%s element %d", verb, n) : std::string());
}

}  // namespace

int elem_data(int elem_x) {
  char typed[130];
  integer type;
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

  double react;
  for (;;) {
    con::go_to(1, 24);
    con::clear_eol();
    con::print("ELEMENT #%d ", elem_x);
    con::put_text(type == ser ? "SERIES  " : "PARALLEL ");
    con::put_text("REACTANCE <+ for XL> <- for XC>: ");
    get_kybrd(typed, 10);
    react = text_to_double(typed);
    note_reading(typed);
    if (react == 0) {
      beep();
      return not_ok;
    }
    if (kElemReactLimit.allows(react)) break;
    beep();  // beyond the range of a double: asked again
    drop_rest_of_paste();
    show_notice(kElemReactLimit.describe());
  }

  std::string prompt = frequency_prompt(elem_x, type, react);
  double frequency;
  for (;;) {
    con::go_to(1, 24);
    con::put_text(prompt.c_str());
    con::clear_eol();  // nothing of an earlier, longer line stays in the field
    get_kybrd(typed, 10);
    frequency = text_to_double(typed);
    note_reading(typed);
    if (frequency == 0) {
      beep();
      return not_ok;
    }
    if (kElemFreqLimit.allows(frequency)) break;
    beep();
    drop_rest_of_paste();
    show_notice(kElemFreqLimit.describe());
  }

  network.elem_type[elem_x] = type;
  network.elem_react[elem_x] = react;
  network.elem_freq[elem_x] = frequency;
  draw_element(con::screen(), draft_model(), elem_x);
  return ok;
}

int change_elem() {
  int n = ask_position(
      con::format("Element to CHANGE number <1 ... %d> : ", static_cast<int>(network.elem_no)));
  if (n == 0) return 0;
  // A cancelled entry leaves the slot as it was.
  return elem_data(n) == ok ? n : 0;
}

int del_elem() {
  int n = ask_position(
      con::format("DELETE ELEMENT number <1 ... %d> : ", static_cast<int>(network.elem_no)));
  if (n == 0) return 0;
  network.elem_no = static_cast<integer>(network.elem_no - 1);
  for (int j = n; j <= network.elem_no; ++j) {
    copy_slot(j, j + 1);
    draw_element(con::screen(), draft_model(), j);
  }
  // The slot the last element left is empty, and its column blank.
  const int gone = network.elem_no + 1;
  network.elem_type[gone] = none;
  network.elem_react[gone] = 0.0;
  network.elem_freq[gone] = 0.0;
  start_new_slot(gone);
  draw_no_element(con::screen(), draft_model(), gone);
  return n;
}

int ins_elem() {
  int n = ask_position(
      con::format("INSERT ELEMENT at number <1 ... %d> : ", static_cast<int>(network.elem_no)));
  if (n == 0) return 0;
  for (int j = network.elem_no; j >= n; --j) copy_slot(j + 1, j);
  start_new_slot(n);
  if (elem_data(n) == not_ok) {
    for (int j = n; j <= network.elem_no; ++j) copy_slot(j, j + 1);
    return 0;
  }
  network.elem_no = static_cast<integer>(network.elem_no + 1);
  for (int k = 1; k <= network.elem_no; ++k) draw_element(con::screen(), draft_model(), k);
  return n;
}

void net_elem() {
  for (;;) {
    int n = 0;  // the element a command acted on; 0 when it was given up
    con::go_to(1, 24);
    con::clear_eol();
    con::put_text(kPrompt);
    show_key_bar(Place::elements);
    con::go_to(61, 24);
    switch (read_menu_key(Place::elements)) {
      case con::key::kEnter:
        return;
      case 'E':
      case 'e':
        if (network.elem_no == kMaxElements) {
          beep();
          break;
        }
        network.elem_no = static_cast<integer>(network.elem_no + 1);
        start_new_slot(network.elem_no);
        if (elem_data(network.elem_no) == not_ok) {
          network.elem_no = static_cast<integer>(network.elem_no - 1);
        } else {
          recalculate(draft_model(), Place::elements);
          element_done("enter", network.elem_no);
        }
        break;
      case 'C':
      case 'c':
        if (network.elem_no == 0) {
          beep();
          break;
        }
        n = change_elem();
        recalculate(draft_model(), Place::elements);
        element_done("change", n);
        break;
      case 'D':
      case 'd':
        if (network.elem_no == 0) {
          beep();
          break;
        }
        n = del_elem();
        recalculate(draft_model(), Place::elements);
        element_done("delete", n);
        break;
      case 'I':
      case 'i':
        if (network.elem_no == 0 || network.elem_no == kMaxElements) {
          beep();
          break;
        }
        n = ins_elem();
        recalculate(draft_model(), Place::elements);
        element_done("insert", n);
        break;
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
