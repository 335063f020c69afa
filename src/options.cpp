#include "options.h"

#include <getopt.h>

#include <cmath>
#include <map>
#include <vector>

#include "console/console.h"
#include "console/hard_copy.h"
#include "console/scripted_backend.h"
#include "model/calc.h"
#include "pages/stress.h"
#include "screen/elem_display.h"
#include "screen/main_menu.h"
#include "screen/session.h"

namespace vespad {
namespace {

constexpr const char* kUsage =
    "usage: vespad [FILE] | --resume | --print [--page=data|chart|details] FILE | --csv FILE | "
    "--help | --version";

std::map<std::string, PrintPage>& print_pages() {
  static std::map<std::string, PrintPage> pages;
  return pages;
}

// A number with `decimals` decimals as the screen shows it (no minus sign
// on a value that rounds to 0); empty when it is not finite.
std::string cell(int decimals, double v) {
  return std::isfinite(v) ? con::format("%.*f", decimals, std::fabs(v) < 0.005 ? 0.0 : v) : "";
}

}  // namespace

int parse_options(int argc, char* argv[], Options& out, std::string& error) {
  enum { kResume = 1000, kPrint, kCsv, kPage, kHelp, kVersion };
  static const option kLong[] = {{"resume", no_argument, nullptr, kResume},
                                 // Flags: FILE is the operand, wherever it
                                 // stands; --print=FILE is still taken.
                                 {"print", optional_argument, nullptr, kPrint},
                                 {"csv", optional_argument, nullptr, kCsv},
                                 {"page", required_argument, nullptr, kPage},
                                 {"help", no_argument, nullptr, kHelp},
                                 {"version", no_argument, nullptr, kVersion},
                                 {nullptr, 0, nullptr, 0}};
  Options o;
  bool page_given = false;
  int commands = 0;
  std::vector<std::string> files;  // --print=FILE, then the operands
  auto usage = [&](const std::string& what) {
    error = what + "; " + kUsage;
    return 2;
  };
  opterr = 0;  // one line of our own instead of getopt's
  optind = 0;  // a fresh scan (the GNU way), so tests may parse again
  for (;;) {
    // Options and operands in any order (getopt_long permutes); -- ends
    // the options.
    int c = getopt_long(argc, argv, ":", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case kResume:
        o.command = Command::resume;
        ++commands;
        break;
      case kPrint:
      case kCsv:
        o.command = c == kPrint ? Command::print : Command::csv;
        if (optarg) files.emplace_back(optarg);
        ++commands;
        break;
      case kPage:
        o.page = optarg;
        page_given = true;
        break;
      case kHelp:
        o.command = Command::help;
        ++commands;
        break;
      case kVersion:
        o.command = Command::version;
        ++commands;
        break;
      case ':':
        return usage(std::string("option ") + argv[optind - 1] + " needs an argument");
      default: {
        const char* arg = argv[optind - 1];
        if (optopt && optopt < 1000 && arg[0] == '-' && arg[1] != '-')
          return usage(std::string("unknown option -") + static_cast<char>(optopt));
        if (optopt >= kResume) {
          std::string name = arg;
          return usage("option " + name.substr(0, name.find('=')) + " takes no argument");
        }
        return usage(std::string("unknown option ") + arg);
      }
    }
  }
  if (commands > 1) return usage("one of --resume, --print, --csv, --help, --version at a time");
  for (int k = optind; k < argc; ++k) files.emplace_back(argv[k]);
  if (o.command == Command::run) {
    if (files.size() > 1) return usage("one FILE at most, not also " + files[1]);
    if (files.size() == 1) {
      if (files[0].empty()) return usage("FILE must not be empty");
      o.file = files[0];
    }
  } else if (o.command == Command::print || o.command == Command::csv) {
    const char* name = o.command == Command::print ? "--print" : "--csv";
    if (files.empty()) return usage(std::string(name) + " needs a FILE (- for standard input)");
    if (files.size() > 1) return usage("one FILE only, not also " + files[1]);
    if (files[0].empty()) return usage("FILE must not be empty");
    o.file = files[0];
  } else if (!files.empty()) {
    return usage("unexpected argument " + files[0]);
  }
  if (page_given && o.command != Command::print) return usage("--page goes with --print");
  if (o.command == Command::print && o.page != "data" && o.page != "chart" && o.page != "details")
    return usage("--page must be data, chart or details, not " + o.page);
  out = o;
  return 0;
}

std::string help_text() {
  return std::string(kUsage) +
         "\n\n"
         "Calculates RF coupling networks by trial and error, on one 80x25 screen.\n"
         "\n"
         "  vespad              start with an empty network; the work is kept in the\n"
         "                      session file after every command\n"
         "  vespad FILE         open the network file FILE (created at the first change)\n"
         "                      and write every change back to it\n"
         "  --resume            bring back the network of the last run that changed one\n"
         "  --print FILE        write the hard copy of FILE's network to standard output\n"
         "                      (FILE - is standard input; options and FILE in any order)\n"
         "  --page=PAGE         with --print: data (the default), chart or details\n"
         "  --csv FILE          write FILE's load points and elements as CSV\n"
         "  --help              show this text\n"
         "  --version           show the version\n"
         "\n"
         "Ctrl+U undoes the last command at a menu, Ctrl+R redoes it; Ctrl+P appends\n"
         "the screen to vespad-print.txt. The session file is\n"
         "$XDG_STATE_HOME/vespad/session.toml (~/.local/state/vespad/session.toml).\n"
         "See vespad(1).\n";
}

void add_print_page(const std::string& name, PrintPage draw) {
  print_pages()[name] = std::move(draw);
}

bool print_page_known(const std::string& name) {
  return name == "data" || print_pages().count(name) != 0;
}

std::string print_text(const Snapshot& model, const std::string& name, const std::string& page) {
  apply_snapshot(model);
  con::ScriptedBackend backend;  // no keys: the run stops at the main menu's first wait
  begin_session(nullptr, name);
  try {
    run_from(backend, true, [] { show_file_name(); });
  } catch (const con::InputEnded&) {
  }
  // run_from has detached; the screen it drew stays in the console.
  auto found = print_pages().find(page);
  if (found != print_pages().end()) found->second();
  // Row 25 is the dated footer that Ctrl+P writes, not the key bar.
  std::string text = con::hard_copy_text(con::hard_copy_screen());
  end_session();
  return text;
}

std::string csv_text(const Snapshot& model) {
  apply_snapshot(model);
  std::array<PointResult, 4> results = calc_results();
  std::string t = "point,freq_mhz,r_ohms,x_ohms,vswr,phase_deg,r_in_ohms,x_in_ohms\r\n";
  for (int p = 1; p <= kLoadPoints; ++p) {
    if (freq[p] == 0) continue;
    const PointResult& res = results[static_cast<std::size_t>(p)];
    // Results only where the screen shows them: while Z0 is set.
    std::string shown = res.has_swr ? cell(2, res.swr) + "," + cell(2, res.del) + "," +
                                          cell(2, res.r_in) + "," + cell(2, res.x_in)
                                    : ",,,";
    t += std::to_string(p) + "," + cell(3, freq[p]) + "," + cell(2, r[p]) + "," + cell(2, x[p]) +
         "," + shown + "\r\n";
  }
  t += "\r\nelement,kind,x_ohms,freq_mhz,value,unit\r\n";
  for (int j = 1; j <= elem_no; ++j) {
    std::string value = component_value_text(elem_react[j], elem_freq[j]);
    std::string unit = value.size() >= 2 ? value.substr(value.size() - 2) : "";
    value.resize(value.size() - unit.size());
    value.erase(0, value.find_first_not_of(' '));
    unit = unit == "uh" ? "uH" : unit == "pf" ? "pF" : unit;
    t += std::to_string(j) + "," + (elem_type[j] == par ? "parallel" : "series") + "," +
         cell(2, elem_react[j]) + "," + cell(3, elem_freq[j]) + "," + value + "," + unit + "\r\n";
  }
  // The details page's nodes and stress: node 0 is the load, node k the
  // impedance after element k, whose current and voltage share its row.
  NetworkDetails d = compute_details();
  t += "\r\npoint,node,kind,r_ohms,x_ohms,i_rms_a,v_peak_v,power_kw\r\n";
  for (int p = 1; p <= kLoadPoints; ++p) {
    const PointDetails& pd = d.points[static_cast<std::size_t>(p)];
    if (!pd.computed) continue;
    for (std::size_t k = 0; k < pd.nodes.size(); ++k) {
      std::string kind, stress = ",";
      if (k > 0 && k <= pd.elements.size()) {
        const ElementStress& e = pd.elements[k - 1];
        kind = e.series ? "series" : "parallel";
        stress = cell(3, e.i_rms) + "," + cell(1, e.v_peak);
      }
      t += std::to_string(p) + "," + std::to_string(k) + "," + kind + "," +
           cell(2, pd.nodes[k].real()) + "," + cell(2, pd.nodes[k].imag()) + "," + stress + "," +
           cell(3, d.power_kw) + "\r\n";
    }
  }
  return t;
}

}  // namespace vespad
