// The data screen: its frame, the label, the element columns, the load
// points, Z0 and the results, each drawn as a function of a model into a
// cell screen, reading nothing else (the interactive program draws into
// the console's screen; --print into a screen of its own). The menus and
// editors draw through here; nothing here reads a key.
#pragma once

#include <cstdint>
#include <vector>

#include "console/screen.h"
#include "model/model.h"
#include "screen/status_line.h"

namespace vespad {

enum class CellKind;  // model/cell_format.h

// Draws the whole data screen of `model` into `s`: the frame (every other
// cell blanked, rows 24 and 25 too), the label, the element columns, the
// load points, Z0, the mode markers, `file_row` on row 2 (file_row_cells of
// screen/session.h) and the results; the cursor is left where the console
// leaves it after the same texts.
void draw_data_screen(con::Screen& s, const Model& model,
                      const std::vector<std::uint16_t>& file_row);

// Draws the data screen of `model` (the one the user is shown) into the
// console's screen, without a bell, row 2 naming the session's file, and
// when the results cannot show because Z0 is not set the notice saying so:
// for a network opened, resumed, undone or designed.
void show_data_screen(const Model& model);

// Clears the screen, rings and draws the frame with the mode markers of
// `model` (a model without elements or label): what the program does at
// start and at every start-over.
void start_sequence(const Model& model);

// draw_results of `model` into the console's screen, and when the results
// cannot show because Z0 is not set (and some load point is not empty),
// the notice saying so, naming the keys that set Z0 from `where`.
void recalculate(const Model& model, Place where);

// Row 2's left part: `cells` (PC codes, or Unicode from 256) over the whole
// row, or up to a blank before the mode marker while `model`'s reactances
// follow frequency; nothing drawn for no cells.
void draw_file_row(con::Screen& s, const Model& model, const std::vector<std::uint16_t>& cells);

// Draw what `model` holds: the label on row 3, load point n's three cells
// (nothing for an empty point; a "k" after R and X it keeps where its sweep
// gives none), Z0 on row 15 (blank when not set).
void draw_label(con::Screen& s, const Model& model);
void draw_load_point(con::Screen& s, const Model& model, int n);
void draw_z0(con::Screen& s, const Model& model);

// The label's text on row 3 after "LABEL: ", the rest of the row cleared.
void show_label_text(const char* text);
// A load cell's value at (col, row) with its borders, 12 columns; or the
// cell blanked.
void show_load_cell(int col, int row, CellKind kind, double value);
void blank_load_cell(int col, int row);

}  // namespace vespad
