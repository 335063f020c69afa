#include "screen/data_screen.h"

#include <optional>
#include <string>

#include "band/measured_load.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "model/cell_format.h"
#include "model/model.h"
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
// same attribute: it is written once, and after that its cells and the
// cursor it leaves are copied (a start and every start over draw it, and
// the fuzzer starts thousands of runs a second).
void draw_frame(con::Screen& s) {
  static std::optional<con::Screen> drawn;
  if (drawn && drawn->window == s.window && drawn->attr == s.attr) {
    s.cells = drawn->cells;
    s.col = drawn->col;
    s.row = drawn->row;
    return;
  }
  con::clear_window(s);
  for (const char* text : kFrame) {
    con::put_text(s, text);
    con::put_text(s, "\n");
  }
  drawn = s;
}

// A load cell's value at (col, row) with its borders: 12 columns.
void draw_load_cell(con::Screen& s, int col, int row, CellKind kind, double value) {
  con::move_cursor(s, col, row);
  con::put_text(s, "|" + cell_text(kind, value) + "|");
}

// Results cannot show: Z0 is not set, and some load point is not empty.
bool results_need_z0(const Model& model) {
  if (model.z0 != 0) return false;
  for (const LoadValue& l : model.loads)
    if (l.freq != 0) return true;
  return false;
}

}  // namespace

void draw_data_screen(con::Screen& s, const Model& model,
                      const std::vector<std::uint16_t>& file_row) {
  draw_frame(s);
  draw_label(s, model);
  for (int k = 1; k <= model.elem_count; ++k) draw_element(s, model, k);
  for (int p = 1; p <= kLoadPoints; ++p) draw_load_point(s, model, p);
  draw_z0(s, model);
  draw_mode_markers(s, model);
  draw_file_row(s, model, file_row);
  draw_results(s, model);
}

void show_data_screen(const Model& model) {
  draw_data_screen(con::screen(), model, session_file_row(model));
  if (results_need_z0(model)) show_notice(results_need_z0_text(Place::main_menu));
}

void start_sequence(const Model& model) {
  beep();
  draw_frame(con::screen());
  draw_mode_markers(con::screen(), model);  // the modes outlast a start-over
}

void recalculate(const Model& model, Place where) {
  draw_results(con::screen(), model);
  if (results_need_z0(model)) show_notice(results_need_z0_text(where));
}

void draw_file_row(con::Screen& s, const Model& model, const std::vector<std::uint16_t>& cells) {
  if (cells.empty()) return;
  // The whole row when no mode marker stands at its right end, else up to
  // a blank before it.
  const int area = model.follow_frequency ? kFollowMarkerColumn - 1 : con::kCols;
  for (int c = 1; c <= area; ++c) {
    auto k = static_cast<std::size_t>(c - 1);
    s.at(c, 2) = {k < cells.size() ? cells[k] : std::uint16_t{' '}, s.attr};
  }
}

void show_label_text(const char* text) {
  con::go_to(kLabelColumn, kLabelRow);
  con::clear_eol();
  con::put_text(text);
}

void show_load_cell(int col, int row, CellKind kind, double value) {
  draw_load_cell(con::screen(), col, row, kind, value);
}

void blank_load_cell(int col, int row) {
  con::go_to(col, row);
  con::put_text(kBlankCell);
}

void draw_label(con::Screen& s, const Model& model) {
  con::move_cursor(s, kLabelColumn, kLabelRow);
  con::clear_to_eol(s);
  con::put_text(s, model.label);
}

void draw_load_point(con::Screen& s, const Model& model, int n) {
  const LoadValue& load = model.loads[static_cast<std::size_t>(n - 1)];
  if (load.freq == 0) return;
  const int row = n + 19;
  draw_load_cell(s, 1, row, CellKind::load_freq, load.freq);
  draw_load_cell(s, 12, row, CellKind::load_r, load.r);
  draw_load_cell(s, 23, row, CellKind::load_x, load.x);
  // R and X kept in the file where the sweep gives none: k in the blank
  // after each.
  if (band::point_kept(model, n)) {
    for (int col : {22, 33}) {
      con::move_cursor(s, col, row);
      con::put_text(s, "k");
    }
  }
}

void draw_z0(con::Screen& s, const Model& model) {
  con::move_cursor(s, 65, 15);
  if (model.z0 == 0)
    con::put_text(s, "             ");
  else
    con::put_text(s, con::format("Z0 = %7.1f", model.z0));
}

}  // namespace vespad
