#include "batch/print.h"

#include <map>
#include <vector>

#include "console/console.h"
#include "console/hard_copy.h"
#include "console/scripted_backend.h"
#include "pages/band_page.h"
#include "pages/chart_page.h"
#include "pages/details_page.h"
#include "screen/main_menu.h"
#include "screen/session.h"

namespace vespad {
namespace {

std::map<std::string, std::vector<PrintPage>>& print_pages() {
  static std::map<std::string, std::vector<PrintPage>> pages;
  return pages;
}

}  // namespace

void add_pages_to_print() {
  add_print_page("chart",
                 [] { draw_chart_page(con::screen(), draft_model(), con::utf8_locale()); });
  add_print_page("band", [] { draw_band_page(con::screen(), draft_model(), con::utf8_locale()); });
  // Every details page, one hard copy after the other.
  for (int n = 1; n <= kDetailsPages; ++n)
    add_print_page("details",
                   [n] { draw_details_page(con::screen(), draft_model(), con::utf8_locale(), n); });
}

void add_print_page(const std::string& name, PrintPage draw) {
  print_pages()[name].push_back(std::move(draw));
}

bool print_page_known(const std::string& name) {
  return name == "data" || print_pages().count(name) != 0;
}

std::string print_text(const Model& model, const std::string& name, const std::string& page) {
  set_draft(model);
  con::ScriptedBackend backend;  // no keys: the run stops at the main menu's first wait
  try {
    run_from(backend, true, [&name] {
      begin_session(nullptr, name);
      show_file_name();
    });
  } catch (const con::InputEnded&) {
  }
  // The console stays attached, with the screen run_from drew.
  // Row 25 is the dated footer that Ctrl+P writes, not the key bar.
  std::string text;
  auto found = print_pages().find(page);
  if (found == print_pages().end()) {
    text = con::hard_copy_text(con::hard_copy_screen());
  } else {
    const con::Screen data_screen = con::screen();
    for (const PrintPage& draw : found->second) {
      con::screen() = data_screen;
      draw();
      text += con::hard_copy_text(con::hard_copy_screen());
    }
  }
  con::detach();
  end_session();
  return text;
}

}  // namespace vespad
