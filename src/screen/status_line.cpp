#include "screen/status_line.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "text/cp437.h"
#include "text/escape.h"
#include "text/screen_text.h"
#include "text/utf8.h"

namespace vespad {
namespace {

constexpr int kRow = con::kRows;
constexpr int kWidth = con::kCols - 1;     // column 80 of row 25 stays blank
constexpr std::uint8_t kLabelAttr = 0x70;  // the key's name in reverse video

constexpr unsigned bit(Place p) {
  return 1u << static_cast<unsigned>(p);
}
constexpr unsigned kMenus = bit(Place::main_menu) | bit(Place::elements) | bit(Place::loads);
constexpr unsigned kEverywhere = kMenus | bit(Place::entry);
constexpr unsigned kNetwork = bit(Place::main_menu) | bit(Place::elements);  // F2 to F7

// The key bar, in order; a new command is one line here.
struct KeyBarEntry {
  const char* key;
  const char* name;
  unsigned places;
};
// clang-format off
constexpr KeyBarEntry kKeyBar[] = {
    {"F1", "Help", kMenus},
    {"F2", "Chart", kNetwork},
    {"F3", "Detail", kNetwork},
    {"F4", "Tune", kNetwork},
    {"F5", "Follow", kNetwork},
    {"F6", "Design", kNetwork},
    {"F7", "Band", kNetwork},
    {"^P", "Print", kEverywhere},
    {"^U", "Undo", kMenus},  // ^R Redo is in the help: the bar has no room for it
    {"^O", "Sweep", bit(Place::loads)},
};
// clang-format on

using Row = std::array<con::Cell, con::kCols>;

// Everything row 25 holds, in one object, made afresh by attach_status_line.
struct StatusLine {
  bool notice = false;
  std::string notice_text;
  Row notice_row{};  // the notice, written again should a prompt run over it
  // Notices that fell on the same key as the one showing: one follows at
  // each key, the newest first.
  std::deque<std::string> queue;
  bool progress = false;  // the notice showing is a progress notice
  Row under_notice{};     // row 25 as it was before the notice
  std::string document = "no file";
  std::string standing;  // in the key bar's place while set
};

StatusLine g_line;

// Notices wider than the row, for the tests (kept across runs).
std::size_t g_cut_count = 0;
std::string g_last_cut;

Row blank_row() {
  Row row;
  row.fill(con::Cell{' ', con::kDefaultAttr});
  return row;
}

Row read_row() {
  Row row;
  for (int c = 1; c <= con::kCols; ++c)
    row[static_cast<std::size_t>(c - 1)] = con::screen().at(c, kRow);
  return row;
}

void write_row(const Row& row) {
  for (int c = 1; c <= con::kCols; ++c)
    con::screen().at(c, kRow) = row[static_cast<std::size_t>(c - 1)];
}

// Puts `text` into `row` from column `col` (1-based), never past kWidth.
int put(Row& row, int col, const char* text, std::uint8_t attr) {
  for (; *text && col <= kWidth; ++text, ++col)
    row[static_cast<std::size_t>(col - 1)] = con::Cell{static_cast<unsigned char>(*text), attr};
  return col;
}

// Two blanks between the entries; one where two would not fit in kWidth.
Row key_bar_row(Place place) {
  int width = 0, entries = 0;
  for (const KeyBarEntry& e : kKeyBar)
    if (e.places & bit(place))
      width += static_cast<int>(std::strlen(e.key) + 1 + std::strlen(e.name)), ++entries;
  const int gap = width + 2 * (entries - 1) <= kWidth ? 2 : 1;
  Row row = blank_row();
  if (!g_line.standing.empty()) {
    put(row, 1, g_line.standing.c_str(), con::kDefaultAttr);
    return row;
  }
  int col = 1;
  for (const KeyBarEntry& e : kKeyBar) {
    if (!(e.places & bit(place))) continue;
    if (col > 1) col += gap;
    col = put(row, col, e.key, con::kDefaultAttr);
    col = put(row, col, " ", con::kDefaultAttr);
    col = put(row, col, e.name, kLabelAttr);
  }
  return row;
}

void display(const std::string& text) {
  if (text.size() > static_cast<std::size_t>(kWidth)) {
    ++g_cut_count;
    g_last_cut = text;
  }
  if (!g_line.notice) g_line.under_notice = read_row();
  g_line.notice = true;
  g_line.progress = false;
  g_line.notice_text = text;
  g_line.notice_row = blank_row();
  put(g_line.notice_row, 1, text.c_str(), con::kDefaultAttr);
  write_row(g_line.notice_row);
}

void queue(const std::string& text) {
  g_line.queue.push_front(text);
  if (g_line.queue.size() > kMaxQueuedNotices) g_line.queue.pop_back();
}

// The next queued notice, or row 25 as it was before the notices.
void show_next() {
  if (!g_line.queue.empty()) {
    std::string text = g_line.queue.front();
    g_line.queue.pop_front();
    display(text);
    return;
  }
  g_line.notice = false;
  g_line.progress = false;
  write_row(g_line.under_notice);
}

// At a key: the next queued notice, or row 25 as it was before the notices.
void next_notice() {
  if (!g_line.notice) return;
  if (read_row() != g_line.notice_row) {
    // A page or the help has drawn its own row 25 over the notice: the row
    // is theirs, and the notices are over.
    g_line.notice = false;
    g_line.queue.clear();
    return;
  }
  show_next();
}

// head + path + tail, the path shortened from the left with "..." so that
// the whole keeps to the status line. The path (UTF-8, as the file system
// has it) shows as row 2 shows a file name, in the PC's codes; what they
// lack is '?'.
std::string with_path(const std::string& head, const std::string& utf8_path,
                      const std::string& tail) {
  std::string path = text::pc_text_of_utf8(utf8_path, '?');
  std::size_t fixed = head.size() + tail.size();
  std::size_t room = fixed + 4 < static_cast<std::size_t>(kWidth) ? kWidth - fixed : 4;
  if (path.size() > room) path = "..." + path.substr(path.size() - (room - 3));
  return head + path + tail;
}

// Why a hard copy was not written, as the notice says it.
std::string hard_copy_failure(int error) {
  if (error < 0) return "not a regular file";
  // The file is opened without following a link, which fails with ELOOP.
  if (error == ELOOP) return "a symbolic link, not followed";
  // The C library's text is in the locale's encoding, UTF-8 at most.
  return text::pc_text_of_utf8(std::strerror(error), '?');
}

// A hard copy is taken between keys: its report takes the place of what
// row 25 shows rather than queueing it again.
void report_hard_copy(const con::HardCopyReport& report) {
  if (report.error == 0)
    display(with_path("hard copy appended to ", report.path, ""));
  else
    display(
        with_path("hard copy not written: ", report.path, ": " + hard_copy_failure(report.error)));
}

// What the console tells row 25 of.
class Listener final : public con::StatusListener {
 public:
  void key_handed_out() override { next_notice(); }
  void entry_refused(const std::string& why) override { show_notice(why); }
  std::optional<std::string> hard_copy_footer() override {
    return vespad::hard_copy_footer(hard_copy_time());
  }
  void hard_copy_made(const con::HardCopyReport& report) override { report_hard_copy(report); }
};

}  // namespace

con::StatusListener& attach_status_line() {
  g_line = StatusLine{};
  static Listener listener;
  return listener;
}

void show_notice(const std::string& text) {
  if (g_line.notice && !g_line.progress) {
    // Several notices on one key: a standing one keeps the row, otherwise
    // the newest takes it; the others follow at the next keys.
    bool standing_shows = !g_line.standing.empty() && g_line.notice_text == g_line.standing;
    if (standing_shows && text != g_line.standing) {
      queue(text);
      return;
    }
    if (text != g_line.notice_text) queue(g_line.notice_text);
  }
  display(text);
}

void show_progress(const std::string& text) {
  if (g_line.notice && !g_line.progress) queue(g_line.notice_text);
  display(text);
  g_line.progress = true;
}

void end_progress() {
  if (g_line.notice && g_line.progress) show_next();
}

std::size_t notices_cut() {
  return g_cut_count;
}

const std::string& last_notice_cut() {
  return g_last_cut;
}

void show_notice_again() {
  if (g_line.notice) write_row(g_line.notice_row);
}

bool notice_showing() {
  return g_line.notice;
}

void set_standing_notice(std::string text) {
  g_line.standing = std::move(text);
}

void show_key_bar(Place place) {
  if (g_line.notice) {
    // The bar comes at the next key; until then the notice stays whole, even
    // where a prompt has just run over its first columns.
    g_line.under_notice = key_bar_row(place);
    write_row(g_line.notice_row);
  } else {
    write_row(key_bar_row(place));
  }
}

std::string key_bar_text(Place place) {
  Row row = key_bar_row(place);
  std::string text;
  for (const con::Cell& cell : row) text += static_cast<char>(cell.ch);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string results_need_z0_text(Place place) {
  if (place == Place::loads) return "results need Z0: S sets it";
  if (place == Place::elements) return "results need Z0: Enter, then L and S set it";
  return "results need Z0: L then S sets it";
}

void set_document_name(std::string name) {
  g_line.document = std::move(name);
}

std::string hard_copy_footer(std::time_t when) {
  return hard_copy_footer(g_line.document, when);
}

std::string hard_copy_footer(const std::string& document, std::time_t when) {
  const std::string dot = " " + text::utf8_of(text::pc_glyph(250)) + " ";  // the middle dot
  char date[32] = "";
  std::tm tm{};
  if (gmtime_r(&when, &tm)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", &tm);
  std::string head = std::string("vespad ") + VESPAD_VERSION + dot;
  std::string tail = dot + date;
  std::vector<std::uint16_t> cells = text::cells_of_utf8(document, '?');
  const std::size_t room =
      static_cast<std::size_t>(kWidth) - text::char_count(head) - text::char_count(tail);
  std::string name;
  if (cells.size() > room) {
    name = "...";
    cells.erase(cells.begin(), cells.end() - static_cast<std::ptrdiff_t>(room - 3));
  }
  for (std::uint16_t cell : cells) text::append_utf8(name, text::cell_glyph(cell));
  return head + name + tail;
}

std::time_t hard_copy_time() {
  const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
  if (fixed && *fixed && std::strspn(fixed, "0123456789") == std::strlen(fixed)) {
    errno = 0;
    char* end = nullptr;
    long long seconds = std::strtoll(fixed, &end, 10);
    std::time_t when = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (errno == 0 && *end == '\0' && gmtime_r(&when, &tm)) return when;
  }
  return std::time(nullptr);
}

}  // namespace vespad
