// Runs the whole program with the fuzzer's bytes as key codes (every code 0
// to 255, so extended keys reach every menu and entry) and checks, whenever
// a menu waits for a key, that the model's invariants hold and that every
// element, load and result cell keeps to its columns and shows a whole
// number, an overflow text or blanks, never inf or nan. A run that ends
// (Q or Enter at the main menu) starts afresh on the bytes that are left;
// when they run out the input is done.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/console.h"
#include "console/screen.h"
#include "model/network.h"
#include "screen/main_menu.h"
#include "screen/session.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail, const con::Screen& s) {
  std::fprintf(stderr, "program_fuzz: %s: %s\n", what, detail.c_str());
  for (int r = 1; r <= con::kRows; ++r) std::fprintf(stderr, "%2d|%s|\n", r, s.row_text(r).c_str());
  std::fprintf(stderr, "cursor at (%d,%d)\n", s.col, s.row);
  __builtin_trap();
}

// The three menus, each by the start of its prompt on row 24 and the column
// where its cursor waits for the key.
enum class Menu { none, main, elements, loads };
struct MenuPrompt {
  Menu menu;
  std::string_view prompt;
  int col;
};
constexpr MenuPrompt kMenus[] = {
    {Menu::main, "EDIT NETWORK", 74},
    {Menu::elements, "<E>nter, <C>hange", 61},
    {Menu::loads, "ENTER/CHANGE Load", 70},
};

