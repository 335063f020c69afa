#include "screen/load_editor.h"

#include <cmath>
#include <cstring>
#include <string>

#include "band/measured_load.h"
#include "band/model_band.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "measure/sweep.h"
#include "model/calc.h"
#include "model/cell_format.h"
#include "model/limits.h"
#include "model/model.h"
#include "screen/commands.h"
#include "screen/data_screen.h"
#include "screen/measurement.h"
#include "screen/number_prompt.h"
#include "screen/session.h"
#include "screen/status_line.h"

namespace vespad {
namespace {

constexpr const char* kPrompt =
    "ENTER/CHANGE Load Data Line <1...3>, <L>abel, <S>wr Z0, or <ENTER>: < >                ";
constexpr const char* kBlankRow =
    "|          |          |          |          |          |          |          |\n";

}  // namespace

void clear_load_point(Model& draft, std::int16_t n) {
  con::go_to(1, n + 19);
  con::put_text(kBlankRow);
  draft.loads[static_cast<std::size_t>(n - 1)] = {};
}

namespace {

// The column of each cell of a load point's row.
constexpr int kFreqColumn = 1, kRColumn = 12, kXColumn = 23;

// Asks the cell at column `col` of load point n's row by `rule` (a
// refusal rings and says on row 25 what is allowed), then shows it as a
// cell of `kind`. A 0 that ends the entry abandons load point n: the
// draft's point is cleared and false returned.
bool enter_cell(Model& draft, std::int16_t n, int col, double* data, const EntryRule& rule,
                CellKind kind) {
  const int row = n + 19;
  const NumberAnswer entry = ask_number(
      rule,
      [&] {
        std::string typed;
        read_load_cell(static_cast<std::int16_t>(col), static_cast<std::int16_t>(row), data,
                       &typed);
        return typed;
      },
      {},
      [&] {
        blank_load_cell(col, row);
        clear_load_point(draft, n);
      });
  if (entry.kind != NumberAnswer::Kind::value) return false;
  show_load_cell(col, row, kind, *data);
  return true;
}

}  // namespace

void enter_load_point(Model& draft, std::int16_t n) {
  const int row = n + 19;
  LoadValue& point = draft.loads[static_cast<std::size_t>(n - 1)];
  show_key_bar(Place::entry);
  clear_load_point(draft, n);
  if (!enter_cell(draft, n, kFreqColumn, &point.freq, kLoadFreqEntry, CellKind::load_freq)) return;
  if (draft.sweep.attached()) {
    // A measured load point is its frequency: R and X come from the sweep,
    // and a frequency outside it is asked again.
    for (;;) {
      const outcome::Expected<measure::Impedance> z = band::measured_load(draft.sweep, point.freq);
      if (z) {
        point.r = z->r;
        point.x = z->x;
        show_load_cell(kRColumn, row, CellKind::load_r, point.r);
        show_load_cell(kXColumn, row, CellKind::load_x, point.x);
        return;
      }
      beep();
      drop_rest_of_paste();
      show_notice(point_refusal_notice(draft.sweep, z.error()));
      if (!enter_cell(draft, n, kFreqColumn, &point.freq, kLoadFreqEntry, CellKind::load_freq))
        return;
    }
  }
  if (!enter_cell(draft, n, kRColumn, &point.r, kLoadREntry, CellKind::load_r)) return;
  enter_cell(draft, n, kXColumn, &point.x, kLoadXEntry, CellKind::load_x);  // 0 is a value
}

void enter_z0(Model& draft) {
  show_key_bar(Place::entry);
  const NumberAnswer entry = ask_number(
      kZ0Entry, [] { return read_on_prompt_row("Z0 for VSWR calculation: ", 10); }, {},
      [&draft] {
        draft.z0 = 0;  // a typed -0 clears it as 0 does, and is written so
        con::go_to(65, 15);
        con::put_text("             ");
      });
  if (entry.kind != NumberAnswer::Kind::value) {
    for (const LoadValue& point : draft.loads)
      if (point.freq != 0) {
        show_notice(results_need_z0_text(Place::loads));
        break;
      }
    return;
  }
  draft.z0 = entry.value;
  con::go_to(65, 15);
  con::print("Z0 = %7.1f", draft.z0);
}

namespace {

// A character the label takes: printable ASCII, or a PC code from 128 to 255
// (accented and Greek letters, signs such as µ Ω ° ±, box drawing; 255 is the
// no-break space). The label holds these PC codes, one byte each.
bool label_character(int code) {
  return (code >= 32 && code <= 126) || (code >= 128 && code <= 255);
}

}  // namespace

void label_entry(Model& draft) {
  namespace key = con::key;
  std::string& label = draft.label;
  const std::string previous = label;
  con::go_to(1, 24);
  con::clear_eol();
  con::put_text("LABEL: up to 72 characters; <ENTER> keeps the text, <Esc> the one before");
  show_key_bar(Place::entry);
  show_label_text(label.c_str());
  bool paste_rang = false;  // this paste has already rung for overflowing
  for (;;) {
    con::TextKey got = con::read_text_key();
    int code = got.code;
    if (got.paste_starts) paste_rang = false;
    if (got.pasted) {
      // Pasted text is typed and nothing else: it never ends the entry.
      if (!label_character(code)) {
        if (code == key::kUnshowable) beep();
        continue;
      }
      if (label.size() == kLabelMax) {
        if (!paste_rang) beep();
        paste_rang = true;
        continue;
      }
    } else if (code == key::kEnter) {
      return;
    } else if (code == key::kEsc) {
      label = previous;
      show_label_text(label.c_str());
      return;
    } else if (code == key::kBackspace) {
      if (!label.empty()) {
        label.pop_back();
        con::put_text("\b \b");
      }
      continue;
    } else if (code == key::kExtended) {
      con::read_text_key();  // an extended key's scan code: not text
      continue;
    } else if (code == key::kUnshowable || (label.size() == kLabelMax && label_character(code))) {
      beep();  // a character the screen cannot show, or one with no room left
      continue;
    } else if (!label_character(code)) {
      continue;
    }
    label.push_back(static_cast<char>(code));
    con::put_char(code);
  }
}

namespace {

// A cell's text without its blanks.
std::string trimmed_cell(CellKind kind, double value) {
  std::string text = cell_text(kind, value);
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Says what an entry that cleared a value removed, and how to get it back.
void tell_cleared(const std::string& what, const std::string& values) {
  show_notice(what + " cleared: Ctrl+U brings back " + values);
}

}  // namespace

void net_load() {
  for (;;) {
    con::go_to(1, 24);
    con::put_text(kPrompt);
    show_key_bar(Place::loads);
    con::go_to(70, 24);
    const int cmd = read_menu_key(Place::loads);
    // Each entry works on a draft of the committed model and commits it.
    Model draft = committed_model();
    switch (cmd) {
      case '1':
      case '2':
      case '3': {
        auto n = static_cast<std::int16_t>(cmd - '0');
        const LoadValue was = draft.loads[static_cast<std::size_t>(n - 1)];
        enter_load_point(draft, n);
        // With its mark, should it keep R and X the sweep lacks.
        draw_load_point(con::screen(), draft, n);
        const bool entered = draft.loads[static_cast<std::size_t>(n - 1)].freq != 0;
        if (!entered && was.freq != 0)
          tell_cleared(con::format("load point %d", n),
                       trimmed_cell(CellKind::load_freq, was.freq) + " MHz, R " +
                           trimmed_cell(CellKind::load_r, was.r) + ", X " +
                           trimmed_cell(CellKind::load_x, was.x));
        // An entry abandoned by a 0 has cleared the point: that too is undone.
        commit(draft, con::format("%s load point %d", entered ? "enter" : "clear", n));
        break;
      }
      case 'S':
      case 's': {
        const double was = draft.z0;
        enter_z0(draft);
        if (draft.z0 == 0 && was != 0) tell_cleared("Z0", con::format("%.1f", was));
        commit(draft, draft.z0 != 0 ? "set Z0" : "clear Z0");
        break;
      }
      case 'L':
      case 'l':
        label_entry(draft);
        commit(draft, "enter label");  // Esc keeps the label: no undo step
        break;
      case con::key::kCtrlO:
        attach_sweep_prompt();
        break;
      case con::key::kCtrlU:
        undo();
        break;
      case con::key::kCtrlR:
        redo();
        break;
      case con::key::kEnter:
      case 'Q':
      case 'q':
        recalculate(draft, Place::main_menu);
        return;
      default:
        break;
    }
  }
}

}  // namespace vespad
