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
#include "store/document.h"
#include "store/network_file.h"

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
    std::fprintf(stderr, "vespad: the %s page is not available in this version\n", o.page.c_str());
    return 2;
  }
  std::string text, error;
  if (!store::read_network_text(o.file, text, error)) {
    std::fprintf(stderr, "vespad: %s\n", error.c_str());
    return 1;
  }
  vespad::Snapshot model;
  if (!store::parse_network(text, o.file == "-" ? "<stdin>" : o.file, model, error)) {
    std::fprintf(stderr, "vespad: %s\n", error.c_str());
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
    std::fprintf(stderr, "vespad: %s\n", error.c_str());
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
  std::string shown_name, why_not_kept;
  bool from_model = true, session_kept = false;
  if (!options.file.empty()) {
    doc = store::Document::open(options.file, model, error);
    if (!doc) {
      std::fprintf(stderr, "vespad: %s\n", error.c_str());
      return 1;
    }
    shown_name = options.file;
  } else if (options.command == vespad::Command::resume) {
    std::string path = store::session_path(false, error);
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
      std::fprintf(stderr, "vespad: no session is kept%s%s\n", path.empty() ? ": " : " in ",
                   path.empty() ? error.c_str() : path.c_str());
      return 1;
    }
    doc = store::Document::open(path, model, error);
    if (!doc) {
      std::fprintf(stderr, "vespad: %s\n", error.c_str());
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
    }
  }

  std::unique_ptr<con::TerminalBackend> terminal = con::TerminalBackend::open(error);
  if (!terminal) {
    std::fprintf(stderr, "vespad: %s\n", error.c_str());
    return 1;
  }
  // Each command saves as it completes; a signal that ends the run gets
  // one more try of a save a failure left owed.
  terminal->on_signal_end([] {
    std::string why;
    if (!vespad::finish_session(why)) std::fprintf(stderr, "vespad: not saved: %s\n", why.c_str());
  });
  con::set_hard_copy_path("vespad-print.txt");
  if (from_model) vespad::apply_snapshot(model);
  int status = 1;
  try {
    status = vespad::run_from(*terminal, from_model, [&] {
      vespad::begin_session(std::move(doc), shown_name, why_not_kept);
      vespad::show_file_name();
      if (session_kept) vespad::announce_kept_session();
    });
  } catch (const con::InputEnded&) {
    status = 1;  // the terminal went away
  }
  terminal.reset();
  if (!vespad::finish_session(error)) {
    std::fprintf(stderr, "vespad: not saved: %s\n", error.c_str());
    status = 1;
  }
  vespad::end_session();
  return status;
}
