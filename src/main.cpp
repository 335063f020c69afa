// vespad: calculates RF coupling networks by trial and error.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "band/measured_load.h"
#include "band/model_band.h"
#include "batch/check.h"
#include "batch/csv.h"
#include "batch/print.h"
#include "batch/site.h"
#include "console/console.h"
#include "console/terminal_backend.h"
#include "export/spice.h"
#include "export/subject.h"
#include "export/touchstone.h"
#include "fit/model_fit.h"
#include "measure/sweep.h"
#include "model/model.h"
#include "nlopt/loader.h"
#include "options.h"
#include "screen/data_screen.h"
#include "screen/keeping.h"
#include "screen/main_menu.h"
#include "screen/measurement.h"
#include "screen/page_keys.h"
#include "screen/session.h"
#include "screen/site_run.h"
#include "screen/status_line.h"
#include "screen/sweep_notices.h"
#include "store/document.h"
#include "store/network_file.h"
#include "store/session_files.h"
#include "store/site_file.h"
#include "store/sweep_file.h"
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

// Whether the path `output` names the file `in` is (by device and inode,
// whatever the spelling; a link at `output` is refused as such anyway).
bool names_file(const std::string& output, const struct stat& in) {
  struct stat out;
  return ::lstat(output.c_str(), &out) == 0 && out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

bool names_sweep(const std::string& output, const std::string& sweep) {
  struct stat in;
  return !sweep.empty() && ::stat(sweep.c_str(), &in) == 0 && names_file(output, in);
}

// FILE "-" read from a file standard input was redirected from: that file.
bool names_standard_input(const std::string& output) {
  struct stat in;
  return ::fstat(STDIN_FILENO, &in) == 0 && S_ISREG(in.st_mode) && names_file(output, in);
}

// While OUT is written, a signal that ends a run (a hang-up, Ctrl+C,
// SIGTERM, SIGQUIT) waits: ending the run then would leave the private
// temporary beside OUT. It ends the run once OUT is whole in its place, or
// as it was.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t old_{};
};

// A batch command's result: to standard output, or with --output to that
// file (replaced whole, under a run's lock; see store::write_output). With
// `may_replace_input`, the output may be the input FILE itself; never the
// sweep the network is measured by (`sweep`, its path), an input as much as
// FILE is. False (and a line on stderr) when it could not be written.
bool write_result(const vespad::Options& o, const std::string& text, bool may_replace_input,
                  const std::string& sweep) {
  if (o.output.empty() || o.output == "-") return write_stdout(text);
  if (!may_replace_input && o.file == "-" && names_standard_input(o.output)) {
    std::fprintf(stderr,
                 "vespad: %s: is standard input, the network read; it is not replaced by the "
                 "output\n",
                 text::escaped(o.output).c_str());
    return false;
  }
  if (names_sweep(o.output, sweep)) {
    std::fprintf(stderr,
                 "vespad: %s: is the sweep the network is measured by; it is not "
                 "replaced by the output\n",
                 text::escaped(o.output).c_str());
    return false;
  }
  std::string error;
  bool written = false;
  {
    EndingSignalsHeld held;
    written =
        store::write_output(o.output, text, may_replace_input ? std::string() : o.file, error);
  }
  if (written) return true;
  std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
  return false;
}

// Where a batch command's output lies, for the paths it names: empty for
// standard output, which has no place.
std::string output_place(const vespad::Options& o) {
  return o.output == "-" ? std::string() : o.output;
}

// How the sweep attached was read and what it left out, a line each on
// standard error: the way it was read may explain a refusal after it (a
// dump of kHz read as MHz is outside every load point).
void report_sweep_notices(const vespad::Model& model) {
  if (const measure::Sweep* sweep = model.sweep.samples.get())
    for (const std::string& notice : sweep->notices)
      std::fprintf(stderr, "vespad: %s\n", text::escaped(notice).c_str());
}

// The notices of the sweep opened, for a batch command's standard error.
void report_measurement(const vespad::OpenedMeasurement& opened) {
  for (const std::string& line : opened.lines)
    std::fprintf(stderr, "vespad: %s\n", text::escaped(line).c_str());
}

