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
#include "screen/main_menu.h"
#include "screen/session.h"
#include "screen/status_line.h"
#include "store/document.h"
#include "store/network_file.h"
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
    case vespad::Command::run:
    case vespad::Command::resume:
      break;
  }

  // Where the work is kept, settled (and a bad file refused) before the
  // terminal is touched.
  vespad::Snapshot model;
  std::unique_ptr<store::Document> doc;
  std::string shown_name, why_not_kept, in_use_notice;
  bool from_model = true, session_kept = false;
  if (!options.file.empty()) {
    // A file that could never be saved is refused before any work is done.
    std::string::size_type slash = options.file.rfind('/');
    std::string dir = slash == std::string::npos ? "."
                      : slash == 0               ? "/"
                                                 : options.file.substr(0, slash);
    struct stat dst;
    if (::stat(dir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) {
      bool exists = ::stat(dir.c_str(), &dst) == 0;
      std::fprintf(stderr, "vespad: %s: the directory %s %s\n", text::escaped(options.file).c_str(),
                   text::escaped(dir).c_str(), exists ? "is not a directory" : "does not exist");
      return 1;
    }
    doc = store::Document::open(options.file, model, error);
    if (!doc) {
      std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
      return 1;
    }
    shown_name = options.file;
  } else if (options.command == vespad::Command::resume) {
    std::string path = store::session_path(false, error);
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
      std::fprintf(stderr, "vespad: no session is kept%s%s\n", path.empty() ? ": " : " in ",
                   text::escaped(path.empty() ? error : path).c_str());
      return 1;
    }
    doc = store::Document::open(path, model, error);
    if (!doc) {
      std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
      return 1;
    }
  } else {
    from_model = false;
    std::string path = store::session_path(true, error);
    if (path.empty()) {
      why_not_kept = error;
    } else {
      struct stat st;
      session_kept = ::stat(path.c_str(), &st) == 0;
      doc = store::Document::fresh(path);
      // Another vespad keeps the session: this run may still calculate, but
      // keeps nothing and tries no saves.
      std::string lock_error;
      const std::string held = "it is open in another vespad: ";
      if (!doc->lock_now(lock_error) && lock_error.compare(0, held.size(), held) == 0) {
        doc.reset();
        session_kept = false;
        // Row 25 holds 79 columns; a long process name gives way.
        in_use_notice = "session in use by " + lock_error.substr(held.size()) +
                        ": run not kept; vespad FILE keeps it";
        if (in_use_notice.size() > 79)
          in_use_notice = "session in use by another vespad: run not kept; vespad FILE keeps it";
      }
    }
  }

  std::unique_ptr<con::TerminalBackend> terminal = con::TerminalBackend::open(error);
  if (!terminal) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
    return 1;
  }
  // Each command saves as it completes; a signal that ends the run gets
  // one more try of a save a failure left owed.
  terminal->on_signal_end([] { return vespad::finish_run(); });
  con::set_hard_copy_path("vespad-print.txt");
  if (from_model) vespad::apply_snapshot(model);
  int status = 1;
  try {
    status = vespad::run_from(*terminal, from_model, [&] {
      vespad::begin_session(std::move(doc), shown_name, why_not_kept);
      vespad::show_file_name();
      if (session_kept) vespad::announce_kept_session();
      if (!in_use_notice.empty()) vespad::show_notice(in_use_notice);
    });
  } catch (const con::InputEnded&) {
    status = 1;  // the terminal went away
  }
  terminal.reset();
  if (std::string line = vespad::finish_run(); !line.empty()) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(line).c_str());
    status = 1;
  }
  vespad::end_session();
  return status;
}
