#include "screen/data_screen.h"

#include <optional>

#include "band/measured.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "model/cell_format.h"
#include "model/network.h"
#include "screen/elem_display.h"
#include "screen/modes.h"
#include "screen/results.h"
#include "screen/session.h"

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

constexpr const char* kBlankCell = "|          |";
constexpr int kLabelColumn = 8;
constexpr int kLabelRow = 3;

}  // namespace

namespace {

// The frame is the same every time it is drawn in the same window with the
// same attribute: it is written through the console once, and after that
// its cells and the cursor it leaves are copied (a start and every start
// over draw it, and the fuzzer starts thousands of runs a second).
void draw_frame() {
  static std::optional<con::Screen> drawn;
  con::Screen& s = con::screen();
  if (drawn && drawn->window == s.window && drawn->attr == s.attr) {
    s.cells = drawn->cells;
    s.col = drawn->col;
    s.row = drawn->row;
    return;
  }
  con::clear_screen();
  for (const char* text : kFrame) {
    con::put_text(text);
    con::put_text("\n");
  }
  drawn = s;
}

}  // namespace

void start_sequence() {
  beep();
  network.elem_no = 0;
  // Start-over also forgets the label: the frame blanks it.
  network.label[0] = '\0';
  draw_frame();
  draw_mode_markers();  // the modes outlast a start-over
}

void draw_data_screen() {
  draw_frame();
  show_label();
  for (int k = 1; k <= network.elem_no; ++k) disp_elem(k);
  for (int p = 1; p <= kLoadPoints; ++p) show_load_point(static_cast<std::int16_t>(p));
  show_z0();
  draw_mode_markers();
  show_file_name();
  recalculate(Place::main_menu);
}

void recalculate(Place where) {
  calc_net();
  bool some_point = false;
  for (int p = 1; p <= kLoadPoints; ++p) some_point = some_point || network.freq[p] != 0;
  if (network.line_zo == 0 && some_point) show_notice(results_need_z0_text(where));
}

void show_label_text(const char* text) {
  con::go_to(kLabelColumn, kLabelRow);
  con::clear_eol();
  con::put_text(text);
}

// Writes a load cell's value at (col, row) with its borders: 12 columns.
void show_load_cell(int col, int row, CellKind kind, double value) {
  con::go_to(col, row);
  con::put_text(("|" + cell_text(kind, value) + "|").c_str());
}

void blank_load_cell(int col, int row) {
  con::go_to(col, row);
  con::put_text(kBlankCell);
}

void show_label() {
  show_label_text(network.label);
}

void show_load_point(std::int16_t n) {
  if (network.freq[n] == 0) return;
  const int row = n + 19;
  show_load_cell(1, row, CellKind::load_freq, network.freq[n]);
  show_load_cell(12, row, CellKind::load_r, network.r[n]);
  show_load_cell(23, row, CellKind::load_x, network.x[n]);
  // R and X kept in the file where the sweep gives none: k in the blank
  // after each.
  if (band::point_kept(n)) {
    for (int col : {22, 33}) {
      con::go_to(col, row);
      con::put_char('k');
    }
  }
}

void show_z0() {
  con::go_to(65, 15);
  if (network.line_zo == 0)
    con::put_text("             ");
  else
    con::print("Z0 = %7.1f", network.line_zo);
}

}  // namespace vespad