// Why --fit refuses a network, as its standard error says it.
std::string fit_refusal_words(vespad::fit::Refusal why, const std::string& unloaded) {
  using vespad::fit::Refusal;
  switch (why) {
    case Refusal::none:
      break;
    case Refusal::no_elements:
      return "no elements";
    case Refusal::no_z0:
      return "no Z0";
    case Refusal::no_load_point:
      return "no load point";
    case Refusal::no_carrier:
      return "the carrier, load point 1, is missing";
    case Refusal::all_fixed:
      return "every element is fixed";
    case Refusal::no_band:
      return "no band";
    case Refusal::no_limited_load:
      return "no limited frequency has a load";
    case Refusal::nlopt_unloadable:
      return "NLopt cannot be loaded: " + unloaded;
  }
  return "it can be fitted";
}

// --fit: the fitted network to standard output (or --output), the worst
// VSWR before and after to standard error; FILE is not changed unless it is
// the output.
int batch_fit(const vespad::Options& o, const vespad::Model& model) {
  vespad::fit::Over over =
      o.fit_over == "band" ? vespad::fit::Over::band : vespad::fit::Over::points;
  vespad::fit::Problem problem = vespad::fit::problem_of_network(model, over);
  using vespad::fit::Refusal;
  Refusal why = vespad::fit::why_not(problem);
  std::string unloaded;
  const vespad::fit::NloptLibrary* lib = nullptr;
  if (why == Refusal::none) {
    const outcome::Expected<const vespad::fit::NloptLibrary*> loaded = vespad::nlopt::library();
    if (loaded) {
      lib = *loaded;
    } else {
      why = Refusal::nlopt_unloadable;
      unloaded = loaded.error().text;
    }
  }
  if (why != Refusal::none) {
    std::fprintf(stderr, "vespad: %s: cannot be fitted: %s\n", text::escaped(o.file).c_str(),
                 text::escaped(fit_refusal_words(why, unloaded)).c_str());
    return 1;
  }
  vespad::fit::Result result = vespad::fit::fit(problem, *lib);
  if (result.floor_out_of_reach) {
    // Nothing is written: the network would be the one given.
    std::fprintf(stderr, "vespad: %s: cannot be fitted: %s\n", text::escaped(o.file).c_str(),
                 vespad::fit::out_of_reach_text(problem, result).c_str());
    return 1;
  }
  const vespad::Model fitted = vespad::fit::take_fit(model, result);
  // The sweep named as a save names it: relative to the output's directory
  // where it lies below it, else (and on standard output, which has no
  // place) by its absolute path.
  if (!write_result(o, store::format_network(store::rebased(fitted, output_place(o))), true,
                    model.measurement))
    return 1;
  std::fprintf(stderr, "vespad: fit: %s\n", vespad::fit::result_text(problem, result).c_str());
  return 0;
}

// --s2p, --s1p and --spice: the file to standard output (or --output, never
// the input FILE), what was left out to standard error.
int batch_export(const vespad::Options& o, const vespad::Model& model) {
  namespace ex = vespad::exports;
  ex::Subject subject = ex::subject_of_network(model, o.file == "-" ? "" : o.file);
  const std::string shown = text::escaped(o.file == "-" ? "<stdin>" : o.file);
  auto refuse = [&](const std::string& why) {
    std::fprintf(stderr, "vespad: %s: cannot be exported: %s\n", shown.c_str(),
                 text::escaped(why).c_str());
    return 1;
  };
  std::string error;
  ex::Written written;
  if (o.command == vespad::Command::spice) {
    if (!ex::spice_text(subject, o.spice_deck, written.text, error)) return refuse(error);
  } else {
    if (std::string why = ex::why_not(subject); !why.empty()) return refuse(why);
    std::vector<double> freqs;
    ex::FreqSpan span;
    if (!o.freq.empty() && ex::parse_freq_span(o.freq, span, error))
      freqs = ex::span_frequencies(span);
    else
      freqs = ex::default_frequencies(subject);
    if (freqs.empty())
      return refuse(
          "no frequency to write at: give --freq=START:STOP:COUNT, a load point or a sweep");
    bool done = o.command == vespad::Command::s2p
                    ? ex::s2p_text(subject, freqs, o.with_line, written, error)
                    : ex::s1p_text(subject, freqs, written, error);
    if (!done) return refuse(error);
  }
  for (const std::string& notice : written.notices)
    std::fprintf(stderr, "vespad: %s: %s\n", shown.c_str(), text::escaped(notice).c_str());
  return write_result(o, written.text, false, model.measurement) ? 0 : 1;
}

