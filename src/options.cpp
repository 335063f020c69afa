/*
 * Turns the command line into one Options value in three stages: a getopt_long loop records each
 * option, a count makes sure that at most one command was named, and the last checks settle the
 * operands and which options go together. The work is done on a local copy that reaches the caller
 * only on success, so a refused command line leaves the caller's Options as it was. Each refusal
 * passes through one lambda that sets the error line and yields 2. No file is opened here, so
 * names are tested only for being there and not empty.
 */
#include "options.h"

#include <getopt.h>

#include <string>
#include <vector>

#include "export/subject.h"

namespace vespad {
namespace {

// Ends each error line and heads the --help text. It holds no newline, because an error has to
// stay on one line.
constexpr const char* kUsage =
    "usage: vespad [--measured SWEEP] [FILE] | --resume[=N] [FILE] | --sessions | "
    "--print [--page=data|chart|details|band|stations|array] [-o OUT] FILE | --csv [-o OUT] FILE | "
    "--fit[=points|band] [-o OUT] FILE | "
    "--s2p [--with-line] [--freq=START:STOP:COUNT] [-o OUT] FILE | "
    "--s1p [--freq=START:STOP:COUNT] [-o OUT] FILE | --spice[=subckt|deck] [-o OUT] FILE | "
    "--check FILE | -h | --help | --version";

}  // namespace

// Scans first and judges afterwards, so options may come in any order before or after the command
// they belong to. An option that takes a value and is given twice keeps the last one. getopt_long
// moves the operands behind the options, so the caller's argv may come back in another order.
int parse_options(int argc, char* argv[], Options& out, std::string& error) {
  enum {
    // The codes start above any character value, so that long options and the letters 'h' and 'o'
    // share one switch. The default case relies on the same border of 1000 to tell a letter in
    // optopt from one of these codes, so the two belong together.
    kResume = 1000,
    kPrint,
    kCsv,
    kPage,
    kHelp,
    kVersion,
    kSessions,
    kMeasured,
    kFit,
    kS2p,
    kS1p,
    kSpice,
    kFreq,
    kWithLine,
    kCheck
  };
  // An optional argument is taken only in the --name=value form. In "--print a.net" the name
  // therefore stays an operand and optarg is null. "output" gives back 'o', so -o and --output run
  // through the same case.
  static const option kLong[] = {{"resume", optional_argument, nullptr, kResume},
                                 {"sessions", no_argument, nullptr, kSessions},
                                 // Flags: FILE is the operand, wherever it
                                 // stands; --print=FILE is still taken.
                                 {"print", optional_argument, nullptr, kPrint},
                                 {"csv", optional_argument, nullptr, kCsv},
                                 {"check", optional_argument, nullptr, kCheck},
                                 {"page", required_argument, nullptr, kPage},
                                 {"measured", required_argument, nullptr, kMeasured},
                                 {"fit", optional_argument, nullptr, kFit},
                                 {"output", required_argument, nullptr, 'o'},
                                 {"s2p", no_argument, nullptr, kS2p},
                                 {"s1p", no_argument, nullptr, kS1p},
                                 {"spice", optional_argument, nullptr, kSpice},
                                 {"freq", required_argument, nullptr, kFreq},
                                 {"with-line", no_argument, nullptr, kWithLine},
                                 {"help", no_argument, nullptr, kHelp},
                                 {"version", no_argument, nullptr, kVersion},
                                 {nullptr, 0, nullptr, 0}};
  Options o;
  // The page starts as "data", so its value alone cannot tell --page=data from no --page at all;
  // the flag lets the first be refused without --print.
  bool page_given = false;
  bool bare_resume = false;  // --resume without =N
  bool output_given = false;
  // Counts mentions, not different commands: "--csv --csv" makes 2 and is refused as well.
  int commands = 0;
  std::vector<std::string> files;  // --print=FILE, then the operands
  // Returns the exit code, so that "return usage(...)" sets the message and leaves the parser in
  // one step.
  auto usage = [&](const std::string& what) {
    error = what + "; " + kUsage;
    return 2;
  };
  opterr = 0;  // one line of our own instead of getopt's
  optind = 0;  // a fresh scan (the GNU way), so tests may parse again
  for (;;) {
    // Options and operands in any order (getopt_long permutes); -- ends
    // the options.
    int c = getopt_long(argc, argv, ":ho:", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case kResume:
        o.command = Command::resume;
        if (optarg) {
          // The number --sessions shows: 1 to 9999.
          std::string n = optarg;
          // The order matters: length and digits are tested before std::stoi runs, so it can
          // neither throw nor overflow. "12345" fails by its length, "3x" by its letter and "000"
          // by its value, while "0007" passes as 7.
          if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos ||
              std::stoi(n) == 0)
            return usage("--resume=N takes a number from vespad --sessions, not " + n);
          o.resume_number = std::stoi(n);
        } else {
          // Remembered so that an operand of digits alone can be questioned later. In "--resume=2
          // 3" the session is already settled, and 3 is taken as the file's name.
          bare_resume = true;
        }
        ++commands;
        break;
      case kSessions:
        o.command = Command::sessions;
        ++commands;
        break;
      case kPrint:
      case kCsv:
      case kCheck:
        o.command = c == kPrint ? Command::print : c == kCsv ? Command::csv : Command::check;
        // A name given as --print=FILE enters the list before the operands, so "--print=a b"
        // counts as two files and the error names b. "--print=" adds an empty name, which is
        // refused further down.
        if (optarg) files.emplace_back(optarg);
        ++commands;
        break;
      case kPage:
        // Taken unchecked; the name is judged after the loop, once it is known whether --print was
        // given.
        o.page = optarg;
        page_given = true;
        break;
      case kMeasured:
        // An empty name would later read as no sweep given, and "--measured=" would be dropped
        // without a word.
        if (!*optarg) return usage("--measured needs a SWEEP file");
        o.measured = optarg;
        break;
      case kFit:
        o.command = Command::fit;
        if (optarg) {
          // A bare --fit skips this and keeps the default "points".
          o.fit_over = optarg;
          if (o.fit_over != "points" && o.fit_over != "band")
            return usage("--fit is --fit=points or --fit=band, not --fit=" + o.fit_over);
        }
        ++commands;
        break;
      case 'o':
        // An empty output stands for standard output in Options, so "-o ''" would quietly turn
        // into that. The "-" is passed on as it is.
        if (!*optarg) return usage("--output needs a FILE (- for standard output)");
        o.output = optarg;
        output_given = true;
        break;
      case kS2p:
      case kS1p:
        o.command = c == kS2p ? Command::s2p : Command::s1p;
        ++commands;
        break;
      case kSpice:
        o.command = Command::spice;
        if (optarg) {
          std::string form = optarg;
          if (form != "subckt" && form != "deck")
            return usage("--spice is --spice=subckt or --spice=deck, not --spice=" + form);
          // A bare --spice leaves this false, which is the subcircuit alone.
          o.spice_deck = form == "deck";
        }
        ++commands;
        break;
      case kFreq: {
        exports::FreqSpan span;
        std::string why;
        // Parsed only to refuse a bad span at once with the parser's own reason. The span itself
        // is dropped, and Options carries the text.
        if (!exports::parse_freq_span(optarg, span, why)) return usage(why);
        o.freq = optarg;
        break;
      }
      case kWithLine:
        o.with_line = true;
        break;
      case 'h':
      case kHelp:
        o.command = Command::help;
        ++commands;
        break;
      case kVersion:
        o.command = Command::version;
        ++commands;
        break;
      // The ':' that opens the short option string makes getopt_long return ':' for a missing
      // argument, where an unknown option gives '?'. optind has already moved past the option, so
      // argv[optind - 1] is its text.
      case ':':
        return usage(std::string("option ") + argv[optind - 1] + " needs an argument");
      default: {
        const char* arg = argv[optind - 1];
        if (optopt && optopt < 1000 && arg[0] == '-' && arg[1] != '-')
          return usage(std::string("unknown option -") + static_cast<char>(optopt));
        // For a flag that was given a value, getopt_long leaves the flag's own code in optopt.
        // "--s2p=x" arrives here, and the cut at '=' makes the message name --s2p alone.
        if (optopt >= kResume) {
          std::string name = arg;
          return usage("option " + name.substr(0, name.find('=')) + " takes no argument");
        }
        return usage(std::string("unknown option ") + arg);
      }
    }
  }
  // o.command holds only the last command seen, so without this test "--print --csv FILE" would
  // run as --csv alone. --help and --version count too and cannot be added to another command.
  if (commands > 1)
    return usage(
        "one of --resume, --sessions, --print, --csv, --fit, --s2p, --s1p, --spice, --check, "
        "--help, --version at a time");
  // After the scan the operands stand together from optind on. Those behind "--" are among them,
  // so "vespad -- --print" opens a file named --print.
  for (int k = optind; k < argc; ++k) files.emplace_back(argv[k]);
  if (o.command == Command::run) {
    if (files.size() > 1) return usage("one FILE at most, not also " + files[1]);
    if (files.size() == 1) {
      // An empty Options::file means that none was given, so an empty name may not get that far.
      if (files[0].empty()) return usage("FILE must not be empty");
      o.file = files[0];
    }
  } else if (o.command == Command::print || o.command == Command::csv ||
             o.command == Command::fit || o.command == Command::s2p || o.command == Command::s1p ||
             o.command == Command::spice || o.command == Command::check) {
    // "--spice" is what remains when no other command matches. A command added to the condition
    // above needs its own entry here, or its errors would speak of --spice.
    const char* name = o.command == Command::print   ? "--print"
                       : o.command == Command::csv   ? "--csv"
                       : o.command == Command::fit   ? "--fit"
                       : o.command == Command::s2p   ? "--s2p"
                       : o.command == Command::s1p   ? "--s1p"
                       : o.command == Command::check ? "--check"
                                                     : "--spice";
    if (files.empty()) return usage(std::string(name) + " needs a FILE (- for standard input)");
    if (files.size() > 1) return usage("one FILE only, not also " + files[1]);
    if (files[0].empty()) return usage("FILE must not be empty");
    o.file = files[0];
  } else if (o.command == Command::resume) {
    // Having no file is fine here: the session is then brought back without a new file to keep its
    // work in.
    if (files.size() > 1) return usage("one FILE at most, not also " + files[1]);
    if (files.size() == 1) {
      if (files[0].empty()) return usage("FILE must not be empty");
      // "--resume 3" means session 3 more often than a file named 3.
      if (bare_resume && files[0].find_first_not_of("0123456789") == std::string::npos)
        return usage("--resume " + files[0] + ": write --resume=" + files[0] + " for session " +
                     files[0] + ", or ./" + files[0] + " for a file named " + files[0]);
      o.file = files[0];
    }
  } else if (!files.empty()) {
    // Only --sessions, --help and --version get this far, and none of them takes an operand.
    return usage("unexpected argument " + files[0]);
  }
  // From here on each option is held against the final command, so "--page=chart --print FILE" and
  // "--print --page=chart FILE" are judged alike.
  if (page_given && o.command != Command::print) return usage("--page goes with --print");
  if (output_given && o.command != Command::fit && o.command != Command::print &&
      o.command != Command::csv && o.command != Command::s2p && o.command != Command::s1p &&
      o.command != Command::spice)
    return usage("--output goes with --fit, --print, --csv, --s2p, --s1p or --spice");
  // "array" is accepted for any FILE, as whether it is a site file cannot be known before it is
  // read.
  if (o.command == Command::print && o.page != "data" && o.page != "chart" && o.page != "details" &&
      o.page != "band" && o.page != "stations" && o.page != "array")
    return usage("--page must be data, chart, details, band, stations or array, not " + o.page);
  // What this leaves out is --resume, --sessions, --help and --version.
  if (!o.measured.empty() && o.command != Command::run && o.command != Command::print &&
      o.command != Command::csv && o.command != Command::fit && o.command != Command::s2p &&
      o.command != Command::s1p && o.command != Command::spice && o.command != Command::check)
    return usage(
        "--measured goes with FILE, --print, --csv, --fit, --s2p, --s1p, --spice or --check");
  if (!o.freq.empty() && o.command != Command::s2p && o.command != Command::s1p)
    return usage("--freq goes with --s2p or --s1p");
  if (o.with_line && o.command != Command::s2p) return usage("--with-line goes with --s2p");
  // The only write to the caller's Options, after the last check has passed.
  out = o;
  return 0;
}

