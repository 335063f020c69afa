#include "options.h"

#include <getopt.h>

#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "band/band.h"
#include "band/from_model.h"
#include "console/console.h"
#include "console/hard_copy.h"
#include "console/scripted_backend.h"
#include "model/calc.h"
#include "pages/part_value.h"
#include "pages/stress.h"
#include "screen/elem_display.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "store/network_file.h"

namespace vespad {
namespace {

constexpr const char* kUsage =
    "usage: vespad [--measured SWEEP] [FILE] | --resume[=N] | --sessions | "
    "--print [--page=data|chart|details|band] FILE | --csv FILE | --fit[=points|band] FILE | "
    "-h | --help | --version";

std::map<std::string, std::vector<PrintPage>>& print_pages() {
  static std::map<std::string, std::vector<PrintPage>> pages;
  return pages;
}

// A CSV number: `decimals` decimals, those of its column on the screen; the
// sign kept however small the value (-0.00 for -1e-5; zero itself has none);
// in e-notation, the shortest that reads back as the same double, where the
// fixed form would pass 17 significant digits; empty when it is not finite.
std::string cell(int decimals, double v) {
  if (!std::isfinite(v)) return "";
  if (v == 0) v = 0;  // -0 too
  std::string fixed = con::format("%.*f", decimals, v);
  std::size_t first = fixed.find_first_of("123456789");
  std::size_t digits = 0;
  if (first != std::string::npos)
    for (std::size_t k = first; k < fixed.size(); ++k) digits += fixed[k] != '.';
  if (digits <= 17) return fixed;
  char buf[32];
  auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
  return std::string(buf, end);
}

// A text field, quoted (RFC 4180: a quote inside doubled).
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

int parse_options(int argc, char* argv[], Options& out, std::string& error) {
  enum { kResume = 1000, kPrint, kCsv, kPage, kHelp, kVersion, kSessions, kMeasured, kFit };
  static const option kLong[] = {{"resume", optional_argument, nullptr, kResume},
                                 {"sessions", no_argument, nullptr, kSessions},
                                 // Flags: FILE is the operand, wherever it
                                 // stands; --print=FILE is still taken.
                                 {"print", optional_argument, nullptr, kPrint},
                                 {"csv", optional_argument, nullptr, kCsv},
                                 {"page", required_argument, nullptr, kPage},
                                 {"measured", required_argument, nullptr, kMeasured},
                                 {"fit", optional_argument, nullptr, kFit},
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
    int c = getopt_long(argc, argv, ":h", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case kResume:
        o.command = Command::resume;
        if (optarg) {
          // The number --sessions shows: 1 to 9999.
          std::string n = optarg;
          if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos ||
              std::stoi(n) == 0)
            return usage("--resume=N takes a number from vespad --sessions, not " + n);
          o.resume_number = std::stoi(n);
        }
        ++commands;
        break;
      case kSessions:
        o.command = Command::sessions;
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
      case kMeasured:
        if (!*optarg) return usage("--measured needs a SWEEP file");
        o.measured = optarg;
        break;
      case kFit:
        o.command = Command::fit;
        if (optarg) {
          o.fit_over = optarg;
          if (o.fit_over != "points" && o.fit_over != "band")
            return usage("--fit is --fit=points or --fit=band, not --fit=" + o.fit_over);
        }
        ++commands;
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
  if (commands > 1)
    return usage("one of --resume, --sessions, --print, --csv, --fit, --help, --version at a time");
  for (int k = optind; k < argc; ++k) files.emplace_back(argv[k]);
  if (o.command == Command::run) {
    if (files.size() > 1) return usage("one FILE at most, not also " + files[1]);
    if (files.size() == 1) {
      if (files[0].empty()) return usage("FILE must not be empty");
      o.file = files[0];
    }
  } else if (o.command == Command::print || o.command == Command::csv ||
             o.command == Command::fit) {
    const char* name = o.command == Command::print ? "--print"
                       : o.command == Command::csv ? "--csv"
                                                   : "--fit";
    if (files.empty()) return usage(std::string(name) + " needs a FILE (- for standard input)");
    if (files.size() > 1) return usage("one FILE only, not also " + files[1]);
    if (files[0].empty()) return usage("FILE must not be empty");
    o.file = files[0];
  } else if (!files.empty()) {
    return usage("unexpected argument " + files[0]);
  }
  if (page_given && o.command != Command::print) return usage("--page goes with --print");
  if (o.command == Command::print && o.page != "data" && o.page != "chart" && o.page != "details" &&
      o.page != "band")
    return usage("--page must be data, chart, details or band, not " + o.page);
  if (!o.measured.empty() && o.command != Command::run && o.command != Command::print &&
      o.command != Command::csv && o.command != Command::fit)
    return usage("--measured goes with FILE, --print, --csv or --fit");
  out = o;
  return 0;
}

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
         "  --sessions          list the sessions, newest first\n"
         "  --print FILE        write the hard copy of FILE's network to standard output\n"
         "                      (FILE - is standard input; options and FILE in any order)\n"
         "  --page=PAGE         with --print: data (the default), chart, details or band\n"
         "  --csv FILE          write FILE's load points and elements as CSV\n"
         "  --measured SWEEP    attach the analyzer sweep SWEEP (Touchstone .s1p or CSV):\n"
         "                      the load points take R and X from it; with FILE it is\n"
         "                      kept in the file, with --print, --csv, --fit only used\n"
         "  --fit[=OVER] FILE   fit FILE's reactances to the lowest worst VSWR over the\n"
         "                      load points (points, the default) or the band (band);\n"
         "                      the fitted network to standard output, one line to stderr\n"
         "  -h, --help          show this text\n"
         "  --version           show the version\n"
         "\n"
         "Ctrl+U undoes the last command at a menu, Ctrl+R redoes it; Ctrl+P appends\n"
         "the screen to vespad-print.txt. Sessions are kept in\n"
         "$XDG_STATE_HOME/vespad/sessions/ (~/.local/state/vespad/sessions/), the\n"
         "newest 30 and all that owe a save to a FILE.\n"
         "See vespad(1).\n";
}

void add_print_page(const std::string& name, PrintPage draw) {
  print_pages()[name].push_back(std::move(draw));
}

bool print_page_known(const std::string& name) {
  return name == "data" || print_pages().count(name) != 0;
}

std::string print_text(const Snapshot& model, const std::string& name, const std::string& page) {
  apply_snapshot(model);
  con::ScriptedBackend backend;  // no keys: the run stops at the main menu's first wait
  try {
    run_from(backend, true, [&name] {
      begin_session(nullptr, name);
      show_file_name();
    });
  } catch (const con::InputEnded&) {
  }
  // The console stays attached, with the screen run_from drew.
  // Row 25 is the dated footer that Ctrl+P writes, not the key bar.
  std::string text;
  auto found = print_pages().find(page);
  if (found == print_pages().end()) {
    text = con::hard_copy_text(con::hard_copy_screen());
  } else {
    const con::Screen data_screen = con::screen();
    for (const PrintPage& draw : found->second) {
      con::screen() = data_screen;
      draw();
      text += con::hard_copy_text(con::hard_copy_screen());
    }
  }
  con::detach();
  end_session();
  return text;
}

// The band about load point 1 and its symmetry, when load point 1 and Z0
// are set: a row for the carrier and each offset below and above it; an
// offset outside a sweep (or an extrapolation to R <= 0) has empty figures.
std::string band_blocks() {
  if (freq[1] == 0 || line_zo == 0) return "";
  band::Figures f = band::compute(band::parts_of_network(), band::load_model_of_network(), freq[1],
                                  line_zo, band::settings_of_network());
  std::string t =
      "\r\noffset_khz,freq_mhz,load_r_ohms,load_x_ohms,in_r_ohms,in_x_ohms,vswr,load_from\r\n";
  for (const band::BandPoint& p : f.points) {
    t += cell(3, p.offset_khz) + "," + cell(6, p.f_mhz) + ",";
    if (p.load.has_value())
      t += cell(2, p.load.z.real()) + "," + cell(2, p.load.z.imag()) + "," +
           cell(2, p.z_in.real()) + "," + cell(2, p.z_in.imag()) + "," + cell(3, p.vswr) + ",";
    else
      t += ",,,,,";
    t += std::string(band::load_from_name(p.load.from)) + "\r\n";
  }
  t += "\r\noffset_khz,vswr_below,vswr_above,symmetry,symmetry_tx\r\n";
  for (const band::SymmetryRow& row : f.symmetry) {
    t += cell(3, row.offset_khz) + ",";
    if (row.has_value)
      t += cell(3, row.vswr_below) + "," + cell(3, row.vswr_above) + "," + cell(4, row.symmetry) +
           "," + (f.has_line ? cell(4, row.symmetry_tx) : "");
    else
      t += ",,,";
    t += "\r\n";
  }
  return t;
}

std::string csv_text(const Snapshot& model) {
  apply_snapshot(model);
  std::array<PointResult, 4> results = calc_results();
  NetworkDetails d = compute_details();
  std::string t =
      "point,freq_mhz,r_ohms,x_ohms,vswr,phase_deg,r_in_ohms,x_in_ohms,current_phase_deg,"
      "voltage_phase_deg\r\n";
  for (int p = 1; p <= kLoadPoints; ++p) {
    if (freq[p] == 0) continue;
    const PointResult& res = results[static_cast<std::size_t>(p)];
    const PointDetails& pd = d.points[static_cast<std::size_t>(p)];
    // Results only where the screen shows them: while Z0 is set. The VSWR
    // is the details page's, which keeps its digits at any mismatch.
    std::string shown = res.has_swr ? cell(2, pd.vswr) + "," + cell(2, res.del) + "," +
                                          cell(2, res.r_in) + "," + cell(2, res.x_in)
                                    : ",,,";
    t += std::to_string(p) + "," + cell(3, freq[p]) + "," + cell(2, r[p]) + "," + cell(2, x[p]) +
         "," + shown + "," + cell(2, pd.current_phase_deg) + "," + cell(2, pd.voltage_phase_deg) +
         "\r\n";
  }
  t += "\r\nelement,kind,x_ohms,freq_mhz,value,unit\r\n";
  for (int j = 1; j <= elem_no; ++j) {
    PartValue part = part_value(elem_react[j], elem_freq[j]);
    t += std::to_string(j) + "," + (elem_type[j] == par ? "parallel" : "series") + "," +
         cell(2, elem_react[j]) + "," + cell(3, elem_freq[j]) + "," +
         cell(part.decimals, part.value) + "," + part.unit + "\r\n";
  }
  // The details page's nodes and stress: node 0 is the load, node k the
  // impedance after element k, whose current and voltage share its row.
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
  t += band_blocks();
  // The network's own settings, last, so that the blocks above keep their
  // places for the scripts that read them.
  t += "\r\nlabel,z0_ohms,reactance_mode,power_kw\r\n";
  t += quoted(store::label_to_utf8(label)) + "," + (line_zo == 0 ? "" : cell(1, line_zo)) + "," +
       (follow_frequency ? "follow_frequency" : "as_entered") + "," + cell(3, power_kw) + "\r\n";
  return t;
}

}  // namespace vespad