// --check: the band against its limits to standard output, why it cannot
// say to standard error; the status as cmp and diff give theirs.
int batch_check(const vespad::Options& o, const vespad::Model& model) {
  const std::string name = o.file == "-" ? "<stdin>" : o.file;
  vespad::CheckOutcome outcome = vespad::check_band(model, name);
  if (!outcome.table.empty() && !write_stdout(outcome.table)) return 2;
  if (!outcome.why_not.empty())
    std::fprintf(stderr, "vespad: %s: cannot say: %s\n", text::escaped(name).c_str(),
                 text::escaped(outcome.why_not).c_str());
  return outcome.status;
}

// vespad SITE: the array page on the terminal, each network of the site
// edited with the classic screens.
void report_end(const vespad::RunEnd& end);

int run_site_file(const vespad::Options& o) {
  if (o.command == vespad::Command::resume || !o.measured.empty()) {
    std::fprintf(stderr, "vespad: %s: is a site file; %s goes with a network file\n",
                 text::escaped(o.file).c_str(),
                 o.command == vespad::Command::resume ? "--resume" : "--measured");
    return 2;
  }
  vespad::array::Site site;
  std::string error;
  std::unique_ptr<store::SiteHold> hold = store::SiteHold::take(o.file, error);
  if (!hold || !store::read_site(o.file, site, error)) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
    return 1;
  }
  std::unique_ptr<con::TerminalBackend> terminal = con::TerminalBackend::open(error);
  if (!terminal) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
    return 1;
  }
  terminal->on_signal_end([] { return vespad::run_end_at_signal().line; });
  con::set_hard_copy_path("vespad-print.txt");
  int status = 1;
  bool terminal_gone = false;
  try {
    status = vespad::run_site(*terminal, o.file, std::move(site), hold.get());
  } catch (const con::InputEnded&) {
    terminal_gone = true;
  }
  con::detach();
  terminal.reset();
  vespad::RunEnd end = terminal_gone ? vespad::run_end_at_signal() : vespad::finish_run();
  report_end(end);
  return terminal_gone || end.lost ? 1 : status;
}

// --print, --csv and --check of a site file: its array page, its CSV, its
// towers against their windows. The commands of one network refuse it.
int batch_site(const vespad::Options& o, const std::string& text) {
  const bool check = o.command == vespad::Command::check;
  const int trouble = check ? 2 : 1;
  const std::string name = o.file == "-" ? "<stdin>" : o.file;
  const std::string shown = text::escaped(name);
  if (o.command != vespad::Command::print && o.command != vespad::Command::csv && !check) {
    std::fprintf(stderr,
                 "vespad: %s: is a site file; --print, --csv and --check take a site, the "
                 "other commands one of the network files it names\n",
                 shown.c_str());
    return trouble;
  }
  if (!o.measured.empty()) {
    std::fprintf(stderr, "vespad: %s: is a site file; --measured goes with a network file\n",
                 shown.c_str());
    return trouble;
  }
  if (o.command == vespad::Command::print && o.page != "data" && o.page != "array") {
    std::fprintf(stderr,
                 "vespad: %s: is a site file, whose page is the array page (--page=array)\n",
                 shown.c_str());
    return 2;
  }
  vespad::array::Site site;
  std::string error;
  const std::string folder = o.file == "-" ? "." : store::folder_of(o.file);
  if (!store::read_site_text(text, name, folder, site, error)) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
    return trouble;
  }
  if (check) {
    vespad::CheckOutcome outcome = vespad::check_site(site, name);
    if (!outcome.table.empty() && !write_stdout(outcome.table)) return 2;
    if (!outcome.why_not.empty())
      std::fprintf(stderr, "vespad: %s: cannot say: %s\n", shown.c_str(),
                   text::escaped(outcome.why_not).c_str());
    return outcome.status;
  }
  std::string out = o.command == vespad::Command::print
                        ? vespad::site_print_text(site, o.file == "-" ? "" : o.file)
                        : vespad::site_csv_text(site);
  return write_result(o, out, false, "") ? 0 : 1;
}

