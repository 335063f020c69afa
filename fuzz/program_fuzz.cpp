// Runs the whole program with the fuzzer's bytes as key codes (every code 0
// to 255, so extended keys reach every menu and entry) and checks, whenever
// a menu waits for a key, that the model's invariants hold and that every
// result cell shows a number, an overflow text or blanks. A run that ends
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

// Matches "-?digits.dd" from `p`; with `allow_cut`, any prefix of that form
// (the text was cut at the right edge of the screen). Returns the position
// after what matched, or npos when nothing of the form is there.
std::size_t match_number(std::string_view t, std::size_t p, bool allow_cut) {
  constexpr std::size_t npos = std::string_view::npos;
  if (p < t.size() && t[p] == '-') ++p;
  if (p == t.size()) return allow_cut ? p : npos;
  std::size_t digits = 0;
  while (p < t.size() && is_digit(t[p])) ++p, ++digits;
  if (p == t.size()) return allow_cut ? p : npos;
  if (digits == 0 || t[p] != '.') return npos;
  ++p;
  for (int k = 0; k < 2; ++k, ++p) {
    if (p == t.size()) return allow_cut ? p : npos;
    if (!is_digit(t[p])) return npos;
  }
  // A value too long for its row is shown as d.dde+NN.
  if (p < t.size() && t[p] == 'e') {
    ++p;
    if (p == t.size() || (t[p] != '+' && t[p] != '-')) return npos;
    ++p;
    std::size_t exp_digits = 0;
    while (p < t.size() && is_digit(t[p])) ++p, ++exp_digits;
    if (exp_digits < 2) return npos;
  }
  return p;
}

bool blank(std::string_view t) {
  return t.find_first_not_of(' ') == std::string_view::npos;
}

// A cell: blanks around a number, or the overflow text. A cut cell ran into
// the right edge of the screen before its closing border.
bool number_or(std::string_view cell, std::string_view overflow, bool cut) {
  std::size_t p = cell.find_first_not_of(' ');
  if (p == std::string_view::npos) return cut;  // cut before its number began
  std::string_view rest = cell.substr(p);
  if (rest.starts_with(overflow))
    return blank(rest.substr(overflow.size())) && (cut || rest.size() > overflow.size());
  std::size_t end = match_number(cell, p, cut);
  if (end == std::string_view::npos) return false;
  return blank(cell.substr(end)) && (cut || end < cell.size());
}

// Rows 20 to 22: the VSWR and phase cells (columns 35-44 and 46-55) are
// always ten characters between fixed borders; the input R and X from
// column 56 on are as wide as their numbers need, up to the screen's edge.
void check_result_cells(const con::Screen& s) {
  for (int row = 20; row <= 22; ++row) {
    std::string text = s.row_text(row);
    std::string_view t = text;
    auto bad = [&](const char* why) {
      fail("result cells", "row " + std::to_string(row) + ": " + why, s);
    };
    // Blank results. A load reactance of five digits and a sign is printed
    // one column wider than its cell and moves the border at 34 to 35; the
    // next calculation writes the border back.
    std::string_view results = t.substr(33, 45);
    if (results == "|          |          |          |          |" ||
        results == " |         |          |          |          |")
      continue;
    if (t[33] != '|' || t[44] != '|' || t[55] != '|') bad("border moved");
    std::string_view swr = t.substr(34, 10), phase = t.substr(45, 10);
    if (blank(swr)) bad("a cell holds something while the VSWR cell is blank");
    if (swr[0] != ' ' || swr[9] != ' ' || !number_or(swr, "**OVER**", false)) bad("VSWR");
    if (phase[0] != ' ' || phase[9] != ' ' || !number_or(phase, "**OVER**", false)) bad("phase");
    // Input R, then input X, each ended by a border unless cut at column 80.
    std::size_t p = 56;
    std::size_t bar = t.find('|', p);
    bool cut = bar == std::string_view::npos;
    if (cut) bad("input R runs past column 80");
    std::string_view r_cell = t.substr(p, cut ? std::string_view::npos : bar - p);
    if (!number_or(r_cell, "****OVER", cut)) bad("input R");
    if (cut) continue;
    p = bar + 1;
    bar = t.find('|', p);
    cut = bar == std::string_view::npos;
    if (cut) bad("input X runs past column 80");
    std::string_view x_cell = t.substr(p, cut ? std::string_view::npos : bar - p);
    if (!number_or(x_cell, "FLOW****", cut)) bad("input X");
    bool r_over = r_cell.find("****OVER") != std::string_view::npos;
    bool x_over = x_cell.find("FLOW****") != std::string_view::npos;
    if (r_over != x_over) bad("half an overflow text");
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
      check_result_cells(s);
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
      int status = vespad::run(backend);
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
