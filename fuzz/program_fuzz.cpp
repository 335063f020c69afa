// Runs the whole program with the fuzzer's bytes as key codes (every code 0
// to 255, so extended keys reach every menu and entry) and checks, at every
// wait for a key (a menu, an entry, a page, tune, a design offer, the fit's
// review, a path), that what a run ending there saves, the last commit,
// written as a network file reads back as the same model; and whenever a
// menu waits, that the model's invariants
// hold, that it is the last commit (no command is left half done), and
// that every element, load and result cell keeps to its columns and shows
// a whole number, an overflow text or blanks, never inf or nan. A run that ends
// (Q or Enter at the main menu) starts afresh on the bytes that are left;
// when they run out the input is done.
//
// Byte 255 begins an escape, for the codes no single byte can stand for:
//   255 255        the code 255 itself
//   255 '?'        kUnshowable, a character the screen cannot show
//   255 '['        a paste: the bytes that follow are pasted (a printable
//                  code as itself, 255 255 and 255 '?' as above) until
//                  255 ']', any other control byte or escape (taken as the
//                  paste's end, as a terminal's paste ends at a line break),
//                  256 codes or the end of the input; then kPasteEnd
//   255 other      kUnshowable too
// An input that begins with 255 'N' names the file the runs show (row 2 and
// the hard copy's footer): the bytes up to the next 0, as they are (UTF-8 or
// not). Ctrl+P builds the hard copy (its footer names the file), whose text
// is checked too; writing it to /dev/null fails, which rings and says so.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "console/backend.h"
#include "console/console.h"
#include "console/hard_copy.h"
#include "console/key_codes.h"
#include "console/screen.h"
#include "model/model.h"
#include "model/network.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "store/network_file.h"

// The oracle's own branches tell the fuzzer nothing about the program, and
// tracing them would cost most of each run.
#define ORACLE __attribute__((no_sanitize("coverage")))
// Its reads of the whole screen at every wait, which stay within the cells
// by their construction, need no sanitizer checks: those would cost more
// than the program's own work at that key.
#define SCREEN_READER __attribute__((no_sanitize("coverage", "address", "undefined")))

