#include "screen/session.h"

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <utility>

#include "band/model_band.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "model/model.h"
#include "model/network.h"
#include "screen/data_screen.h"
#include "screen/keeping.h"
#include "screen/measurement.h"
#include "screen/modes.h"
#include "screen/status_line.h"
#include "store/network_file.h"
#include "text/screen_text.h"

namespace vespad {
namespace {

// A model on the undo or the redo stack, and the command that left it
// (undo) or that its undo took back (redo).
struct Step {
  Model model;
  std::string what;
};

struct Session {
  std::unique_ptr<store::Document> file;
  std::unique_ptr<store::SessionFile> kept;
  std::string shown_name;
  std::string why_not_kept;   // no place for the work
  std::string place_warning;  // standing all the run: the sessions' place
  std::string divert_cause;   // set: FILE is not written this run
  Model start, current;       // the committed model: the only one ever saved
  // Undo: the models before each commit, the latest last (at most
  // kUndoSteps). Redo: the models each undo left, the latest last.
  std::deque<Step> undo, redo;
  bool dirty = false;        // where the work goes lags behind `current`
  bool save_failed = false;  // the last save failed; its warning stands
  bool lock_told = false;    // an unlockable session said so once
  // The session file on disk holds `current` (a FILE's save owed, or the
  // work diverted); why the last save to FILE and to the session failed.
  bool session_current = false;
  std::string file_error, session_error;
};

// The run's one session: made afresh by begin_session, dropped whole by
// end_session. Until the first begin_session it is an empty one, kept
// nowhere.
Session g_session;

Session& session() {
  return g_session;
}

// Row 25's standing text when no save has failed.
std::string standing_at_rest() {
  const Session& s = session();
  if (s.divert_cause.empty()) return s.place_warning;
  // Nowhere to divert to: the work is not kept, and row 25 must not say it is.
  if (!s.kept) return save_failure_text(s.divert_cause + "; " + s.why_not_kept);
  return kept_in_session_text(s.divert_cause);
}

void report_failure(const std::string& why) {
  Session& s = session();
  s.save_failed = true;
  beep();
  std::string text = save_failure_text(why);
  // It stays in the key bar's place until a save succeeds.
  set_standing_notice(text);
  show_notice(text);
}

void report_success(const std::string& where) {
  Session& s = session();
  // The failure's warning gives way to word that the work is safe again.
  if (s.save_failed) {
    set_standing_notice(standing_at_rest());
    show_notice("saved: " + where);
  }
  s.save_failed = false;
}

// Writes the work into the session. Should another run take a new session
// file in the instant before this one locks it, a session of this run's own
// under another name takes the work.
bool write_session(store::Error& error) {
  Session& s = session();
  if (!s.kept) {
    error = {store::ErrorCode::not_found, s.why_not_kept};
    return false;
  }
  // A save owed to FILE goes with FILE as this run last read or wrote it,
  // so that a resume does not write over what another program made since.
  if (s.file && !s.kept->owed_file().empty()) s.kept->set_owed_stamp(s.file->last_known());
  outcome::Expected<void> saved = s.kept->save(s.current);
  if (saved) return true;
  error = saved.error();
  if (error.code != store::ErrorCode::lock_held) return false;
  std::string owed = s.kept->owed_file();
  s.kept = store::SessionFile::own(s.kept->dir(), store::clock_ms(), ::getpid(), owed,
                                   s.kept->owed_stamp());
  saved = s.kept->save(s.current);
  error = saved ? store::Error{} : saved.error();
  return saved.has_value();
}

// The same, minding whether the session holds the committed work and why
// it does not, for the end of a run.
bool save_to_session(store::Error& error) {
  Session& s = session();
  s.session_current = write_session(error);
  s.session_error = s.session_current ? std::string() : error.text;
  return s.session_current;
}

// Saves when owed. A failure rings and explains itself on row 25.
void save_if_owed() {
  Session& s = session();
  if (!s.dirty) return;
  if (s.file && s.divert_cause.empty()) {
    const outcome::Expected<void> saved = s.file->save(s.current);
    if (saved) {
      s.dirty = false;
      // A session that kept the work meanwhile has done its job.
      if (s.kept && s.kept->on_disk()) (void)s.kept->remove();
      report_success(s.shown_name);
      return;
    }
    const std::string& why = saved.error().text;
    s.file_error = why;
    // FILE changed by another program, or made read-only: it is not
    // written again this run, and the session takes the work. It still owes
    // FILE the save, with FILE as this run last knew it: a resume writes
    // FILE only if it holds that again (or is gone), never over another
    // program's version; and a session that owes a save is never pruned.
    if (store::Refusal refused = s.file->refusal(); refused != store::Refusal::none) {
      beep();
      keep_in_own_session(refusal_cause(refused, s.shown_name));
      return;
    }
    // FILE stays owed (the next command tries again); the session keeps the
    // work meanwhile, should the run end before FILE takes it.
    store::Error error;
    report_failure(save_to_session(error) ? why + "; kept in a session" : why);
    return;
  }
  if (!s.kept) return;  // said standing from the start
  store::Error error;
  if (!save_to_session(error)) {
    report_failure(error.text);
    return;
  }
  s.dirty = false;
  report_success(s.kept->path());
  // Where sessions cannot be locked, a plain run's own session is still its
  // own (no other run writes a session it cannot lock): said once.
  if (s.kept->lock_problem() && !s.lock_told && !s.file && s.divert_cause.empty()) {
    s.lock_told = true;
    show_notice("KEPT IN A SESSION of its own: " + s.kept->lock_problem().text);
  }
}

void put_back(const Model& model) {
  Session& s = session();
  set_draft(model);  // the sweep with it
  s.current = model;
  s.dirty = true;
  s.session_current = false;
  show_data_screen(model);
  show_file_name();
}

}  // namespace

void begin_session(Keeping keeping) {
  begin_session(std::move(keeping), draft_model());
}

void begin_session(Keeping keeping, const Model& start) {
  g_session = Session{};
  Session& s = g_session;
  s.file = std::move(keeping.file);
  s.kept = std::move(keeping.session);
  s.shown_name = keeping.shown_name;
  s.why_not_kept = s.kept ? "" : keeping.why_not_kept;
  s.divert_cause = keeping.divert_cause;
  s.place_warning = keeping.standing;
  // Nowhere to keep the work of a run without FILE: said before any work,
  // and it stands.
  if (s.place_warning.empty() && !s.kept && !s.file && !s.why_not_kept.empty())
    s.place_warning = sessions_place_text("", s.why_not_kept);
  // A file only read: the work goes to a session from the first change.
  if (s.file && s.file->read_only() && s.divert_cause.empty())
    s.divert_cause = refusal_cause(store::Refusal::read_only, s.shown_name);
  s.start = s.current = start;
  show_draft(start);
  // The hard copy's row 25 names the file row 2 shows.
  set_document_name(s.shown_name.empty() ? "no file" : s.shown_name);
  set_standing_notice(standing_at_rest());
  if (!keeping.notice.empty()) show_notice(keeping.notice);
  if (keeping.save_at_start) {
    s.dirty = true;
    save_if_owed();
  }
  if (!s.divert_cause.empty() && !s.save_failed) show_notice(standing_at_rest());
}

void begin_session(std::unique_ptr<store::Document> doc, const std::string& shown_name,
                   const Model& start, const std::string& why) {
  Keeping k;
  k.file = std::move(doc);
  k.shown_name = shown_name;
  k.why_not_kept = why;
  begin_session(std::move(k), start);
}

void begin_session(std::unique_ptr<store::Document> doc, const std::string& shown_name,
                   const std::string& why) {
  begin_session(std::move(doc), shown_name, draft_model(), why);
}

std::string kept_in_session_text(const std::string& cause, int width) {
  std::string text = "KEPT IN A SESSION: " + cause;
  if (width < 23) width = 23;
  auto w = static_cast<std::size_t>(width);
  if (text.size() <= w) return text;
  std::size_t keep = w - 3;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  return text.substr(0, keep) + "...";
}

bool keep_in_own_session(const std::string& cause) {
  Session& s = session();
  s.divert_cause = cause;
  s.dirty = true;  // the session takes the whole work now
  set_standing_notice(standing_at_rest());
  save_if_owed();
  if (s.save_failed) return false;
  show_notice(standing_at_rest());
  return s.kept != nullptr;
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

std::string refusal_cause(store::Refusal why, const std::string& name, int width) {
  std::string tail =
      why == store::Refusal::read_only ? " is read-only" : " was changed by another program";
  // The name as row 2 shows it, in the PC's codes ('?' for what the row
  // cannot show), its end kept.
  int room = width - static_cast<int>(kept_in_session_text("").size() + tail.size());
  std::string text;
  for (std::uint16_t c : file_name_cells(name, std::max(room, 8)))
    text += c < 256 ? static_cast<char>(c) : '?';
  return text + tail;
}

namespace {

// Where the work is at the end of a run, from what the saves so far did:
// nothing is written.
RunEnd where_the_work_is() {
  const Session& s = session();
  RunEnd end;
  if (s.file) {
    const bool diverted = !s.divert_cause.empty();
    if (!s.dirty && (!diverted || !(s.kept && s.kept->on_disk())))
      return end;  // FILE holds it, or diverted before any change
    const std::string& why = diverted ? s.divert_cause : s.file_error;
    const std::string& no_session = s.kept ? s.session_error : s.why_not_kept;
    if (s.kept && s.session_current) {
      end.line = "not saved to " + s.shown_name + " (" + why + "); kept in " + s.kept->path() +
                 " (vespad --sessions)";
    } else {
      end.lost = true;
      end.line = "not saved to " + s.shown_name + " (" + why + "); nor kept in a session (" +
                 no_session + "): the changes since the last save are lost";
    }
    return end;
  }
  if (!s.dirty) return end;
  if (!s.kept) {
    if (s.current == s.start) return end;
    end.lost = true;
    end.line = "not kept (" +
               (s.why_not_kept.empty() ? std::string("no session") : s.why_not_kept) +
               "): the changes of this run are lost";
    return end;
  }
  end.lost = true;
  end.line = "not saved to " + s.kept->path() + " (" + s.session_error +
             "): the changes since the last save are lost";
  return end;
}

}  // namespace

RunEnd finish_run() {
  Session& s = session();
  // Only what commands committed is kept: a command half done lives in its
  // own draft, which is no one's work. What is owed is a save of committed
  // work that failed or had to wait: tried once more.
  if (s.dirty) {
    store::Error error;
    if (s.file && s.divert_cause.empty()) {
      const outcome::Expected<void> saved = s.file->save(s.current);
      if (saved) {
        s.dirty = false;
        if (s.kept && s.kept->on_disk()) (void)s.kept->remove();
        s.session_current = false;
        return {};
      }
      s.file_error = saved.error().text;
      save_to_session(error);
    } else if (save_to_session(error)) {
      s.dirty = false;
    }
  }
  return where_the_work_is();
}

RunEnd run_end_at_signal() {
  return where_the_work_is();
}

void end_session() {
  g_session = Session{};
  set_document_name("no file");
  set_standing_notice("");
}

void commit(const Model& done, const std::string& what) {
  Session& s = session();
  if (!(draft_model() == done)) show_draft(done);
  if (!(done == s.current)) {
    s.undo.push_back({s.current, what});
    if (s.undo.size() > static_cast<std::size_t>(kUndoSteps)) s.undo.pop_front();
    s.redo.clear();
    s.current = done;
    s.dirty = true;
    s.session_current = false;
  }
  show_file_name();
  save_if_owed();
  show_file_name();  // a new file's first save: no longer [new]
}

void command_done(const std::string& what) {
  commit(draft_model(), what);
}

void cancel() {
  const Model& committed = session().current;
  if (!(draft_model() == committed)) show_draft(committed);
}

void show_draft(const Model& draft) {
  set_draft(draft);
}

bool undo() {
  Session& s = session();
  if (s.undo.empty()) {
    beep();
    show_notice("Nothing to undo");
    return false;
  }
  Step step = std::move(s.undo.back());
  s.undo.pop_back();
  s.redo.push_back({s.current, step.what});
  put_back(step.model);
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
  Step step = std::move(s.redo.back());
  s.redo.pop_back();
  s.undo.push_back({s.current, step.what});
  put_back(step.model);
  save_if_owed();
  if (!s.save_failed) show_notice("redone: " + step.what);
  return true;
}

std::vector<std::uint16_t> file_name_cells(const std::string& name, int width) {
  std::vector<std::uint16_t> cells = text::cells_of_utf8(name, '?');
  if (width < 4) width = 4;
  auto w = static_cast<std::size_t>(width);
  if (cells.size() > w) {
    std::vector<std::uint16_t> kept{'.', '.', '.'};
    kept.insert(kept.end(), cells.end() - static_cast<std::ptrdiff_t>(w - 3), cells.end());
    cells = kept;
  }
  return cells;
}

namespace {

// Row 2's left part in `width` cells: FILE (then its tags), and for a
// measured load "measured: SWEEP" and the sweep's mark. The tags, the
// words and the mark stay whole; the sweep's name gives way first, then the
// file's, each down to "..." and its last character before the whole is cut.
std::vector<std::uint16_t> row2_cells(const std::string& file, const std::string& tags,
                                      const std::string& sweep, const std::string& mark,
                                      int width) {
  const bool measured = !sweep.empty() || !mark.empty();
  std::string fixed = tags;
  if (measured) fixed += std::string(file.empty() && tags.empty() ? "" : "  ") + "measured: ";
  const auto cells = [](const std::string& t) {
    return static_cast<int>(text::cells_of_utf8(t, '?').size());
  };
  const int name_cells = cells(file), sweep_cells = cells(sweep);
  int room = width - cells(fixed) - cells(mark);
  int sweep_room = std::max(std::min(sweep_cells, 4), room - name_cells);
  int name_room = std::max(std::min(name_cells, 4), room - std::min(sweep_cells, sweep_room));
  std::vector<std::uint16_t> shown =
      name_cells > 0 ? file_name_cells(file, name_room) : std::vector<std::uint16_t>{};
  const auto append = [&shown](const std::vector<std::uint16_t>& more) {
    shown.insert(shown.end(), more.begin(), more.end());
  };
  append(text::cells_of_utf8(fixed, '?'));
  if (sweep_cells > 0) append(file_name_cells(sweep, sweep_room));
  append(text::cells_of_utf8(mark, '?'));
  if (static_cast<int>(shown.size()) > width) {
    std::vector<std::uint16_t> kept{'.', '.', '.'};
    kept.insert(kept.end(), shown.end() - (width - 3), shown.end());
    shown = kept;
  }
  return shown;
}

}  // namespace

std::vector<std::uint16_t> file_row_cells(const Model& model, const std::string& shown_name,
                                          const std::string& tags) {
  // A measured load names its sweep after the file (its last part: the
  // path is the file's business), and says when the sweep gives a load
  // point no R and X.
  std::string sweep, mark;
  if (model.sweep.attached() || !model.measurement.empty()) {
    sweep = model.measurement.empty() ? model.sweep.name : model.measurement;
    sweep = sweep.substr(sweep.find_last_of('/') + 1);
    mark = measurement_marker(model);
  }
  if (shown_name.empty() && tags.empty() && sweep.empty() && mark.empty()) return {};
  // The whole row when no mode marker stands at its right end, else up to
  // a blank before it.
  const int area = model.follow_frequency ? kFollowMarkerColumn - 2 : con::kCols;
  return row2_cells(shown_name, tags, sweep, mark, area);
}

std::vector<std::uint16_t> session_file_row(const Model& model) {
  const Session& s = session();
  std::string tags;
  if (s.file && s.file->read_only()) tags += " [read-only]";
  // A FILE not there yet, until its first save makes it.
  if (s.file && !s.file->exists() && !s.shown_name.empty()) tags += " [new]";
  return file_row_cells(model, s.shown_name, tags);
}

void show_file_name() {
  const Model& model = session().current;
  draw_file_row(con::screen(), model, session_file_row(model));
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
const Model& committed_model() {
  return session().current;
}
std::string session_file_path() {
  const Session& s = session();
  return s.kept && s.kept->on_disk() ? s.kept->path() : std::string();
}

}  // namespace vespad
