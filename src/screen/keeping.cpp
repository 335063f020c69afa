#include "screen/keeping.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "store/session_files.h"

namespace vespad {
namespace {

StartPlan refused(int status, std::string error) {
  StartPlan p;
  p.status = status;
  p.error = std::move(error);
  return p;
}

// A FILE whose directory is missing could never be saved: refused first.
std::string directory_problem(const std::string& file) {
  std::string::size_type slash = file.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  bool exists = ::stat(dir.c_str(), &st) == 0;
  return file + ": the directory " + dir + (exists ? " is not a directory" : " does not exist");
}

// Every place --resume and the notice look in.
std::vector<std::string> dirs_of(const StartRequest& req) {
  if (!req.session_dirs.empty()) return req.session_dirs;
  if (req.sessions_dir.empty()) return {};
  return {req.sessions_dir};
}

// "in DIR" or "in DIR1 or DIR2", for the refusals.
std::string where(const std::vector<std::string>& dirs) {
  std::string out;
  for (std::size_t k = 0; k < dirs.size(); ++k) out += (k == 0 ? "" : " or ") + dirs[k];
  return out;
}

// " (FIRST: why)" when the first place for sessions was passed over: its
// sessions, if any, are not looked at.
std::string passed_over(const StartRequest& req) {
  return req.sessions_error.empty() ? std::string() : " (" + req.sessions_error + ")";
}

// The standing text when the first place for sessions cannot be used and
// the run's work goes to a session.
std::string place_standing(const StartRequest& req) {
  if (req.sessions_error.empty()) return {};
  return sessions_place_text(req.sessions_dir, req.sessions_error,
                             no_session_place(req) ? PlaceReasons::several : PlaceReasons::one);
}

std::unique_ptr<store::SessionFile> own_session(const StartRequest& req, const std::string& owed) {
  if (req.sessions_dir.empty()) return nullptr;
  return store::SessionFile::own(req.sessions_dir, req.started_ms, req.pid, owed);
}

StartPlan plan_file(const StartRequest& req) {
  if (std::string problem = directory_problem(req.file); !problem.empty())
    return refused(1, problem);
  StartPlan p;
  std::string error;
  p.keeping.file = store::Document::open(req.file, p.model, error, req.measured_loads);
  if (!p.keeping.file) return refused(1, error);
  p.from_model = true;
  p.keeping.shown_name = req.file;
  p.keeping.session = own_session(req, store::absolute_path(req.file));
  p.keeping.why_not_kept = req.sessions_error;
  if (p.keeping.file->lock_problem()) p.keeping.divert_cause = p.keeping.file->lock_problem().text;
  return p;
}

// The session to resume, taken over; or the refusal.
StartPlan take_session(const StartRequest& req, std::unique_ptr<store::SessionFile>& taken) {
  const std::vector<std::string> dirs = dirs_of(req);
  if (dirs.empty()) return refused(1, "no session is kept: " + req.sessions_error);
  std::vector<store::SessionInfo> list = store::list_sessions(dirs);
  StartPlan p;
  if (req.resume_number > 0) {
    if (list.empty()) return refused(1, "no session is kept in " + where(dirs) + passed_over(req));
    if (static_cast<std::size_t>(req.resume_number) > list.size())
      return refused(1, "no session " + std::to_string(req.resume_number) + ": there " +
                            (list.size() == 1 ? "is 1" : "are " + std::to_string(list.size())) +
                            " (vespad --sessions lists them)");
    const store::SessionInfo& s = list[static_cast<std::size_t>(req.resume_number - 1)];
    auto resumed = store::SessionFile::resume(s.path, p.model);
    if (!resumed) {
      const store::Error& error = resumed.error();
      return refused(1, error.code == store::ErrorCode::lock_held
                            ? "session " + std::to_string(req.resume_number) + " is " + error.text
                            : error.text);
    }
    taken = std::move(*resumed);
    return p;
  }
  int in_use = 0, invalid = 0;
  for (const store::SessionInfo& s : list) {
    if (s.in_use) ++in_use;
    if (!s.valid) ++invalid;
    if (s.in_use || !s.valid) continue;
    auto resumed = store::SessionFile::resume(s.path, p.model);
    if (resumed) {
      taken = std::move(*resumed);
      return p;
    }
    // Taken by another run, or changed, in the meantime: the next one.
    if (resumed.error().code == store::ErrorCode::lock_held) ++in_use;
    if (resumed.error().code == store::ErrorCode::invalid) ++invalid;
  }
  if (list.empty()) return refused(1, "no session is kept in " + where(dirs) + passed_over(req));
  std::string why;
  if (in_use > 0) why = std::to_string(in_use) + " in use";
  if (invalid > 0) why += (why.empty() ? "" : ", ") + std::to_string(invalid) + " invalid";
  return refused(1, "no session to resume" + (why.empty() ? "" : ": " + why) +
                        " (vespad --sessions lists them)");
}

// --resume FILE: a FILE that is not there yet, in a directory that is.
std::string new_file_problem(const std::string& file) {
  if (std::string problem = directory_problem(file); !problem.empty()) return problem;
  struct stat st;
  if (::lstat(file.c_str(), &st) == 0)
    return file +
           ": already exists; --resume FILE keeps a session's work in a new file only "
           "(vespad " +
           file + " opens it)";
  return {};
}

StartPlan plan_resume(const StartRequest& req) {
  if (!req.file.empty())
    if (std::string problem = new_file_problem(req.file); !problem.empty())
      return refused(1, problem);
  std::unique_ptr<store::SessionFile> taken;
  StartPlan p = take_session(req, taken);
  if (!taken) return p;
  p.from_model = true;
  std::string owed = taken->owed_file();
  std::string stamp = taken->owed_stamp();
  if (!req.file.empty()) {
    const std::string file = store::absolute_path(req.file);
    if (!owed.empty() && owed != file)
      return refused(1, "the session owes a save to " + owed +
                            ": vespad --resume without FILE writes it there");
    // From now on the session owes FILE its work, until FILE has it.
    owed = file;
    stamp.clear();
    taken->set_owed_file(file);
  }
  if (owed.empty()) p.keeping.standing = place_standing(req);
  if (taken->lock_problem()) {
    // Not locked, it is not this run's to write: the work goes on in a
    // session of its own, owing what it owed.
    p.keeping.divert_cause = taken->lock_problem().text;
    p.keeping.session = own_session(req, owed);
    if (p.keeping.session) p.keeping.session->set_owed_stamp(stamp);
  } else if (!req.sessions_dir.empty() && taken->dir() != req.sessions_dir &&
             ::access(taken->dir().c_str(), W_OK | X_OK) != 0) {
    // In a folder that cannot take a save (closed, or read-only), it is
    // only read: the work goes on in a session of the run's own, where the
    // run keeps its work, owing what it owed.
    p.keeping.session = own_session(req, owed);
    p.keeping.session->set_owed_stamp(stamp);
  } else {
    p.keeping.session = std::move(taken);
  }
  if (owed.empty()) return p;
  // The owed save is tried again; once FILE is written the session is done.
  std::string error;
  Model on_disk;
  std::unique_ptr<store::Document> doc = store::Document::open(owed, on_disk, error);
  if (!doc) {
    p.keeping.divert_cause = error;
    return p;
  }
  if (doc->lock_problem() && p.keeping.divert_cause.empty())
    p.keeping.divert_cause = doc->lock_problem().text;
  // FILE as the run that owed it the save last knew it: changed since by
  // another program, it is not written over (the first save refuses it).
  if (!stamp.empty()) doc->expect(stamp, p.model);
  p.keeping.file = std::move(doc);
  p.keeping.shown_name = req.file.empty() ? owed : req.file;
  p.keeping.save_at_start = true;
  return p;
}

}  // namespace

std::string sessions_place_text(const std::string& dir, const std::string& why,
                                PlaceReasons reasons, int width) {
  const char* home = std::getenv("HOME");
  std::string h = home && home[0] == '/' && home[1] != '\0' ? home : "";
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  // The home as ~, wherever a path starts with it.
  auto tilde = [&h](std::string text) {
    if (h.empty()) return text;
    for (std::size_t at = text.find(h); at != std::string::npos; at = text.find(h, at + 1)) {
      bool starts = at == 0 || text[at - 1] == ' ' || text[at - 1] == '(';
      bool whole = at + h.size() == text.size() || text[at + h.size()] == '/';
      if (starts && whole) text.replace(at, h.size(), "~");
    }
    return text;
  };
  std::string text = (dir.empty() ? "NOT KEPT: " : "KEPT IN " + tilde(dir) + ": ") + tilde(why);
  if (width < 20) width = 20;
  auto w = static_cast<std::size_t>(width);
  if (text.size() <= w && reasons == PlaceReasons::one) return text;
  // The reason does not fit whole, or is many: what it means, and where to
  // read it.
  std::string shorter =
      dir.empty() ? std::string("NOT KEPT: ") + kNoSessionPlace : "KEPT IN " + tilde(dir);
  shorter += " (vespad --sessions says why)";
  if (shorter.size() <= w) return shorter;
  std::size_t keep = w - 3;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  return text.substr(0, keep) + "...";
}

std::string kept_sessions_notice(const std::vector<std::string>& dirs) {
  if (dirs.empty()) return {};
  std::vector<store::SessionInfo> list = store::list_sessions(dirs);
  int resumable = 0;
  const store::SessionInfo* bad = nullptr;
  for (const store::SessionInfo& s : list) {
    if (s.valid && !s.in_use) ++resumable;
    if (!s.valid && !bad) bad = &s;
  }
  if (resumable == 1) return "a session is kept: vespad --resume brings it back";
  if (resumable > 1)
    return std::to_string(resumable) +
           " sessions kept: vespad --resume brings the newest back, --sessions lists them";
  // One that cannot be read is not offered, and says why.
  if (bad) return "invalid session " + bad->why_invalid;
  return {};
}

StartPlan plan_start(const StartRequest& req) {
  if (req.resume) return plan_resume(req);
  if (!req.file.empty()) return plan_file(req);
  StartPlan p;
  p.keeping.session = own_session(req, "");
  p.keeping.why_not_kept = req.sessions_error;
  p.keeping.notice = kept_sessions_notice(dirs_of(req));
  // Said from the start: where the work goes instead, or that it is kept
  // nowhere.
  if (p.keeping.session || req.sessions_dir.empty()) p.keeping.standing = place_standing(req);
  return p;
}

}  // namespace vespad