// The page names, the forms of --fit and --spice and the rules on which options go together are
// written out again here. A change to one of them in parse_options has to be made in this text and
// in kUsage too.
std::string help_text() {
  return std::string(kUsage) +
         "\n\n"
         "Calculates RF coupling networks by trial and error, on one 80x25 screen.\n"
         "\n"
         "  vespad              start with an empty network; the work is kept in a\n"
         "                      session of this run's own after every command\n"
         "  vespad FILE         open the network file FILE (created at the first change)\n"
         "                      and write every change back to it\n"
         "  --resume            bring back the newest session no running vespad holds\n"
         "  --resume=N          bring back the N-th session that --sessions lists\n"
         "  --resume[=N] FILE   the same, keeping the session's work in the new file FILE\n"
         "  --sessions          list the sessions, newest first, with their paths\n"
         "  --print FILE        write the hard copy of FILE's network to standard output\n"
         "                      (FILE - is standard input; options and FILE in any order)\n"
         "  --page=PAGE         with --print: data (the default), chart, details, band or\n"
         "                      stations (the other stations); array, a site file's page\n"
         "  --csv FILE          write FILE's load points and elements as CSV\n"
         "  --measured SWEEP    attach the analyzer sweep SWEEP (Touchstone .s1p or CSV):\n"
         "                      the load points take R and X from it; with FILE it is\n"
         "                      kept in the file, with --print, --csv, --fit only used\n"
         "  --fit[=OVER] FILE   fit FILE's reactances to the lowest worst VSWR over the\n"
         "                      load points (points, the default) or the band (band; with\n"
         "                      limits, the lowest largest limit ratio), keeping its\n"
         "                      efficiency floor; the fitted network to standard output,\n"
         "                      one line to stderr\n"
         "  --s2p FILE          write FILE's network alone as a Touchstone two-port\n"
         "                      (port 1 the input, port 2 the load's side, against Z0)\n"
         "  --s1p FILE          write what the transmitter sees: the input reflection of\n"
         "                      the network with its load, as a Touchstone one-port\n"
         "  --freq=START:STOP:COUNT  with --s2p or --s1p: COUNT frequencies from START to\n"
         "                      STOP MHz; else the sweep's, or the band's and load points'\n"
         "  --with-line         with --s2p: the line to the transmitter before port 1\n"
         "  --spice[=FORM] FILE write FILE's network as an ngspice subcircuit (subckt, the\n"
         "                      default) or a deck that prints the input impedance at the\n"
         "                      carrier (deck)\n"
         "  --check FILE        print FILE's band against its VSWR limits; exit 0 when\n"
         "                      every limit holds, 1 when one fails, 2 when it cannot say\n"
         "  SITE                a site file (a directional array: [[tower]] tables naming\n"
         "                      each feed's network files) takes --print (its array page),\n"
         "                      --csv and --check (0 when every tower is within its\n"
         "                      windows, 1 when one is not, 2 when it cannot say)\n"
         "  -o, --output=OUT    with --fit, --print, --csv, --s2p, --s1p or --spice: write\n"
         "                      to the file OUT instead of standard output (replaced\n"
         "                      whole; with --fit OUT may be FILE itself)\n"
         "  -h, --help          show this text\n"
         "  --version           show the version\n"
         "\n"
         "Ctrl+U undoes the last command at a menu, Ctrl+R redoes it; Ctrl+P appends\n"
         "the screen to vespad-print.txt. Sessions are kept in\n"
         "$XDG_STATE_HOME/vespad/sessions/ (~/.local/state/vespad/sessions/; should\n"
         "neither be a private folder of yours, ~/.vespad/sessions/), the newest 30\n"
         "and all that owe a save to a FILE.\n"
         "See vespad(1).\n";
}

}  // namespace vespad
