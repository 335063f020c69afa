// vespad: calculates RF coupling networks by trial and error.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/terminal_backend.h"
#include "model/snapshot.h"
#include "options.h"
#include "pages/pages.h"
#include "screen/keeping.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "screen/status_line.h"
#include "store/document.h"
#include "store/network_file.h"
#include "store/sessions.h"
#include "text/escape.h"

namespace {

// Writes `text` to standard output; false (and a line on stderr) when it
// could not be written whole, as into a full disk or a closed pipe.
bool write_stdout(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "vespad: standard output: %s\n", std::strerror(errno));
    return false;
  }
  return true;
}

// --print and --csv: no terminal is touched.
int batch(const vespad::Options& o) {
  // The chart is drawn in braille in a UTF-8 locale, as on the terminal.
  std::setlocale(LC_CTYPE, "");
  vespad::add_pages_to_print();
  if (o.command == vespad::Command::print && !vespad::print_page_known(o.page)) {
    std::fprintf(stderr, "vespad: the %s page is not available in this version\n",
                 text::escaped(o.page).c_str());
    return 2;
  }
  std::string text, error;
  if (!store::read_network_text(o.file, text, error)) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
    return 1;
  }
  vespad::Snapshot model;
  if (!store::parse_network(text, o.file == "-" ? "<stdin>" : o.file, model, error)) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
    return 1;
  }
  std::string out = o.command == vespad::Command::print
                        ? vespad::print_text(model, o.file == "-" ? "" : o.file, o.page)
                        : vespad::csv_text(model);
  return write_stdout(out) ? 0 : 1;
}

// The sessions' directory, tidied when it is there (the single session of
// earlier versions taken into the list, the list pruned).
std::string sessions_dir(store::Error& error) {
  std::string state = store::state_dir(error);
  if (state.empty()) return {};
  std::string dir = store::sessions_dir(state, error);
  struct stat st;
  if (!dir.empty() && ::stat(state.c_str(), &st) == 0) store::tidy_sessions(state, dir);
  return dir;
}

// --sessions: the list, newest first.
int list_sessions() {
  store::Error error;
  std::string dir = sessions_dir(error);
  if (dir.empty()) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(error.text).c_str());
    return 1;
  }
  std::string text = store::session_list_text(store::list_sessions(dir));
  if (text.empty()) text = "no session is kept in " + dir + "\n";
  return write_stdout(text) ? 0 : 1;
}

void report_end(const vespad::RunEnd& end) {
  if (!end.line.empty()) std::fprintf(stderr, "vespad: %s\n", text::escaped(end.line).c_str());
}

}  // namespace

int main(int argc, char* argv[]) {
  vespad::Options options;
  std::string error;
  if (vespad::parse_options(argc, argv, options, error) != 0) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
    return 2;
  }
  switch (options.command) {
    case vespad::Command::help:
      return write_stdout(vespad::help_text()) ? 0 : 1;
    case vespad::Command::version:
      return write_stdout("vespad " VESPAD_VERSION "\n") ? 0 : 1;
    case vespad::Command::print:
    case vespad::Command::csv:
      return batch(options);
    case vespad::Command::sessions:
      return list_sessions();
    case vespad::Command::run:
    case vespad::Command::resume:
      break;
  }

  // Where the work is kept, settled (and a bad file refused) before the
  // terminal is touched.
  vespad::StartRequest request;
  request.file = options.file;
  request.resume = options.command == vespad::Command::resume;
  request.resume_number = options.resume_number;
  store::Error where_error;
  request.sessions_dir = sessions_dir(where_error);
  request.sessions_error = where_error.text;
  request.started_ms = store::clock_ms();
  request.pid = static_cast<long>(::getpid());
  vespad::StartPlan plan = vespad::plan_start(request);
  if (plan.status != 0) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(plan.error).c_str());
    return plan.status;
  }

  std::unique_ptr<con::TerminalBackend> terminal = con::TerminalBackend::open(error);
  if (!terminal) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
    return 1;
  }
  // Each command saves as it completes; a signal that ends the run gets
  // one more try of a save a failure left owed.
  terminal->on_signal_end([] { return vespad::finish_run().line; });
  con::set_hard_copy_path("vespad-print.txt");
  if (plan.from_model) vespad::apply_snapshot(plan.model);
  int status = 1;
  try {
    status = vespad::run_from(*terminal, plan.from_model, [&] {
      vespad::begin_session(std::move(plan.keeping));
      vespad::show_file_name();
    });
  } catch (const con::InputEnded&) {
    status = 1;  // the terminal went away
  }
  terminal.reset();
  vespad::RunEnd end = vespad::finish_run();
  report_end(end);
  if (end.lost) status = 1;
  vespad::end_session();
  return status;
}
