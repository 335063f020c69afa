// The hard copy of a network without a terminal (--print): the data screen
// or a page, drawn from the model into a screen of its own as Ctrl+P would
// copy it at the main menu.
#pragma once

#include <functional>
#include <string>

#include "console/screen.h"
#include "model/model.h"

namespace vespad {

// A page --print can show instead of the data screen: draws itself from
// the model into the screen handed to it, over the data screen already
// drawn there, as its key does in a run. The pages register themselves;
// "data" is always there. A name registered more than once prints each of
// its drawings in turn, one hard copy after the other.
using PrintPage = std::function<void(con::Screen&, const Model&)>;
void add_print_page(const std::string& name, PrintPage draw);
// Registers the chart, band and details pages (the details page's pages one
// after the other); the chart and the band are drawn in braille when the
// locale's character set is UTF-8, as on the terminal.
void add_pages_to_print();
bool print_page_known(const std::string& name);

// The hard copy of `model` (the 25 lines and the form feed that Ctrl+P
// appends at the main menu), results calculated, `name` on row 2 and in
// the footer ("no file" there when empty), showing `page`. Reads and
// changes nothing but the screens it draws.
std::string print_text(const Model& model, const std::string& name, const std::string& page);

}  // namespace vespad
