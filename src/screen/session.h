// The work's life in a run: where it is kept (the network file the user
// opened, or the session file), an undo step and an autosave after every
// completed command, undo and redo, and the file's name on row 2.
//
// The menus call command_done() once a command has changed what it set out
// to change, and undo()/redo() for Ctrl+U and Ctrl+R at a menu.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/document.h"

namespace vespad {

inline constexpr int kUndoSteps = 100;
// Row 2 keeps its right part for the mode markers.
inline constexpr int kFileNameWidth = 48;

// Starts keeping the work of this run in `doc` (null: nothing is kept, for
// `why`, said once at the first command). `shown_name` is what row 2 shows
// and the hard copy's row 25 names (the file as the user gave it; empty for
// the session, "no file" in the hard copy). The model as it stands now is
// the first state undo can go back to.
void begin_session(std::unique_ptr<store::Document> doc, const std::string& shown_name,
                   const std::string& why = {});
// At the end of a run: one more try of a save still owed, and a save of any
// change to the model that no command_done reported. False with the reason
// when the work could not be saved.
bool finish_session(std::string& error);
// The end of a run for main and the signal path: finish_session(), and when
// a save to the user's FILE stays owed, the network is written to the session
// file instead. Empty when nothing is lost; else the line for stderr after
// "vespad: ": "not saved to FILE (why); kept in SESSIONPATH: vespad --resume
// brings it back", or "...; nor kept in SESSIONPATH (why)" when that failed
// too, or "not saved: PATH: why" for the session itself.
std::string finish_run();
// The standing notice of a failed save: "NOT SAVED: why", cut with "..." to
// at most `width` bytes (the reasons are ASCII; UTF-8 is cut whole).
std::string save_failure_text(const std::string& why, int width = 79);
// The standing notice of a save refused for `why` (not none): "NAME changed
// by another program: kept in session, vespad --resume" or "NAME is
// read-only: changes kept in session, vespad --resume", in PC codes: the
// name as file_name_cells() gives it, shortened from the left with "..." so
// the text keeps to `width` columns.
std::string refusal_text(store::Refusal why, const std::string& name, int width = 79);
// Forgets the session (tests, the end of a run); the document's lock goes.
void end_session();

// After a completed command, named for the undo notice ("delete element 3"):
// when the model changed, an undo step (the oldest goes past kUndoSteps) and
// the redo steps are dropped; when the model changed or an earlier save
// failed, a save. A failed save rings and says on row 25 that the work is not
// saved and why, in the key bar's place until a save succeeds; the next
// command tries again, and once a save succeeds row 25 says "saved: NAME".
// Also redraws row 2.
void command_done(const std::string& what);

// Puts back the model before the last command (after the last undone one),
// redraws the data screen, saves, and names on row 25 what was undone
// ("undone: delete element 3"). With nothing to undo or redo: the bell and a
// notice. True when something was undone or redone.
bool undo();
bool redo();

// Row 2's left part: the shown name (with " [read-only]" for a file opened
// only for reading), shortened from the left with "..." to kFileNameWidth
// columns. Draws nothing without a name.
void show_file_name();

// The screen codes of `name` (UTF-8) in at most `width` cells: a character
// of the PC set as its code, another as its Unicode code point, an
// undecodable byte or control code as '?'; a longer name keeps its end,
// after "...".
std::vector<std::uint16_t> file_name_cells(const std::string& name, int width);

// Says once on row 25 that `vespad --resume` brings back the kept session.
void announce_kept_session();

// For tests: undo and redo steps held, and whether a save is owed.
int undo_steps();
int redo_steps();
bool save_pending();

}  // namespace vespad
