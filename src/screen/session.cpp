#include "screen/session.h"

#include <deque>

#include "console/console.h"
#include "console/keyboard.h"
#include "model/snapshot.h"
#include "screen/main_menu.h"
#include "screen/status_line.h"
#include "store/network_file.h"

namespace vespad {
namespace {

struct Step {
  Snapshot before, after;
  std::string what;
};

struct Session {
  std::unique_ptr<store::Document> doc;
  std::string shown_name;
  std::string why_not_kept;  // no document: said once
  Snapshot current;
  std::deque<Step> undo, redo;
  bool dirty = false;        // the document lags behind `current`
  bool save_failed = false;  // the last save failed; its notice may be showing
};

std::unique_ptr<Session>& session_slot() {
  static std::unique_ptr<Session> s = std::make_unique<Session>();
  return s;
}

Session& session() {
  return *session_slot();
}

// Saves when owed. A failure rings and explains itself on row 25.
void save_if_owed() {
  Session& s = session();
  if (!s.doc) {
    if (!s.why_not_kept.empty()) {
      show_notice("This run is not kept: " + s.why_not_kept);
      s.why_not_kept.clear();
    }
    return;
  }
  if (!s.dirty) return;
  std::string error;
  if (s.doc->save(s.current, error)) {
    s.dirty = false;
    // The failure's notice gives way to word that the work is safe again.
    if (s.save_failed) {
      set_standing_notice("");
      show_notice("saved: " + (s.shown_name.empty() ? s.doc->path() : s.shown_name));
    }
    s.save_failed = false;
    return;
  }
  s.save_failed = true;
  beep();
  std::string text = save_failure_text(error);
  // It stays in the key bar's place until a save succeeds.
  set_standing_notice(text);
  show_notice(text);
}

void put_back(const Snapshot& model) {
  Session& s = session();
  apply_snapshot(model);
  s.current = model;
  s.dirty = true;
  draw_data_screen();
  show_file_name();
}

}  // namespace

void begin_session(std::unique_ptr<store::Document> doc, const std::string& shown_name,
                   const std::string& why) {
  session_slot() = std::make_unique<Session>();
  Session& s = session();
  s.doc = std::move(doc);
  s.shown_name = shown_name;
  s.why_not_kept = s.doc ? "" : why;
  s.current = take_snapshot();
  // The hard copy's row 25 names the file row 2 shows.
  set_document_name(shown_name.empty() ? "no file" : shown_name);
  set_standing_notice("");
}

std::string save_failure_text(const std::string& why, int width) {
  std::string text = "NOT SAVED: " + why;
  if (width < 15) width = 15;
  auto w = static_cast<std::size_t>(width);
  if (text.size() <= w) return text;
  // Cut at a character's start so no UTF-8 sequence is split.
  std::size_t keep = w - 3;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  return text.substr(0, keep) + "...";
}

std::string finish_run() {
  Session& s = session();
  std::string error;
  if (finish_session(error)) return {};
  std::string why = error;
  if (!s.doc) return why;
  const std::string& file = s.doc->path();
  if (why.compare(0, file.size() + 2, file + ": ") == 0) why.erase(0, file.size() + 2);
  // Without a file of the user's, the owed save was the session itself.
  if (s.shown_name.empty()) return "not saved: " + error;
  std::string where_error;
  std::string path = store::session_path(true, where_error);
  if (!path.empty()) {
    std::unique_ptr<store::Document> kept = store::Document::fresh(path);
    if (kept->save(s.current, where_error))
      return "not saved to " + file + " (" + why + "); kept in " + path +
             ": vespad --resume brings it back";
  }
  return "not saved to " + file + " (" + why + "); nor kept in " +
         (path.empty() ? std::string("the session file") : path) + " (" + where_error + ")";
}

bool finish_session(std::string& error) {
  Session& s = session();
  // A change no command reported is kept all the same.
  if (Snapshot now = take_snapshot(); !(now == s.current)) {
    s.current = now;
    s.dirty = true;
  }
  if (!s.doc || !s.dirty) return true;
  if (!s.doc->save(s.current, error)) {
    error = s.doc->path() + ": " + error;
    return false;
  }
  s.dirty = false;
  return true;
}

void end_session() {
  session_slot() = std::make_unique<Session>();
  set_document_name("no file");
  set_standing_notice("");
}

void command_done(const std::string& what) {
  Session& s = session();
  Snapshot now = take_snapshot();
  if (!(now == s.current)) {
    s.undo.push_back({s.current, now, what});
    if (s.undo.size() > static_cast<std::size_t>(kUndoSteps)) s.undo.pop_front();
    s.redo.clear();
    s.current = now;
    s.dirty = true;
  }
  show_file_name();
  save_if_owed();
}

bool undo() {
  Session& s = session();
  if (s.undo.empty()) {
    beep();
    show_notice("Nothing to undo");
    return false;
  }
  Step step = s.undo.back();
  s.undo.pop_back();
  put_back(step.before);
  s.redo.push_back(step);
  save_if_owed();
  if (!s.save_failed) show_notice("undone: " + step.what);
  return true;
}

bool redo() {
  Session& s = session();
  if (s.redo.empty()) {
    beep();
    show_notice("Nothing to redo");
    return false;
  }
  Step step = s.redo.back();
  s.redo.pop_back();
  put_back(step.after);
  s.undo.push_back(step);
  save_if_owed();
  if (!s.save_failed) show_notice("redone: " + step.what);
  return true;
}

std::vector<std::uint16_t> file_name_cells(const std::string& name, int width) {
  std::vector<std::uint16_t> cells;
  for (int code : store::screen_codes_of_utf8(name))
    cells.push_back(code >= 0 ? static_cast<std::uint16_t>(code) : std::uint16_t{'?'});
  if (width < 4) width = 4;
  auto w = static_cast<std::size_t>(width);
  if (cells.size() > w) {
    std::vector<std::uint16_t> kept{'.', '.', '.'};
    kept.insert(kept.end(), cells.end() - static_cast<std::ptrdiff_t>(w - 3), cells.end());
    cells = kept;
  }
  return cells;
}

void show_file_name() {
  const Session& s = session();
  if (s.shown_name.empty()) return;
  con::Screen& screen = con::screen();
  std::vector<std::uint16_t> cells = file_name_cells(s.shown_name, kFileNameWidth);
  for (int c = 1; c <= kFileNameWidth; ++c) {
    auto k = static_cast<std::size_t>(c - 1);
    screen.at(c, 2) = {k < cells.size() ? cells[k] : std::uint16_t{' '}, screen.attr};
  }
}

void announce_kept_session() {
  show_notice("a session is kept: vespad --resume brings it back");
}

int undo_steps() {
  return static_cast<int>(session().undo.size());
}
int redo_steps() {
  return static_cast<int>(session().redo.size());
}
bool save_pending() {
  return session().dirty;
}

}  // namespace vespad
