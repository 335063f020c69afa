#include "batch/print.h"

#include <map>
#include <vector>

#include "console/console.h"
#include "console/hard_copy.h"
#include "pages/band_page.h"
#include "pages/chart_page.h"
#include "pages/details_page.h"
#include "pages/stations_page.h"
#include "screen/data_screen.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "screen/status_line.h"

namespace vespad {
namespace {

std::map<std::string, std::vector<PrintPage>>& print_pages() {
  static std::map<std::string, std::vector<PrintPage>> pages;
  return pages;
}

}  // namespace

void add_pages_to_print() {
  add_print_page("chart",
                 [](con::Screen& s, const Model& m) { draw_chart_page(s, m, con::utf8_locale()); });
  add_print_page("band",
                 [](con::Screen& s, const Model& m) { draw_band_page(s, m, con::utf8_locale()); });
  add_print_page("stations", [](con::Screen& s, const Model& m) { draw_stations_page(s, m); });
  // Every details page, one hard copy after the other.
  for (int n = 1; n <= kDetailsPages; ++n)
    add_print_page("details", [n](con::Screen& s, const Model& m) {
      draw_details_page(s, m, con::utf8_locale(), n);
    });
}

void add_print_page(const std::string& name, PrintPage draw) {
  print_pages()[name].push_back(std::move(draw));
}

bool print_page_known(const std::string& name) {
  return name == "data" || print_pages().count(name) != 0;
}

std::string print_text(const Model& model, const std::string& name, const std::string& page) {
  // The screen of a run that opened the file, at the main menu's first
  // wait: the data screen, row 2 naming the file, row 24 the menu's
  // prompt; row 25 is the dated footer that Ctrl+P writes, not the key bar.
  con::Screen data_screen;
  draw_data_screen(data_screen, model, file_row_cells(model, name, ""));
  draw_main_menu_prompt(data_screen);
  const std::string footer = hard_copy_footer(name.empty() ? "no file" : name, hard_copy_time());
  auto found = print_pages().find(page);
  if (found == print_pages().end())
    return con::hard_copy_text(con::with_footer(data_screen, footer));
  std::string text;
  for (const PrintPage& draw : found->second) {
    con::Screen s = data_screen;
    draw(s, model);
    text += con::hard_copy_text(con::with_footer(s, footer));
  }
  return text;
}

}  // namespace vespad
