// Where a run keeps its work, settled before the terminal is touched: the
// FILE the user named, a session brought back, or a session of the run's
// own; and the refusals (a FILE that cannot be opened, no such session, one
// in use) with the line main prints for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "screen/session.h"

namespace vespad {

// What the command line asks for, and where the sessions are.
struct StartRequest {
  std::string file;  // FILE (empty: none); with `resume`, the new file to keep it in
  bool resume = false;
  int resume_number = 0;  // --resume=N; 0: the newest no running vespad holds
  // Where this run's own session goes: the first usable place (empty: none,
  // for `sessions_error`). When it is not the first place, `sessions_error`
  // says why that one was passed over.
  std::string sessions_dir;
  std::string sessions_error;
  // Why each place that cannot be used cannot, in order, for --sessions.
  std::vector<std::string> places_passed_over;
  // Every usable place, for --resume and the start notice (empty: only
  // `sessions_dir`).
  std::vector<std::string> session_dirs;
  std::int64_t started_ms = 0;  // this run's start and process id, which
  long pid = 0;                 // name its own session
  bool measured_loads = false;  // --measured: FILE's load points may lack R and X
};

struct StartPlan {
  int status = 0;     // not 0: the run is refused with this exit status
  std::string error;  // and this line for stderr (after "vespad: ")
  Model model;        // what the run starts with, when from_model
  bool from_model = false;
  Keeping keeping;
};

// Decides where the run's work goes:
// - FILE: the FILE, refused when its directory is missing or it cannot be
//   opened; a FILE that cannot be locked is read, and the work goes to a
//   session of the run's own. The run's own session stands by for a save
//   to FILE that fails.
// - --resume[=N]: the N-th session of the list (1 the newest), or the newest
//   no running vespad holds; refused when it is in use, invalid or not
//   there. One owing a save to a FILE tries FILE again at once. One that
//   cannot be locked, or lies in a folder that cannot be written, is read,
//   and the work goes to a session of the run's own. With FILE, the session's work is written to
//   FILE at once and kept there from then on (the session goes once FILE has it); refused when FILE
//   exists or the session owes a save to another file.
// - neither: a session of the run's own, made at its first change; the
//   start notice says what is kept (or that a session is invalid, and why).
// A run whose work goes to a session but whose first place cannot be used
// says so standing on row 25 from the start: where the work goes instead,
// or that it is not kept at all.
StartPlan plan_start(const StartRequest& request);

// The start notice of a plain run for the sessions in `dirs`.
std::string kept_sessions_notice(const std::vector<std::string>& dirs);

// Whether the reason a place for sessions was passed over is one place's,
// or kNoSessionPlace, which stands for several (--sessions gives them).
enum class PlaceReasons { one, several };

// Row 25's standing text of a run whose work goes to a session in `dir`
// because the first place cannot be used (`why`), or, with `dir` empty,
// whose work is kept nowhere: "KEPT IN ~/.vespad/sessions: why" or
// "NOT KEPT: why", the home shown as ~; where the reason does not fit in
// `width` bytes, "(vespad --sessions says why)" stands in for it, as it
// follows several reasons always.
std::string sessions_place_text(const std::string& dir, const std::string& why,
                                PlaceReasons reasons = PlaceReasons::one, int width = 79);

// The reason of a run whose every place for sessions was passed over (each
// for a reason of its own, which --sessions gives).
inline constexpr const char* kNoSessionPlace = "no folder for sessions can be used";

// Whether no place for sessions could be used, more than one having been
// tried: `sessions_error` then says kNoSessionPlace.
inline bool no_session_place(const StartRequest& request) {
  return request.sessions_dir.empty() && request.places_passed_over.size() > 1;
}

}  // namespace vespad
