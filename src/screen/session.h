// The work's life in a run: where it is kept (the network file the user
// opened, or a session file; a session of its own whenever FILE cannot take
// it), an undo step and an autosave after every completed command, undo and
// redo, and the file's name on row 2.
//
// The menus call command_done() once a command has changed what it set out
// to change, and undo()/redo() for Ctrl+U and Ctrl+R at a menu.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/model.h"
#include "store/document.h"
#include "store/session_files.h"

namespace vespad {

inline constexpr int kUndoSteps = 100;

// Where a run keeps its work, as settled at start (plan_start in
// screen/keeping.h does it for main).
struct Keeping {
  // The user's FILE, written after every command (null: none).
  std::unique_ptr<store::Document> file;
  // Row 2 and the hard copy's row 25 name it (the file as the user gave it;
  // empty for a session).
  std::string shown_name;
  // The session this run writes: one it resumed, or its own, made at the
  // first save. With a FILE, its own, written only while a save to FILE is
  // owed, and removed once FILE takes the work. Null: the work can be kept
  // nowhere, for `why_not_kept` (said at the first change).
  std::unique_ptr<store::SessionFile> session;
  std::string why_not_kept;
  // Set: from the start the work goes to the session alone, for this reason
  // (as keep_in_own_session says it).
  std::string divert_cause;
  // Row 25 at start, until the next key.
  std::string notice;
  // Row 25 for the whole run, in the key bar's place: the sessions' first
  // place cannot be used (screen/keeping.h). A run with no FILE and nowhere
  // to keep its work says "NOT KEPT: why_not_kept" when this is empty.
  std::string standing;
  // A resumed owed save: FILE is tried at once.
  bool save_at_start = false;
};

// Starts keeping the work of this run as `keeping` says, `start` the
// committed model and the first state undo can go back to.
void begin_session(Keeping keeping, const Model& start);
// The same for a FILE's document alone (null: nothing is kept, for `why`).
void begin_session(std::unique_ptr<store::Document> doc, const std::string& shown_name,
                   const Model& start, const std::string& why = {});
// For tests that set the tables up as a command would: the same, from the
// model the tables hold.
void begin_session(Keeping keeping);
void begin_session(std::unique_ptr<store::Document> doc, const std::string& shown_name,
                   const std::string& why = {});

// From now on this run keeps its work in a session of its own and no longer
// writes FILE: `cause` says why in one line ("net.toml cannot be locked (No
// locks available)", "net.toml was changed by another program"). The work
// is saved there at once, and row 25 says "KEPT IN A SESSION: cause" in the
// key bar's place for the rest of the run (a failed save's warning goes
// before it). At the end the run names the session on stderr. Any cause may
// call it, any number of times (the latest cause is shown); without a FILE
// it only says so. False when no session can be had or its save failed (the
// warning then says the work is not saved).
bool keep_in_own_session(const std::string& cause);
// The standing text of a diverted run, cut to `width` bytes.
std::string kept_in_session_text(const std::string& cause, int width = 79);

// How a run ended, for main and the signal path.
struct RunEnd {
  // The line for stderr after "vespad: ", empty when there is nothing to say:
  //   "not saved to FILE (why); kept in SESSIONPATH (vespad --sessions)"
  //   "not saved to FILE (why); nor kept in a session (why): the changes
  //    since the last save are lost"
  //   "not saved to SESSIONPATH (why): the changes since the last save are lost"
  //   "not kept (why): the changes of this run are lost"
  std::string line;
  // Some completed command is saved nowhere: exit status 1.
  bool lost = false;
};
// At the end of a run the user asked for (a quit at the main menu): one
// more try of a save still owed (FILE, else the session), and the word of
// where the work is when it is not where the user asked. Only what
// commands committed is saved: a command left half done (its values typed
// so far, a design offer not yet confirmed) lives in the command's own
// draft, and every commit was saved as it was made (or kept in the session
// while FILE's save is owed).
RunEnd finish_run();
// The same word at an end that was not asked for (a signal, the terminal
// gone): nothing is written. Every commit is on disk already, in FILE or in
// the session that keeps the work while FILE's save is owed; what neither
// took is said to be lost.
RunEnd run_end_at_signal();
// The standing notice of a failed save: "NOT SAVED: why", cut with "..." to
// at most `width` bytes (the reasons are ASCII; UTF-8 is cut whole).
std::string save_failure_text(const std::string& why, int width = 79);
// Why a save refused for `why` (not none) keeps the work in a session, for
// keep_in_own_session: "NAME was changed by another program" or "NAME is
// read-only", the name as file_name_cells() gives it (PC codes), shortened
// from the left so that row 25's "KEPT IN A SESSION: ..." keeps to `width`.
std::string refusal_cause(store::Refusal why, const std::string& name, int width = 79);
// Forgets the session (tests, the end of a run); the document's lock goes.
void end_session();

// Ends a command with `done`, named for the undo notice ("delete element
// 3"): it becomes the committed model, and the tables (the draft the
// editors fill) hold it too. When it differs from the last commit, an undo
// step (the model before it goes on the undo stack; the oldest goes past
// kUndoSteps) and the redo stack is dropped; when it differs or an earlier
// save failed, a save, done when this returns. A failed save rings and says
// on row 25 that the work is not saved and why, in the key bar's place until
// a save succeeds; the next command tries again, and once a save succeeds
// row 25 says "saved: NAME". Also redraws row 2.
void commit(const Model& done, const std::string& what);
// commit() of the tables as a command left them.
void command_done(const std::string& what);
// Ends a command given up: nothing changes (no undo step, no save), and the
// model the screen shows is the committed one again. The caller puts back
// on screen what its draft had changed there.
void cancel();

// A command works on a draft of its own (a copy of committed_model()),
// draws it (the data screen and the pages are drawn from a given model)
// and ends with commit() or cancel(). The classic tables (model/network.h)
// follow the committed model: each commit, undo and redo writes them
// through this, and the tests read and set networks up through them.
void show_draft(const Model& draft);

// Puts back the model before the last command (after the last undone one),
// the committed model going on the other stack, redraws the data screen,
// saves, and names on row 25 what was undone ("undone: delete element 3"). With nothing to undo or
// redo: the bell and a notice. True when something was undone or redone.
bool undo();
bool redo();

// Row 2's left part: the shown name (with " [read-only]" for a file opened
// only for reading, " [new]" for one not made yet) and, for a measured
// load, "measured: SWEEP" and the sweep's mark ("[missing]"), in the whole
// row, or up to a blank before the mode marker when one stands there. The
// sweep's name is shortened from the left with "..." first, then the
// file's; the tags and the mark stay whole. Draws nothing without a name.
void show_file_name();
// The cells of that row for `model` shown as `shown_name` with `tags`
// (" [read-only]", " [new]"), for draw_file_row of screen/data_screen.h;
// none without a name, tags or a measurement. session_file_row: those of
// the session's file.
std::vector<std::uint16_t> file_row_cells(const Model& model, const std::string& shown_name,
                                          const std::string& tags);
std::vector<std::uint16_t> session_file_row(const Model& model);

// The screen codes of `name` (UTF-8) in at most `width` cells: a character
// of the PC set as its code, another as its Unicode code point, an
// undecodable byte or control code as '?'; a longer name keeps its end,
// after "...".
std::vector<std::uint16_t> file_name_cells(const std::string& name, int width);

// For tests: undo and redo steps held, whether a save is owed, the model
// as the last command committed it (what a save writes), and the session
// the run writes (empty: none yet on disk).
int undo_steps();
int redo_steps();
bool save_pending();
const Model& committed_model();
std::string session_file_path();

}  // namespace vespad
