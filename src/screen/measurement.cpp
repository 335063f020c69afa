#include "screen/measurement.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "band/measured_load.h"
#include "band/model_band.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "screen/data_screen.h"
#include "screen/session.h"
#include "screen/status_line.h"
#include "screen/sweep_notices.h"
#include "store/sweep_file.h"
#include "text/escape.h"
#include "text/screen_text.h"
#include "text/utf8.h"

namespace vespad {
namespace {

// The name of the sweep the model names now (row 2 shows its last part).
std::string base_name(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

// Reads the sweep `name` (as the user gave it): its samples, or why not.
AttachedSweep read_attached(const std::string& name) {
  AttachedSweep a;
  outcome::Expected<measure::Sweep> read = store::read_sweep_file(name);
  if (read) {
    a.samples = std::make_shared<const measure::Sweep>(std::move(read).value());
    a.name = name;
  } else {
    a.why = read.error();
  }
  return a;
}

// A load point's R and X as a notice gives them: "36.00 + j1.20".
std::string ohms_text(double r, double x) {
  return con::format("%.2f %c j%.2f", r, x < 0 ? '-' : '+', x < 0 ? -x : x);
}

// Load point p's frequency as its cell shows it: 3 decimals.
std::string point_freq_text(const Model& model, int p) {
  return con::format("%.3f", model.loads[static_cast<std::size_t>(p - 1)].freq);
}

// What a notice of a kept load says after why: the mark, and the key.
constexpr const char* kHint = "; kept R and X (k); L, ^O attaches one";

// A notice about the sweep `base` (UTF-8) as row 25 shows it: `rest` whole,
// the name shortened from the left to leave it room.
std::string notice_text(const std::string& base, const std::string& rest_utf8) {
  const std::size_t room = con::kCols - 1;
  const std::string rest = text::pc_text_of_utf8(rest_utf8, '?');
  std::string name = text::pc_text_of_utf8(base, '?');
  if (name.size() + rest.size() > room && rest.size() + 4 < room)
    name = "..." + name.substr(name.size() - (room - rest.size() - 3));
  return name + rest;
}

// The reader's refusal of the sweep `name` for row 25: its words after the
// name (": No such file or directory", ":3:6: what") whole, after the name
// as the refusal shows it (or the name's last part alone, `base`),
// shortened from the left to leave them room, then `hint`. A refusal at no
// sweep's name is shown whole.
std::string reader_notice(const std::string& name, const outcome::Error& why,
                          const std::string& hint, bool base) {
  if (why.where.empty()) return notice_text("", why.text + hint);
  return notice_text(base ? base_name(name) : why.where, std::string(why.after_where()) + hint);
}

// The notices and lines of a sweep opened or attached, for `model` (its
// load points filled from it).
void tell_opened(const Model& model, const std::string& name, const band::Filled& filled,
                 bool compare, const std::string& file, OpenedMeasurement& opened) {
  const std::string base = base_name(name);
  const std::string kept_in = file.empty() || file == "-" ? "kept" : "kept in " + file;
  if (const outcome::Error& why = model.sweep.why) {
    opened.notices.push_back(reader_notice(name, why, kHint, true));
    opened.lines.push_back(why.text + "; the load points' R and X are those " + kept_in +
                           " (vespad --measured NEW FILE attaches another)");
  } else if (filled.kept > 0) {
    const std::string at = point_freq_text(model, filled.first_kept) + " MHz";
    opened.notices.push_back(notice_text(base, " does not cover " + at + kHint));
    opened.lines.push_back(
        text::escaped(name) + " does not cover load point " + std::to_string(filled.first_kept) +
        " (" + at + ")" +
        (filled.kept > 1 ? " and " + std::to_string(filled.kept - 1) + " more" : "") +
        (filled.kept > 1 ? ": their" : ": its") + " R and X are those " + kept_in +
        " (vespad --measured NEW FILE attaches another)");
  }
  if (compare && filled.differ > 0) {
    const int p = filled.first_differ;
    const std::string more =
        filled.differ > 1 ? " (and " + std::to_string(filled.differ - 1) + " more)" : "";
    const LoadValue& point = model.loads[static_cast<std::size_t>(p - 1)];
    const std::string now = ohms_text(point.r, point.x),
                      was = ohms_text(filled.was_r, filled.was_x);
    opened.notices.push_back(notice_text(base, " has changed: load point " + std::to_string(p) +
                                                   " is " + now + ", kept " + was + more));
    opened.lines.push_back(
        text::escaped(name) + " has changed since " +
        (file.empty() || file == "-" ? std::string("the network was saved") : file + " was saved") +
        ": load point " + std::to_string(p) + " is " + now + " ohms, not the " + was + " kept" +
        more + "; the sweep's are used");
  }
}

}  // namespace

bool open_measurement(Model& model, const std::string& measured, const std::string& network_path,
                      OpenedMeasurement& opened, std::string& error) {
  std::string name;
  if (!measured.empty())
    name = measured;
  else if (!model.measurement.empty())
    name = store::resolve_measurement(model.measurement, network_path);
  else
    return true;
  const std::string absolute = store::measurement_for(name, "");
  AttachedSweep read = read_attached(name);
  if (!read.attached() && !measured.empty()) {
    error = read.why.text;
    return false;
  }
  model.measurement = absolute;
  model.sweep = std::move(read);
  // Which points the sweep gives is judged on the model as it will be.
  const outcome::Expected<band::Filled> filled = band::fill_measured_points(model);
  if (filled) {
    tell_opened(model, name, *filled, measured.empty(), network_path, opened);
  } else {
    error = filled.error().text;
    if (measured.empty()) error += " (vespad --measured NEW FILE attaches another)";
  }
  return filled.has_value();
}

void read_named_sweep(Model& model) {
  model.sweep = model.measurement.empty() ? AttachedSweep{} : read_attached(model.measurement);
}

std::string point_refusal_notice(const AttachedSweep& sweep, const outcome::Error& why) {
  return reader_notice(sweep.name, why, "; ^O attaches another", true);
}

std::string measurement_marker(const Model& model) {
  if (model.measurement.empty()) return {};
  if (model.sweep.missing()) return model.sweep.absent() ? " [missing]" : " [unreadable]";
  if (int p = band::first_kept_point(model); p != 0)
    return " [does not cover " +
           con::format("%.3f", model.loads[static_cast<std::size_t>(p - 1)].freq) + " MHz]";
  return {};
}

namespace {

constexpr const char* kPathPrompt = "SWEEP to attach (empty: detach): ";
constexpr std::size_t kMaxPathBytes = 4095;

// The path typed so far: its bytes, and the cell each character shows as.
struct TypedPath {
  std::string bytes;
  std::vector<std::uint16_t> cells;
  std::vector<std::size_t> ends;  // the end in `bytes` of each character
};

void draw_path(const TypedPath& typed) {
  con::go_to(1, 24);
  con::clear_eol();
  con::put_text(kPathPrompt);
  // The end of a long path, where the typing is. Cells, not text: nothing
  // typed moves the cursor or writes past the row.
  const int first = static_cast<int>(std::strlen(kPathPrompt)) + 1;
  const std::size_t room = static_cast<std::size_t>(con::kCols - first);
  const std::size_t from = typed.cells.size() > room ? typed.cells.size() - room : 0;
  con::Screen& screen = con::screen();
  int col = first;
  for (std::size_t k = from; k < typed.cells.size(); ++k)
    screen.at(col++, 24) = {typed.cells[k], screen.attr};
  con::go_to(col, 24);
}

// The bytes and the cell of a character of the path: as the terminal sent
// it where it sent UTF-8 (`typed`), so a look-alike stays itself; else the
// screen's code, which is the character's in a UTF-8 locale and the byte
// itself in another. Empty bytes for what is no character of a path.
std::pair<std::string, std::uint16_t> character_of(const con::TextKey& got) {
  if (got.typed >= 32 && got.typed != 127) {
    std::string bytes = text::utf8_of(got.typed);
    const std::vector<std::uint16_t> cells = text::cells_of_utf8(bytes, '?');
    return {bytes, cells.size() == 1 ? cells[0] : std::uint16_t{'?'}};
  }
  const int code = got.code;
  if (code < 32 || code == 127 || code > 255) return {};
  const char c = static_cast<char>(code);
  if (code < 128 || !con::utf8_locale())
    return {std::string(1, c), static_cast<std::uint16_t>(code)};
  return {text::utf8_of_pc_text(std::string_view(&c, 1)), static_cast<std::uint16_t>(code)};
}

// Reads the path on row 24. False for Esc.
bool read_path(TypedPath& typed) {
  namespace key = con::key;
  for (;;) {
    draw_path(typed);
    con::TextKey got = con::read_text_key();
    const int code = got.code;
    if (!got.pasted && code == key::kEnter) return true;
    if (!got.pasted && code == key::kEsc) return false;
    if (!got.pasted && code == key::kBackspace) {
      if (!typed.cells.empty()) {
        typed.cells.pop_back();
        typed.ends.pop_back();
        typed.bytes.resize(typed.ends.empty() ? 0 : typed.ends.back());
      }
      continue;
    }
    if (!got.pasted && code == key::kExtended) {
      con::read_text_key();  // an extended key's scan code: not text
      continue;
    }
    if (code == key::kUnshowable && got.typed == 0) {
      // Only where the terminal does not say which character it was.
      beep();
      drop_rest_of_paste();
      show_notice("a character the screen cannot show: vespad --measured SWEEP FILE takes it");
      continue;
    }
    auto [bytes, cell] = character_of(got);
    if (bytes.empty()) continue;
    if (typed.bytes.size() + bytes.size() > kMaxPathBytes) {
      beep();
      continue;
    }
    typed.bytes += bytes;
    typed.cells.push_back(cell);
    typed.ends.push_back(typed.bytes.size());
  }
}

// A path typed as ~/REST is the home's, as the shell makes it on the
// command line; any other stays as typed (~user is not looked up).
std::string home_expanded(const std::string& path) {
  const char* home = std::getenv("HOME");
  if (path.rfind("~/", 0) != 0 || !home || home[0] != '/') return path;
  std::string h = home;
  while (!h.empty() && h.back() == '/') h.pop_back();
  return h + path.substr(1);
}

}  // namespace

void attach_sweep_prompt() {
  show_key_bar(Place::entry);
  TypedPath typed;
  const bool entered = read_path(typed);
  con::go_to(1, 24);
  con::clear_eol();
  if (!entered) return;
  // The attachment is made on a draft of the committed model.
  Model draft = committed_model();
  if (typed.bytes.empty()) {
    if (draft.measurement.empty()) {
      beep();
      show_notice("no sweep is attached: Ctrl+O and its path attach one");
      return;
    }
    const std::string base = base_name(draft.measurement);
    draft.measurement.clear();
    draft.sweep = {};
    show_data_screen(draft);
    commit(draft, "detach the sweep " + text::pc_text_of_utf8(base, '?'));
    return;
  }
  const std::string name = home_expanded(typed.bytes);
  AttachedSweep read = read_attached(name);
  if (!read.attached()) {
    beep();
    show_notice(reader_notice(name, read.why, "", false));
    return;
  }
  draft.measurement = store::measurement_for(name, "");
  draft.sweep = read;
  // Which points the new sweep gives.
  const outcome::Expected<band::Filled> filled = band::fill_measured_points(draft);
  if (!filled) {
    // A point with nothing to keep (none is, in a run): as it was.
    beep();
    show_notice(text::pc_text_of_utf8(filled.error().text, '?'));
    return;
  }
  show_data_screen(draft);
  commit(draft, "attach the sweep " + text::pc_text_of_utf8(base_name(name), '?'));
  // How it was read and what it left out, as at open.
  show_sweep_notices(*read.samples, name);
  OpenedMeasurement opened;
  tell_opened(committed_model(), name, *filled, false, "", opened);
  for (const std::string& n : opened.notices) show_notice(n);
}

}  // namespace vespad
