#include "screen/main_menu.h"

#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "help/pager.h"
#include "model/calc.h"
#include "model/network.h"
#include "screen/commands.h"
#include "screen/elem_display.h"
#include "screen/elem_editor.h"
#include "screen/load_editor.h"
#include "screen/modes.h"
#include "screen/results.h"
#include "screen/session.h"
#include "screen/status_line.h"

namespace vespad {
namespace {

constexpr const char* kBorderRow =
    "+----------+----------+----------+----------+----------+----------+----------+";
constexpr const char* kEmptyLoadRow =
    "|          |          |          |          |          |          |          |";

// The 24 texts of the data screen, rows 1 to 24; each is written with a line
// feed after it.
constexpr const char* kFrame[24] = {
    "VESPAD         ++++ Calculate RF Networks by TRIAL & ERROR ++++",
    "",
    "LABEL: ",
    "",
    " Network: <LOAD><INPUT>",
    "+- ELEM # -+--- 1  ---+--- 2  ---+--- 3  ---+--- 4  ---+--- 5  ---+--- 6  ---+",
    "| Ser/Par  |          |          |          |          |          |          |",
    "+- XL/XC  -+---    ---+---    ---+---    ---+---    ---+---    ---+---    ---|",
    "|  React.  |          |          |          |          |          |          |",
    kBorderRow,
    "|  Freq.   |          |          |          |          |          |          |",
    kBorderRow,
    "|  Value   |          |          |          |          |          |          |",
    kBorderRow,
    " Network Input and Load Impedance: ",
    "+----------+----------+----------+---------------------+----------+----------+",
    "| Freq(mHz)| - R -- LOAD  -- X - | - INPUT --- PHASE - | - R -- INPUT -- X - |",
    "| .5 - 500 |.01 - 10K | 0 - 10K  |   VSWR   |  SHIFT   |   OHMS   |   OHMS   |",
    kBorderRow,
    kEmptyLoadRow,
    kEmptyLoadRow,
    kEmptyLoadRow,
    kBorderRow,
    "",
};

constexpr const char* kPrompt =
    "EDIT NETWORK <E>lements, <L>oads, <R>ead info, <S>tart-over, or <Q>uit: < >";

}  // namespace

namespace {

void draw_frame() {
  con::clear_screen();
  for (const char* text : kFrame) {
    con::put_text(text);
    con::put_text("\n");
  }
}

}  // namespace

void start_sequence() {
  con::clear_screen();
  beep();
  elem_no = 0;
  // Start-over also forgets the label: the frame blanks it.
  label[0] = '\0';
  draw_frame();
  draw_mode_markers();  // the modes outlast a start-over
}

void draw_data_screen() {
  draw_frame();
  show_label();
  for (int k = 1; k <= elem_no; ++k) disp_elem(k);
  for (int p = 1; p <= kLoadPoints; ++p) show_load_point(static_cast<std::int16_t>(p));
  show_z0();
  draw_mode_markers();
  show_file_name();
  recalculate(Place::main_menu);
}

void recalculate(Place where) {
  calc_net();
  bool some_point = false;
  for (int p = 1; p <= kLoadPoints; ++p) some_point = some_point || freq[p] != 0;
  if (line_zo == 0 && some_point) show_notice(results_need_z0_text(where));
}

namespace {

// S (or Del, whose scan code is an S) starts over; row 25 says what went.
void tell_start_over_removes() {
  std::string removed;
  if (elem_no > 0) removed = con::format("%d element%s", elem_no, elem_no == 1 ? "" : "s");
  if (label[0] != '\0') removed += removed.empty() ? "the label" : " and the label";
  start_sequence();
  if (!removed.empty()) show_notice("start over removed " + removed + ": Ctrl+U brings it back");
}

}  // namespace

int main_menu() {
  namespace key = con::key;
  int pending = -1;
  for (;;) {
    con::go_to(1, 24);
    con::clear_eol();
    beep();
    con::put_text(kPrompt);
    show_key_bar(Place::main_menu);
    con::go_to(74, 24);
    int code = pending >= 0 ? pending : con::read_key();
    pending = -1;
    if (code == key::kExtended) {
      // The 0 rings as it always has (the prompt comes round again) and the
      // scan code then acts as a key, unless it is F1 to F6.
      int scan = con::read_key();
      if (is_command_key(scan))
        run_command_key(scan, Place::main_menu);
      else
        pending = scan;
      continue;
    }
    cmd = static_cast<integer>(code);
    switch (cmd) {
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
        tell_start_over_removes();
        command_done("start over");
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
  con::attach(backend);
  attach_status_line();
  if (from_model)
    draw_data_screen();
  else
    start_sequence();
  if (after_start) after_start();
  return main_menu();
}

}  // namespace vespad