// --print, --csv, --fit, --s2p, --s1p, --spice and --check: no terminal is
// touched.
int batch(const vespad::Options& o) {
  // The chart is drawn in braille in a UTF-8 locale, as on the terminal.
  std::setlocale(LC_CTYPE, "");
  vespad::add_pages_to_print();
  if (o.command == vespad::Command::print && o.page != "array" &&
      !vespad::print_page_known(o.page)) {
    std::fprintf(stderr, "vespad: the %s page is not available in this version\n",
                 text::escaped(o.page).c_str());
    return 2;
  }
  // --check says 2 where it cannot say (as cmp and diff do), the others 1.
  const int trouble = o.command == vespad::Command::check ? 2 : 1;
  std::string text, error;
  if (!store::read_network_text(o.file, text, error)) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
    return trouble;
  }
  if (store::is_site_text(text)) return batch_site(o, text);
  if (o.command == vespad::Command::print && o.page == "array") {
    std::fprintf(stderr,
                 "vespad: %s: is a network file; the array page shows a site file (one of "
                 "[[tower]] tables)\n",
                 text::escaped(o.file == "-" ? "<stdin>" : o.file).c_str());
    return 2;
  }
  vespad::Model model;
  if (!store::parse_network(text, o.file == "-" ? "<stdin>" : o.file, model, error,
                            !o.measured.empty())) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
    return trouble;
  }
  // How the sweep was read and what it left out before what stands in for
  // it, and before the refusal of a load point it does not give.
  vespad::OpenedMeasurement opened;
  if (!vespad::open_measurement(model, o.measured, o.file, opened, error)) {
    report_sweep_notices(model);
    std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
    return trouble;
  }
  report_sweep_notices(model);
  report_measurement(opened);
  if (o.command == vespad::Command::fit) return batch_fit(o, model);
  if (o.command == vespad::Command::check) return batch_check(o, model);
  if (o.command == vespad::Command::s2p || o.command == vespad::Command::s1p ||
      o.command == vespad::Command::spice)
    return batch_export(o, model);
  std::string out = o.command == vespad::Command::print
                        ? vespad::print_text(model, o.file == "-" ? "" : o.file, o.page)
                        : vespad::csv_text(model);
  return write_result(o, out, false, model.measurement) ? 0 : 1;
}

// The places for sessions, each usable one tidied when it is there (the
// single session of earlier versions taken into the list, the list
// pruned): the first usable one is where this run keeps its own session,
// and `error` says why the first place was passed over (or why there is
// none at all).
void find_session_places(vespad::StartRequest& request) {
  const outcome::Expected<std::vector<store::SessionPlace>> places = store::session_places();
  if (!places) request.sessions_error = places.error().text;
  for (const store::SessionPlace& p : places.value_or(std::vector<store::SessionPlace>{})) {
    if (!p.why_not.empty()) {
      request.places_passed_over.push_back(p.why_not);
      // Only a place passed over before the one used is worth a word.
      if (request.sessions_dir.empty() && request.sessions_error.empty())
        request.sessions_error = p.why_not;
      // One that cannot take new sessions may still give back the old.
      if (p.readable) request.session_dirs.push_back(p.dir);
      continue;
    }
    struct stat st;
    if (::stat(p.state.c_str(), &st) == 0) store::tidy_sessions(p.state, p.dir);
    if (request.sessions_dir.empty()) request.sessions_dir = p.dir;
    request.session_dirs.push_back(p.dir);
  }
  // None could be used: the first one's reason is not the whole story.
  if (vespad::no_session_place(request)) request.sessions_error = vespad::kNoSessionPlace;
}

// --sessions: the list, newest first, from every usable place; each place
// that cannot be used is named on stderr with its reason, a line each, the
// last saying where sessions are kept.
int list_sessions() {
  vespad::StartRequest places;
  find_session_places(places);
  std::vector<std::string> said = places.places_passed_over;
  if (said.empty() && !places.sessions_error.empty()) said.push_back(places.sessions_error);
  for (std::size_t k = 0; k < said.size(); ++k)
    std::fprintf(stderr, "vespad: %s%s\n", text::escaped(said[k]).c_str(),
                 k + 1 < said.size() || places.sessions_dir.empty()
                     ? ""
                     : (": sessions are kept in " + text::escaped(places.sessions_dir)).c_str());
  if (places.session_dirs.empty()) return 1;
  std::string text = store::session_list_text(store::list_sessions(places.session_dirs));
  if (text.empty()) {
    text = "no session is kept in ";
    for (std::size_t k = 0; k < places.session_dirs.size(); ++k)
      text += (k == 0 ? "" : " or ") + places.session_dirs[k];
    text += "\n";
  }
  return write_stdout(text) ? 0 : 1;
}

void report_end(const vespad::RunEnd& end) {
  if (!end.line.empty()) std::fprintf(stderr, "vespad: %s\n", text::escaped(end.line).c_str());
}

}  // namespace

