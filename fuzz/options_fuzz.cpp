// Parses arbitrary command lines: the input split at its 0 bytes is the
// arguments after "vespad" (at most 16 of them, so that each stays short).
//
// Checked: the parser says yes (0) or no (2) and nothing else; a no is one
// line that ends with the usage, and leaves the options as they were; a yes
// is a whole request: --print, --csv and --fit have a FILE, --page is one of the
// four pages and goes with --print alone, a FILE given is never empty and
// is one of the arguments as typed (or follows "--print=" or "--csv=" in
// one), and so is a --measured SWEEP; a FILE of digits goes with --resume
// only as --resume=N FILE; --fit= and --resume=N go with their
// command, --freq (a span the export code takes) with --s2p or --s1p,
// --with-line with --s2p and --spice=deck with --spice; and parsing the same line again gives the
// same answer, since main and the tests parse more than once in a process.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "export/subject.h"
#include "options.h"

namespace {

constexpr std::size_t kMaxArgs = 16;

// The usage: the first line of --help.
const std::string& usage_line() {
  static const std::string line = [] {
    std::string help = vespad::help_text();
    return help.substr(0, help.find('\n'));
  }();
  return line;
}

[[noreturn]] void fail(const char* why, const std::vector<std::string>& args) {
  std::fprintf(stderr, "options_fuzz: %s; the arguments:\n", why);
  for (const std::string& a : args) std::fprintf(stderr, "  [%s]\n", a.c_str());
  __builtin_trap();
}

struct Outcome {
  int status = -1;
  vespad::Options options;
  std::string error;
};

// getopt_long permutes argv and keeps pointers into it: a fresh copy each time.
Outcome parse(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  static char program[] = "vespad";
  argv.push_back(program);
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  Outcome out;
  out.options.file = "untouched";
  out.status =
      vespad::parse_options(static_cast<int>(argv.size() - 1), argv.data(), out.options, out.error);
  return out;
}

bool is_page(const std::string& p) {
  return p == "data" || p == "chart" || p == "details" || p == "band";
}

// A value as the user typed it: an argument, or what follows the "=" of an
// option (--print=FILE, --measured=SWEEP, or a prefix of them, as
// getopt_long takes) in one.
bool typed(const std::string& file, const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == file) return true;
    std::size_t eq = a.find('=');
    if (a.starts_with("--") && eq != std::string::npos &&
        a.compare(eq + 1, std::string::npos, file) == 0)
      return true;
    // A short option's value joined to it, after any others: -oOUT, -hoOUT.
    const std::size_t o = a.find('o');
    if (a.size() > 1 && a[0] == '-' && a[1] != '-' && o != std::string::npos &&
        a.compare(o + 1, std::string::npos, file) == 0)
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each 0 ends an argument; the bytes after the last 0 are one more.
  std::vector<std::string> args;
  std::string arg;
  std::size_t k = 0;
  for (; k < size && args.size() < kMaxArgs; ++k) {
    if (data[k] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[k]);
    }
  }
  if (!arg.empty() && args.size() < kMaxArgs) args.push_back(arg);

  const Outcome first = parse(args);
  const Outcome again = parse(args);
  if (again.status != first.status || again.error != first.error ||
      again.options.command != first.options.command || again.options.file != first.options.file ||
      again.options.page != first.options.page ||
      again.options.resume_number != first.options.resume_number ||
      again.options.measured != first.options.measured ||
      again.options.fit_over != first.options.fit_over ||
      again.options.output != first.options.output || again.options.freq != first.options.freq ||
      again.options.with_line != first.options.with_line ||
      again.options.spice_deck != first.options.spice_deck)
    fail("a second parse gave another answer", args);

  const vespad::Options& o = first.options;
  using vespad::Command;
  if (first.status == 2) {
    if (first.error.empty()) fail("a no without a reason", args);
    if (first.error.find('\n') != std::string::npos) {
      // Only an argument the user typed may bring a line break along.
      bool typed_break = false;
      for (const std::string& a : args)
        typed_break = typed_break || a.find('\n') != std::string::npos;
      if (!typed_break) fail("a reason of more than one line", args);
    }
    if (!first.error.ends_with("; " + usage_line()) ||
        first.error.size() == usage_line().size() + 2)
      fail("a reason without the usage after it", args);
    if (o.file != "untouched") fail("a no that changed the options", args);
    return 0;
  }
  if (first.status != 0) fail("neither 0 nor 2", args);
  if (!first.error.empty()) fail("a yes with an error", args);
  if (!is_page(o.page)) fail("a page that is none of data, chart, details", args);
  if (o.page != "data" && o.command != Command::print) fail("a page without --print", args);
  switch (o.command) {
    case Command::print:
    case Command::csv:
    case Command::fit:
    case Command::s2p:
    case Command::s1p:
    case Command::spice:
    case Command::check:
      if (o.file.empty())
        fail("--print, --csv, --fit, --s2p, --s1p, --spice or --check without a FILE", args);
      break;
    case Command::run:
      break;
    case Command::resume:
      // --resume FILE keeps the work resumed in FILE from then on: a FILE of
      // digits only after --resume=N, never after a bare --resume, where it
      // would be a session's number.
      if (!o.file.empty() && o.file.find_first_not_of("0123456789") == std::string::npos &&
          o.resume_number == 0)
        fail("a bare --resume with a FILE of digits", args);
      break;
    default:
      if (!o.file.empty()) fail("a FILE with --sessions, --help or --version", args);
      break;
  }
  if (!o.file.empty() && !typed(o.file, args)) fail("a FILE that was not typed", args);
  if (o.fit_over != "points" && o.fit_over != "band")
    fail("--fit over neither points nor band", args);
  if (o.fit_over != "points" && o.command != Command::fit) fail("--fit= without --fit", args);
  if (o.resume_number < 0) fail("a negative --resume=N", args);
  if (o.resume_number != 0 && o.command != Command::resume)
    fail("--resume=N without --resume", args);
  if (!o.measured.empty() && !typed(o.measured, args)) fail("a SWEEP that was not typed", args);
  if (!o.output.empty() && !typed(o.output, args)) fail("an --output that was not typed", args);
  if (!o.output.empty() && o.command != Command::fit && o.command != Command::print &&
      o.command != Command::csv && o.command != Command::s2p && o.command != Command::s1p &&
      o.command != Command::spice)
    fail("--output with a command that writes no file", args);
  if (!o.measured.empty() && o.command != Command::run && o.command != Command::print &&
      o.command != Command::csv && o.command != Command::fit && o.command != Command::s2p &&
      o.command != Command::s1p && o.command != Command::spice && o.command != Command::check)
    fail("--measured with a command that reads no network", args);
  if (!o.freq.empty()) {
    if (o.command != Command::s2p && o.command != Command::s1p)
      fail("--freq without --s2p or --s1p", args);
    vespad::exports::FreqSpan span;
    std::string why;
    if (!vespad::exports::parse_freq_span(o.freq, span, why))
      fail("a --freq span the export code refuses", args);
    std::vector<double> f = vespad::exports::span_frequencies(span);
    if (f.size() != static_cast<std::size_t>(span.count) || f.front() != span.start ||
        f.back() != span.stop)
      fail("a span that does not run from START to STOP in COUNT steps", args);
    for (std::size_t n = 1; n < f.size(); ++n)
      if (!(f[n] > f[n - 1])) fail("a span whose frequencies do not increase", args);
  }
  if (o.with_line && o.command != Command::s2p) fail("--with-line without --s2p", args);
  if (o.spice_deck && o.command != Command::spice) fail("a deck without --spice", args);
  return 0;
}