namespace {

namespace key = con::key;

// Row r (1-based) as 80 characters, read straight from the cells into
// `text` (a Unicode code point shows as '?'); no allocation, which under
// AddressSanitizer would cost more than the reading.
using RowText = std::array<char, con::kCols>;
SCREEN_READER std::string_view row_text(const con::Screen& s, int r, RowText& text) {
  const con::Cell* row = s.cells.data() + (r - 1) * con::kCols;
  char* out = text.data();
  for (int c = 0; c < con::kCols; ++c)
    out[c] = row[c].ch < con::kFirstUnicodeCode ? static_cast<char>(row[c].ch) : '?';
  return {out, text.size()};
}

ORACLE void show(const con::Screen& s) {
  RowText text;
  for (int r = 1; r <= con::kRows; ++r) {
    std::string_view t = row_text(s, r, text);
    std::fprintf(stderr, "%2d|%.*s|\n", r, static_cast<int>(t.size()), t.data());
  }
  std::fprintf(stderr, "cursor at (%d,%d)\n", s.col, s.row);
}

[[noreturn]] ORACLE void fail(const char* what, const std::string& detail, const con::Screen& s) {
  std::fprintf(stderr, "program_fuzz: %s: %s\n", what, detail.c_str());
  show(s);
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

ORACLE Menu waiting_menu(const con::Screen& s) {
  if (s.row != 24) return Menu::none;
  for (const MenuPrompt& m : kMenus) {
    if (s.col != m.col) continue;
    bool same = true;
    for (std::size_t k = 0; k < m.prompt.size() && same; ++k)
      same = s.cells[23 * con::kCols + k].ch == static_cast<unsigned char>(m.prompt[k]);
    if (same) return m.menu;
  }
  return Menu::none;
}

ORACLE bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

ORACLE bool blank(std::string_view t) {
  return t.find_first_not_of(' ') == std::string_view::npos;
}

// A whole number text: -?digits(.digits)?, then perhaps e+NN or e-NN (or
// more exponent digits). Never "inf" or "nan", never a cut number.
ORACLE bool is_number(std::string_view t) {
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
ORACLE bool number_cell(std::string_view cell, std::string_view overflow = " **OVER** ") {
  if (cell == overflow) return true;
  if (cell[9] != ' ') return false;
  std::size_t p = cell.find_first_not_of(' ');
  return p < 9 && is_number(cell.substr(p, 9 - p));
}

// A component value: a number right-aligned in eight columns and its unit.
ORACLE bool value_cell(std::string_view cell) {
  std::string_view unit = cell.substr(8);
  if (unit != "pf" && unit != "nf" && unit != "uf" && unit != "uh" && unit != "mh") return false;
  std::string_view number = cell.substr(0, 8);
  if (number == "**OVER**") return true;
  std::size_t p = number.find_first_not_of(' ');
  return p < 8 && is_number(number.substr(p));
}

// The data screen's rows of numbers: the element rows 6 to 14 (borders at
// columns 1, 12, ... 78) and the load rows 20 to 22 (load cells, then VSWR,
// phase, input R and input X). A cell is blank or a whole number in its
// form, or an overflow text; nothing is left beyond column 78; rows 5 to 22
// show no inf or nan. The label, the prompts and the status line hold words
// ("<R>ead info") and what the user typed, and are not checked here.
constexpr int kFirstCheckedRow = 5;
constexpr int kLastCheckedRow = 22;

ORACLE void check_row(const con::Screen& s, int row) {
  auto bad = [&](int col, const char* why) {
    fail("cells", "row " + std::to_string(row) + ", column " + std::to_string(col) + ": " + why, s);
  };
  RowText text;
  std::string_view t = row_text(s, row, text);
  if (t.find("inf") != std::string_view::npos || t.find("nan") != std::string_view::npos)
    bad(1, "inf or nan shown");
  if (row >= 6 && row <= 14) {
    for (int k = 0; k <= 7; ++k) {
      char ch = t[static_cast<std::size_t>(11 * k)];
      if (ch != '|' && ch != '+') bad(11 * k + 1, "border overwritten");
    }
    if (!blank(t.substr(78))) bad(79, "text beyond the frame");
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
      if (!ok) bad(col, "element cell");
    }
  }
  if (row >= 20 && row <= 22) {
    for (int k = 0; k <= 7; ++k)
      if (t[static_cast<std::size_t>(11 * k)] != '|') bad(11 * k + 1, "border overwritten");
    if (!blank(t.substr(78))) bad(79, "text beyond the frame");
    for (int k = 0; k < 7; ++k) {
      std::string_view cell = t.substr(static_cast<std::size_t>(11 * k + 1), 10);
      if (blank(cell)) continue;
      bool ok = k == 5   ? number_cell(cell, " ****OVER ")
                : k == 6 ? number_cell(cell, " FLOW**** ")
                         : number_cell(cell);
      if (!ok) bad(11 * k + 2, "load or result cell");
    }
    bool r_over = t.substr(56, 10) == " ****OVER ";
    bool x_over = t.substr(67, 10) == " FLOW**** ";
    if (r_over != x_over) bad(57, "half an overflow text");
  }
}

// Row 2: the mode marker stands whole at its right end when reactances
// follow the frequency; the file's name takes the whole row, or when the
// marker stands there the columns up to a blank before it. Without a sweep
// named beside it, a name of printable ASCII shows as itself, or, when
// longer, as "..." and its end, and blanks follow it.
ORACLE void check_name_row(const con::Screen& s, const std::string& name, bool marked,
                           bool measured) {
  RowText text;
  std::string_view row = row_text(s, 2, text);
  constexpr std::string_view kMarker = "REACTANCES FOLLOW FREQUENCY";
  const std::size_t marker_at = con::kCols - kMarker.size();
  if (marked && row.substr(marker_at) != kMarker)
    fail("file name", "the mode marker is not whole", s);
  if (marked && row[marker_at - 1] != ' ') fail("file name", "no blank before the mode marker", s);
  const std::size_t width = marked ? marker_at - 1 : con::kCols;
  bool ascii = true;
  for (char c : name) ascii = ascii && c >= 32 && c < 127;
  if (!ascii || measured) return;
  std::string shown = name.size() <= width ? name : "..." + name.substr(name.size() - (width - 3));
  shown.resize(width, ' ');
  if (row.substr(0, width) != shown) fail("file name", "row 2 does not show [" + shown + "]", s);
}

// A hash of the cells of rows 1 to 24 (FNV-1a over 64-bit words): what the
// hard copy shows above its footer, which takes row 25's place.
SCREEN_READER std::uint64_t screen_hash(const con::Screen& s) {
  constexpr std::size_t kBytes = sizeof(con::Cell) * con::kCols * (con::kRows - 1);
  static_assert(kBytes % sizeof(std::uint64_t) == 0);
  const auto* p = reinterpret_cast<const unsigned char*>(s.cells.data());
  std::uint64_t h = 0xcbf29ce484222325u;
  for (std::size_t k = 0; k < kBytes; k += sizeof(std::uint64_t)) {
    std::uint64_t word;
    __builtin_memcpy(&word, p + k, sizeof word);
    h = (h ^ word) * 0x100000001b3u;
  }
  return h;
}

// The hard copy Ctrl+P makes: 25 lines of UTF-8 (each ended by a line feed)
// and a form feed, no other control character, and the footer on row 25.
ORACLE void check_hard_copy(const con::Screen& s) {
  const std::string text = con::hard_copy_text(con::hard_copy_screen());
  auto bad = [&](const std::string& why) { fail("hard copy", why, s); };
  if (text.empty() || text.back() != '\f') bad("no form feed at the end");
  int lines = 0;
  std::size_t last_line = 0;
  for (std::size_t k = 0; k + 1 < text.size();) {
    auto b = static_cast<unsigned char>(text[k]);
    if (b == '\n') {
      ++lines;
      if (lines == con::kRows - 1) last_line = k + 1;
      ++k;
      continue;
    }
    if (b < 32 || b == 127) bad("control byte " + std::to_string(b));
    int more = b < 0x80             ? 0
               : (b & 0xE0) == 0xC0 ? 1
               : (b & 0xF0) == 0xE0 ? 2
               : (b & 0xF8) == 0xF0 ? 3
                                    : -1;
    if (more < 0 || (more == 1 && b < 0xC2)) bad("not UTF-8 at byte " + std::to_string(k));
    for (int m = 1; m <= more; ++m)
      if (k + static_cast<std::size_t>(m) >= text.size() ||
          (static_cast<unsigned char>(text[k + static_cast<std::size_t>(m)]) & 0xC0) != 0x80)
        bad("a cut UTF-8 sequence at byte " + std::to_string(k));
    k += static_cast<std::size_t>(more) + 1;
  }
  if (lines != con::kRows) bad(std::to_string(lines) + " lines");
  if (text.compare(last_line, 7, "vespad ") != 0) bad("row 25 is not the footer");
}

// What a run ending now saves, the last commit, opens again as the same
// model. Checked at every wait, and at the end of each run, with two savings
// that leave the check whole. The model last checked (by any input: most
// begin with the same empty model) is only compared with its copy. Another
// is written (which costs little), and its text read (which costs most of
// the check) only when no input has written that text before: the models
// read are kept by their texts, and the reader gives the same model for the
// same text, so a lossy writer, two models written alike, is still found.
// The cost goes with the number of distinct files, not of keys or commits.
class CommitChecker {
 public:
  ORACLE void check(const con::Screen& s) {
    const vespad::Model& committed = vespad::committed_model();
    if (checked_valid_ && committed == checked_) return;
    std::string text = store::format_network(committed);
    auto at = read_.find(text);
    if (at == read_.end()) {
      vespad::Model read;
      std::string error;
      if (!store::parse_network(text, "fuzz.toml", read, error))
        fail("commit", "the last commit's file is refused: " + error, s);
      if (read_.size() >= kMaxKept) read_.clear();
      at = read_.emplace(std::move(text), std::move(read)).first;
    }
    // The file names the sweep by its path; its samples come from there, as
    // a run that opens the file reads them.
    vespad::Model read = at->second;
    read.sweep = committed.sweep;
    if (!(read == committed))
      fail("commit", "the last commit's file reads back as another model", s);
    checked_ = committed;
    checked_valid_ = true;
  }

 private:
  static constexpr std::size_t kMaxKept = 4096;
  vespad::Model checked_;
  bool checked_valid_ = false;
  std::unordered_map<std::string, vespad::Model> read_;  // by the text read
};

ORACLE CommitChecker& commit_checker() {
  static CommitChecker checker;
  return checker;
}

// Hands out the fuzzer's bytes one code per wait, checking the screen and the
// model first. It also makes sure that the menus are still recognised, so
// that the checks cannot fall silent: every run waits first at the main
// menu, and E or L there leads to the element or the load sub-menu. Only
// the rows that changed since the last check are checked again.
class FuzzBackend : public con::Backend {
 public:
  FuzzBackend(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  void starting_run() {
    expected_ = Menu::main;
    checked_valid_ = false;
  }

  ORACLE int show_and_wait(const con::Screen& s) override {
    if (s.col < 1 || s.col > con::kCols || s.row < 1 || s.row > con::kRows)
      fail("cursor", "off the screen", s);
    commit_checker().check(s);
    Menu menu = waiting_menu(s);
    if (expected_ != Menu::none && menu != expected_)
      fail("menus", "a menu's prompt was not recognised where it is due", s);
    if (menu != Menu::none) {
      std::string broken = vespad::check_invariants(vespad::committed_model());
      if (!broken.empty()) fail("invariant", broken, s);
      // Every command is done or given up when a menu asks again: what a
      // run ending here saves, the last commit, is the model as it stands.
      if (!(vespad::draft_model() == vespad::committed_model()))
        fail("commit", "the model at a menu is not what the last command committed", s);
      check_changed_rows(s);
      if (!name_.empty()) {
        const vespad::Model& m = vespad::committed_model();
        check_name_row(s, name_, m.follow_frequency, !m.measurement.empty() || m.sweep.attached());
      }
    }
    const bool typed = !in_paste_;
    int code = next_code();
    // The hard copy of a screen already checked is the same text again.
    if (code == key::kCtrlP) {
      std::uint64_t h = screen_hash(s);
      if (h != copied_hash_) check_hard_copy(s);
      copied_hash_ = h;
    }
    // A menu drops a paste whole: a pasted E or L leads nowhere.
    expected_ = Menu::none;
    if (typed && menu == Menu::main && (code == 'E' || code == 'e')) expected_ = Menu::elements;
    if (typed && menu == Menu::main && (code == 'L' || code == 'l')) expected_ = Menu::loads;
    return code;
  }
  void bell() override {}

  // The file's name, when the input begins with one; the keys follow it.
  ORACLE const std::string& take_file_name() {
    if (size_ < 2 || data_[0] != kEscape || data_[1] != 'N') return name_;
    next_ = 2;
    while (next_ < size_ && data_[next_] != 0) name_ += static_cast<char>(data_[next_++]);
    if (next_ < size_) ++next_;  // the 0
    return name_;
  }

  bool done() const { return next_ >= size_ && !in_paste_; }

 private:
  static constexpr std::uint8_t kEscape = 255;
  static constexpr int kMaxPasted = 256;

  // Compared and copied a word at a time: memcmp and memcpy would go
  // through AddressSanitizer's interceptors, which cost more than the work.
  // Notes in `changed` the rows that changed since the last check (all of
  // them at a run's start), and keeps them for the next.
  SCREEN_READER void find_changed_rows(const con::Screen& s, bool* changed) {
    static_assert(sizeof(con::Cell) * con::kCols % sizeof(std::uint64_t) == 0);
    constexpr std::size_t kWords = sizeof(con::Cell) * con::kCols / sizeof(std::uint64_t);
    const auto* now = reinterpret_cast<const unsigned char*>(s.cells.data()) +
                      (kFirstCheckedRow - 1) * con::kCols * sizeof(con::Cell);
    std::uint64_t* then = checked_.data();
    for (int k = 0; k <= kLastCheckedRow - kFirstCheckedRow; ++k) {
      bool same = checked_valid_;
      for (std::size_t w = 0; w < kWords; ++w, now += sizeof(std::uint64_t), ++then) {
        std::uint64_t word;
        __builtin_memcpy(&word, now, sizeof word);
        same = same && word == *then;
        *then = word;
      }
      changed[k] = !same;
    }
    checked_valid_ = true;
  }

  ORACLE void check_changed_rows(const con::Screen& s) {
    bool changed[kLastCheckedRow - kFirstCheckedRow + 1];
    find_changed_rows(s, changed);
    for (int row = kFirstCheckedRow; row <= kLastCheckedRow; ++row)
      if (changed[row - kFirstCheckedRow]) check_row(s, row);
  }

  // The next code: a byte, or what an escape stands for; inside a paste
  // only what a paste may hold, and its end.
  ORACLE int next_code() {
    if (in_paste_) return next_pasted();
    if (next_ >= size_) throw con::InputEnded("fuzz input ended");
    int b = data_[next_++];
    if (b != kEscape) return b;
    if (next_ >= size_) return key::kUnshowable;
    int what = data_[next_++];
    if (what == kEscape) return kEscape;
    if (what == '[') {
      in_paste_ = true;
      pasted_ = 0;
      return key::kPasteBegin;
    }
    return key::kUnshowable;
  }

  ORACLE int next_pasted() {
    auto end = [this] {
      in_paste_ = false;
      return key::kPasteEnd;
    };
    if (next_ >= size_ || pasted_ == kMaxPasted) return end();
    int b = data_[next_++];
    if (b < 32 || b == 127) return end();
    ++pasted_;
    if (b != kEscape) return b;
    int what = next_ < size_ ? data_[next_++] : -1;
    if (what == kEscape) return kEscape;
    if (what == '?') return key::kUnshowable;
    return end();
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
  Menu expected_ = Menu::none;
  bool in_paste_ = false;
  int pasted_ = 0;
  std::string name_;
  std::uint64_t copied_hash_ = 0;  // of the screen whose hard copy was last checked
  // The cells of rows kFirstCheckedRow to kLastCheckedRow as last checked.
  std::array<std::uint64_t, (kLastCheckedRow - kFirstCheckedRow + 1) * con::kCols *
                                sizeof(con::Cell) / sizeof(std::uint64_t)>
      checked_{};
  bool checked_valid_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Ctrl+P (16) builds the hard copy; /dev/null is no regular file, so
  // nothing is written and the failure is rung and reported.
  con::set_hard_copy_path("/dev/null");
  FuzzBackend backend(data, size);
  const std::string name = backend.take_file_name();
  try {
    while (!backend.done()) {
      backend.starting_run();
      // A session of its own each run, kept nowhere, as vespad begins one:
      // Ctrl+U (21) and Ctrl+R (18) undo and redo within the run.
      int status = vespad::run_from(backend, false, [&name] {
        vespad::begin_session(nullptr, name);
        vespad::show_file_name();
      });
      const con::Screen& s = con::screen();
      commit_checker().check(s);
      RowText text;
      if (status != 0) fail("exit", "status " + std::to_string(status), s);
      for (int r = 1; r <= con::kRows; ++r)
        if (!blank(row_text(s, r, text))) fail("exit", "screen not cleared", s);
    }
  } catch (const con::InputEnded&) {
  }
  commit_checker().check(con::screen());
  // VESPAD_FUZZ_SHOW=1: the screen at the end of each input, to see what a
  // seed reaches.
  static const bool show_end = std::getenv("VESPAD_FUZZ_SHOW") != nullptr;
  if (show_end) show(con::screen());
  con::detach();
  return 0;
}