Menu waiting_menu(const con::Screen& s) {
  if (s.row != 24) return Menu::none;
  std::string prompt_row = s.row_text(24);
  for (const MenuPrompt& m : kMenus)
    if (s.col == m.col && prompt_row.starts_with(m.prompt)) return m.menu;
  return Menu::none;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool blank(std::string_view t) {
  return t.find_first_not_of(' ') == std::string_view::npos;
}

// A whole number text: -?digits(.digits)?, then perhaps e+NN or e-NN (or
// more exponent digits). Never "inf" or "nan", never a cut number.
bool is_number(std::string_view t) {
  std::size_t p = 0;
  if (p < t.size() && t[p] == '-') ++p;
  std::size_t digits = 0;
  while (p < t.size() && is_digit(t[p])) ++p, ++digits;
  if (digits == 0) return false;
  if (p < t.size() && t[p] == '.') {
    ++p;
    std::size_t decimals = 0;
    while (p < t.size() && is_digit(t[p])) ++p, ++decimals;
    if (decimals == 0) return false;
  }
  if (p < t.size() && t[p] == 'e') {
    ++p;
    if (p == t.size() || (t[p] != '+' && t[p] != '-')) return false;
    ++p;
    std::size_t exp_digits = 0;
    while (p < t.size() && is_digit(t[p])) ++p, ++exp_digits;
    if (exp_digits < 2) return false;
  }
  return p == t.size();
}

// A number cell of ten columns: a number right-aligned in nine, then a
// blank; or the overflow text.
bool number_cell(std::string_view cell, std::string_view overflow = " **OVER** ") {
  if (cell == overflow) return true;
  if (cell[9] != ' ') return false;
  std::size_t p = cell.find_first_not_of(' ');
  return p < 9 && is_number(cell.substr(p, 9 - p));
}

// A component value: a number right-aligned in eight columns and its unit.
bool value_cell(std::string_view cell) {
  std::string_view unit = cell.substr(8);
  if (unit != "pf" && unit != "nf" && unit != "uf" && unit != "uh" && unit != "mh") return false;
  std::string_view number = cell.substr(0, 8);
  if (number == "**OVER**") return true;
  std::size_t p = number.find_first_not_of(' ');
  return p < 8 && is_number(number.substr(p));
}

// Every cell of the data screen keeps to its ten columns between borders
// that stay where the frame put them: the element rows 6 to 14 (borders at
// columns 1, 12, ... 78) and the load rows 20 to 22 (load cells, then VSWR,
// phase, input R and input X). A cell is blank or a whole number in its
// form, or an overflow text; nothing is left beyond column 78.
void check_cells(const con::Screen& s) {
  auto bad = [&](int row, int col, const char* why) {
    fail("cells", "row " + std::to_string(row) + ", column " + std::to_string(col) + ": " + why, s);
  };
  // Rows of numbers only: the label, the prompts and the status line hold
  // words ("<R>ead info") and what the user typed.
  for (int row = 5; row <= 22; ++row) {
    std::string text = s.row_text(row);
    if (text.find("inf") != std::string::npos || text.find("nan") != std::string::npos)
      bad(row, 1, "inf or nan shown");
  }
  for (int row = 6; row <= 14; ++row) {
    std::string text = s.row_text(row);
    std::string_view t = text;
    for (int k = 0; k <= 7; ++k) {
      char ch = t[static_cast<std::size_t>(11 * k)];
      if (ch != '|' && ch != '+') bad(row, 11 * k + 1, "border overwritten");
    }
    if (!blank(t.substr(78))) bad(row, 79, "text beyond the frame");
    for (int k = 1; k <= 6; ++k) {
      std::string_view cell = t.substr(static_cast<std::size_t>(11 * k + 1), 10);
      int col = 11 * k + 2;
      bool ok = true;
      switch (row) {
        case 7:
          ok = blank(cell) || cell == "  SERIES  " || cell == " PARALLEL ";
          break;
        case 8:
          ok = cell == "--- XL ---" || cell == "--- XC ---" || cell == "---    ---";
          break;
        case 9:
        case 11:
          ok = blank(cell) || number_cell(cell);
          break;
        case 13:
          ok = blank(cell) || value_cell(cell);
          break;
        default:
          break;
      }
      if (!ok) bad(row, col, "element cell");
    }
  }
  for (int row = 20; row <= 22; ++row) {
    std::string text = s.row_text(row);
    std::string_view t = text;
    for (int k = 0; k <= 7; ++k)
      if (t[static_cast<std::size_t>(11 * k)] != '|') bad(row, 11 * k + 1, "border overwritten");
    if (!blank(t.substr(78))) bad(row, 79, "text beyond the frame");
    for (int k = 0; k < 7; ++k) {
      std::string_view cell = t.substr(static_cast<std::size_t>(11 * k + 1), 10);
      if (blank(cell)) continue;
      bool ok = k == 5   ? number_cell(cell, " ****OVER ")
                : k == 6 ? number_cell(cell, " FLOW**** ")
                         : number_cell(cell);
      if (!ok) bad(row, 11 * k + 2, "load or result cell");
    }
    bool r_over = t.substr(56, 10) == " ****OVER ";
    bool x_over = t.substr(67, 10) == " FLOW**** ";
    if (r_over != x_over) bad(row, 57, "half an overflow text");
  }
}

// Hands out the fuzzer's bytes one code per wait, checking the screen and the
// model first. It also makes sure that the menus are still recognised, so
// that the checks cannot fall silent: every run waits first at the main
// menu, and E or L there leads to the element or the load sub-menu.
class FuzzBackend : public con::Backend {
 public:
  FuzzBackend(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  void starting_run() { expected_ = Menu::main; }

  int show_and_wait(const con::Screen& s) override {
    if (s.col < 1 || s.col > con::kCols || s.row < 1 || s.row > con::kRows)
      fail("cursor", "off the screen", s);
    Menu menu = waiting_menu(s);
    if (expected_ != Menu::none && menu != expected_)
      fail("menus", "a menu's prompt was not recognised where it is due", s);
    if (menu != Menu::none) {
      std::string broken = vespad::check_invariants();
      if (!broken.empty()) fail("invariant", broken, s);
      check_cells(s);
    }
    if (next_ >= size_) throw con::InputEnded("fuzz input ended");
    int code = data_[next_++];
    expected_ = Menu::none;
    if (menu == Menu::main && (code == 'E' || code == 'e')) expected_ = Menu::elements;
    if (menu == Menu::main && (code == 'L' || code == 'l')) expected_ = Menu::loads;
    return code;
  }
  void bell() override {}

  bool done() const { return next_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
  Menu expected_ = Menu::none;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  con::set_hard_copy_path("");  // Ctrl+P (16) writes nothing
  FuzzBackend backend(data, size);
  try {
    while (!backend.done()) {
      backend.starting_run();
      // A session of its own each run, kept nowhere, as vespad begins one:
      // Ctrl+U (21) and Ctrl+R (18) undo and redo within the run.
      int status = vespad::run_from(backend, false, [] { vespad::begin_session(nullptr, ""); });
      const con::Screen& s = con::screen();
      if (status != 0) fail("exit", "status " + std::to_string(status), s);
      for (int r = 1; r <= con::kRows; ++r)
        if (!blank(s.row_text(r))) fail("exit", "screen not cleared", s);
    }
  } catch (const con::InputEnded&) {
  }
  con::detach();
  return 0;
}
