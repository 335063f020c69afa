#include "screen/load_editor.h"

#include <cmath>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "model/calc.h"
#include "model/cell_format.h"
#include "model/network.h"
#include "screen/status_line.h"

namespace vespad {
namespace {

constexpr const char* kPrompt =
    "ENTER/CHANGE Load Data Line <1...3>, <L>abel, <S>wr Z0, or <ENTER>: < >                ";
constexpr const char* kBlankRow =
    "|          |          |          |          |          |          |          |\n";
constexpr const char* kBlankCell = "|          |";

constexpr int kLabelColumn = 8;
constexpr int kLabelRow = 3;

void show_label_text(const char* text) {
  con::go_to(kLabelColumn, kLabelRow);
  con::clear_eol();
  con::put_text(text);
}

// Writes a load cell's value at (pos, line) with its borders: 12 columns.
void show_cell(CellKind kind, double value) {
  con::go_to(pos, line);
  con::put_text(("|" + cell_text(kind, value) + "|").c_str());
}

void blank_cell() {
  con::go_to(pos, line);
  con::put_text(kBlankCell);
}

}  // namespace

void show_label() {
  show_label_text(label);
}

void show_load_point(std::int16_t n) {
  if (freq[n] == 0) return;
  line = static_cast<integer>(n + 19);
  pos = 1;
  show_cell(CellKind::load_freq, freq[n]);
  pos = 12;
  show_cell(CellKind::load_r, r[n]);
  pos = 23;
  show_cell(CellKind::load_x, x[n]);
}

void show_z0() {
  con::go_to(65, 15);
  if (line_zo == 0)
    con::put_text("             ");
  else
    con::print("Z0 = %7.1f", line_zo);
}

void clr_load(std::int16_t n) {
  line = static_cast<integer>(n + 19);
  con::go_to(1, line);
  con::put_text(kBlankRow);
  freq[n] = 0;
  r[n] = 0;
  x[n] = 0;
}

namespace {

// Asks the cell at (pos, line) until its value lies within low to high, then
// shows it as a cell of `kind`. A 0 abandons load point n where zero_abandons is
// set: the point is cleared and false returned.
bool enter_cell(std::int16_t n, double* data, double low, double high, bool zero_abandons,
                CellKind kind) {
  for (;;) {
    std::string typed;
    get_data(pos, line, data, &typed);
    if (std::string note = reading_note(typed.c_str()); !note.empty()) show_notice(note);
    if (zero_abandons && *data == 0) {
      blank_cell();
      clr_load(n);
      beep();
      return false;
    }
    if (*data >= low && *data <= high) break;
    beep();
  }
  show_cell(kind, *data);
  return true;
}

}  // namespace

void load(std::int16_t n) {
  line = static_cast<integer>(n + 19);
  clr_load(n);
  pos = 1;
  if (!enter_cell(n, &freq[n], 0.5, 500, true, CellKind::load_freq)) return;
  pos = 12;
  if (!enter_cell(n, &r[n], 0.01, 10000, true, CellKind::load_r)) return;
  pos = 23;
  enter_cell(n, &x[n], -10000, 10000, false, CellKind::load_x);  // 0 is a valid reactance
}

void zo() {
  for (;;) {
    con::go_to(1, 24);
    con::clear_eol();
    con::put_text("Z0 for VSWR calculation: ");
    get_kybrd(inputs, 10);
    line_zo = text_to_double(inputs);
    if (line_zo == 0) {
      con::go_to(65, 15);
      con::put_text("             ");
      beep();
      return;
    }
    if (line_zo > 0 && line_zo <= 1000) break;
    beep();
  }
  con::go_to(65, 15);
  con::print("Z0 = %7.1f", line_zo);
}

void label_entry() {
  char previous[kLabelMax + 1];
  std::memcpy(previous, label, sizeof previous);
  con::go_to(1, 24);
  con::clear_eol();
  con::put_text("LABEL: up to 72 characters; <ENTER> keeps the text, <Esc> the one before");
  show_label_text(label);
  int n = static_cast<int>(std::strlen(label));
  for (;;) {
    int code = con::read_key();
    if (code == 13) return;
    if (code == 27) {
      std::memcpy(label, previous, sizeof previous);
      show_label_text(label);
      return;
    }
    if (code == 8) {
      if (n > 0) {
        label[--n] = '\0';
        con::put_text("\b \b");
      }
    } else if (code == 0) {
      con::read_key();  // an extended key's scan code: not text
    } else if (code >= 32 && code <= 126) {
      if (n == kLabelMax) {
        beep();
      } else {
        label[n++] = static_cast<char>(code);
        label[n] = '\0';
        con::put_char(code);
      }
    }
  }
}

void net_load() {
  for (;;) {
    con::go_to(1, 24);
    con::put_text(kPrompt);
    con::go_to(70, 24);
    cmd = static_cast<integer>(con::read_key());
    switch (cmd) {
      case '1':
      case '2':
      case '3':
        load(static_cast<std::int16_t>(cmd - '0'));
        break;
      case 'S':
      case 's':
        zo();
        break;
      case 'L':
      case 'l':
        label_entry();
        break;
      case 13:
      case 'Q':
      case 'q':
        calc_net();
        return;
      default:
        break;
    }
  }
}

}  // namespace vespad
