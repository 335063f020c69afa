// The data screen: its frame, the label, the element columns, the load
// points, Z0 and the results, drawn from the model. The menus and editors
// draw through here; nothing here reads a key.
#pragma once

#include <cstdint>

#include "screen/status_line.h"

namespace vespad {

enum class CellKind;  // model/cell_format.h

// Clears the screen, rings, sets elem_no to 0 and draws the frame: what the
// program does at start and at every start-over.
void start_sequence();

// Draws the whole data screen from the model as it stands (frame, label,
// elements, load points, Z0 and results, and on row 2 the file's name and
// the mode markers), without a bell: for a network opened, resumed, undone
// or designed.
void draw_data_screen();

// calc_net, and when the results cannot show because Z0 is not set (and some
// load point is not empty), the notice saying so, naming the keys that set
// Z0 from `where`.
void recalculate(Place where);

// Draw what the model holds: the label on row 3, load point n's three cells
// (nothing for an empty point), Z0 on row 15 (blank when not set).
void show_label();
void show_load_point(std::int16_t n);
void show_z0();

// The label's text on row 3 after "LABEL: ", the rest of the row cleared.
void show_label_text(const char* text);
// A load cell's value at (col, row) with its borders, 12 columns; or the
// cell blanked.
void show_load_cell(int col, int row, CellKind kind, double value);
void blank_load_cell(int col, int row);

}  // namespace vespad