int main(int argc, char* argv[]) {
  // Past a file size limit (ulimit -f) a write fails with EFBIG, which each
  // writer reports (a save that failed, standard output that could not be
  // written), instead of SIGXFSZ ending the run with its work unsaved and a
  // temporary file left. Ignored from here to the exit, so through the last
  // save after the terminal is given back, and in batch output too.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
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
    case vespad::Command::fit:
    case vespad::Command::s2p:
    case vespad::Command::s1p:
    case vespad::Command::spice:
    case vespad::Command::check:
      return batch(options);
    case vespad::Command::sessions:
      return list_sessions();
    case vespad::Command::run:
    case vespad::Command::resume:
      break;
  }

  // A site file opens its array page.
  if (!options.file.empty() && options.file != "-") {
    std::string text, read_error;
    struct stat st {};
    if (::stat(options.file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        store::read_network_text(options.file, text, read_error) && store::is_site_text(text))
      return run_site_file(options);
  }

  // Where the work is kept, settled (and a bad file refused) before the
  // terminal is touched.
  vespad::StartRequest request;
  request.file = options.file;
  request.resume = options.command == vespad::Command::resume;
  request.resume_number = options.resume_number;
  find_session_places(request);
  request.started_ms = store::clock_ms();
  request.pid = static_cast<long>(::getpid());
  request.measured_loads = !options.measured.empty();
  vespad::StartPlan plan = vespad::plan_start(request);
  if (plan.status != 0) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(plan.error).c_str());
    return plan.status;
  }
  // The network's own measurement at open; --measured attaches one once the
  // run has begun, as its first command (an undo step, saved).
  if (plan.from_model && !options.measured.empty() && !plan.model.measurement.empty()) {
    // The network as it was before --measured, for undo: its own sweep
    // read (or its kept R and X), named by its absolute path as in a run.
    vespad::OpenedMeasurement before;
    std::string ignored;
    if (!vespad::open_measurement(plan.model, "", options.file, before, ignored))
      plan.model.measurement = store::measurement_for(
          store::resolve_measurement(plan.model.measurement, options.file), "");
  }
  vespad::Model measured_model = plan.from_model ? plan.model : vespad::Model{};
  vespad::OpenedMeasurement opened;
  if (!vespad::open_measurement(measured_model, options.measured, options.file, opened, error)) {
    report_sweep_notices(measured_model);  // on row 25 when the run begins
    std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
    return 1;
  }
  if (plan.from_model && options.measured.empty()) plan.model = measured_model;

  std::unique_ptr<con::TerminalBackend> terminal = con::TerminalBackend::open(error);
  if (!terminal) {
    std::fprintf(stderr, "vespad: %s\n", text::escaped(error).c_str());
    return 1;
  }
  // Each command saves as it completes: a signal that ends the run writes
  // nothing, and says where the work is when that is not FILE.
  terminal->on_signal_end([] { return vespad::run_end_at_signal().line; });
  con::set_hard_copy_path("vespad-print.txt");
  const vespad::Model start = plan.from_model ? plan.model : vespad::Model{};
  int status = 1;
  bool terminal_gone = false;
  try {
    status = vespad::run_from(*terminal, plan.from_model ? &start : nullptr, [&] {
      vespad::begin_session(std::move(plan.keeping), start);
      if (!options.measured.empty()) {
        vespad::show_data_screen(measured_model);
        vespad::commit(measured_model, "attach the measurement");
      }
      vespad::show_file_name();
      if (const vespad::AttachedSweep& sweep = vespad::committed_model().sweep; sweep.attached())
        vespad::show_sweep_notices(*sweep.samples, sweep.name);
      for (const std::string& notice : opened.notices) vespad::show_notice(notice);
    });
  } catch (const con::InputEnded&) {
    status = 1;  // the terminal went away
    terminal_gone = true;
  }
  con::detach();
  terminal.reset();
  // A quit tries a save still owed once more; a terminal gone, like a
  // signal, writes nothing.
  vespad::RunEnd end = terminal_gone ? vespad::run_end_at_signal() : vespad::finish_run();
  report_end(end);
  if (end.lost) status = 1;
  // Work kept in a later place than the first: said where, and why.
  if (end.line.empty() && !request.sessions_error.empty() && !request.sessions_dir.empty())
    if (std::string kept = vespad::session_file_path();
        kept.rfind(request.sessions_dir + "/", 0) == 0)
      std::fprintf(stderr, "vespad: kept in %s (%s)\n", text::escaped(kept).c_str(),
                   text::escaped(request.sessions_error).c_str());
  vespad::end_session();
  return status;
}
