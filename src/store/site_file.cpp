/*
 * Turns the TOML text of a site (shared settings, two or more towers, their impedance matrix and
 * the network files they name) into a Site and back, and loads or saves those network files with
 * it. On reading, the text is parsed and checked first, with a thrown Refusal carrying the
 * position of the first problem; each named network is then located and parsed into its model. On
 * writing, the networks are checked and written before the site file that names them. A SiteHold
 * keeps the site file open and remembers its identity, so a save can tell that the file changed
 * since it was read or last written.
 */
#include "store/site_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "model/limits.h"
#include "store/document.h"
#include "store/network_file.h"
#include "store/toml_parser.h"
#include "store/toml_text.h"
#include "text/escape.h"
#include "text/utf8.h"

namespace store {
namespace {

using vespad::Complex;
using vespad::Limit;
using vespad::array::Shape;
using vespad::array::Site;
using vespad::array::Tower;

// [[tower]] (2), its z_r (3): the deepest a site file goes.
constexpr int kSiteDepth = 3;

// These ranges are handed to checked(), which tests with allows() and quotes describe() in its
// refusal, so a changed bound also changes the message the user sees.
constexpr Limit kRatioLimit{"ratio", "", 0, 1000, true};
constexpr Limit kTargetPhaseLimit{"phase", "degrees", -180, 180};
constexpr Limit kImpedanceLimit{"impedance", "ohms", -100000, 100000};
constexpr Limit kSelfRLimit{"self resistance", "ohms", 0, 100000, true};
constexpr Limit kCommonRLimit{"common point resistance", "ohms", 0, 10000, true};
constexpr Limit kSiteZ0Limit{"z0", "ohms", 0, 1000, true};
// Counted in bytes, not characters: network_path_problem compares it with path.size().
constexpr std::size_t kMaxPathBytes = 1024;

// Thrown by the readers below and caught in parse(), which puts the file name, line and column
// before `what`. Code that calls the readers outside parse() has to catch it as well.
struct Refusal {
  toml::source_position where;
  std::string what;
};

// Takes the number through number_of, so a value that is no number and one outside the limit give
// different messages. Both point at the value itself and start with `whose`, such as "tower 2: ",
// which is empty for top-level keys.
double checked(const toml::node& node, const std::string& key, const Limit& limit,
               const std::string& whose) {
  std::optional<double> v = number_of(node);
  if (!v)
    throw Refusal{node.source().begin, whose + key + " must be a number: " + limit.describe()};
  if (!limit.allows(*v))
    throw Refusal{node.source().begin, whose + key + " = " + format_number(*v) +
                                           " is out of range: " + limit.describe()};
  return *v;
}

// A missing key has no position of its own, so the refusal points at the start of the table.
// `whose` is run straight into "has no", giving "tower 2: has no ratio" or "the site file has no
// format".
const toml::node& require(const toml::table& table, const char* key, const std::string& whose) {
  const toml::node* node = table.get(key);
  if (node == nullptr) throw Refusal{table.source().begin, whose + "has no " + key};
  return *node;
}

// A misspelt optional key would otherwise pass unnoticed and leave its default in force. A new key
// must therefore be added to the caller's list as well as read, or files that use it are refused.
void refuse_unknown_keys(const toml::table& table, std::initializer_list<const char*> known,
                         const std::string& whose) {
  for (auto&& [key, node] : table) {
    (void)node;
    bool ok = false;
    for (const char* k : known) ok = ok || key.str() == k;
    if (ok) continue;
    std::string list;
    for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + k;
    throw Refusal{key.source().begin,
                  whose + "unknown key " + text::quoted(key.str()) + " (known: " + list + ")"};
  }
}

// `what` completes the sentence "must be ...", so each caller says what kind of text it wants.
std::string string_at(const toml::node& node, const std::string& key, const std::string& whose,
                      const char* what) {
  auto s = node.as_string();
  if (s == nullptr) throw Refusal{node.source().begin, whose + key + " must be " + what};
  return s->get();
}

// Judges the text of the path alone and touches no file; whether the file exists or is reached
// through a link is looked at later by placed().
std::string checked_path(const toml::node& node, const std::string& key, const std::string& whose) {
  std::string path =
      string_at(node, key, whose, "the path of a network file, relative to the site file");
  std::string why = network_path_problem(path);
  if (!why.empty())
    throw Refusal{node.source().begin, whose + key + " = " + text::quoted(path) + ": " + why};
  return path;
}

// The match is exact, so "Tee" is refused. shape_name() must give back the same two words for a
// written site to be readable.
Shape checked_shape(const toml::node& node, const std::string& key, const std::string& whose) {
  std::string s = string_at(node, key, whose, "\"tee\" or \"pi\"");
  if (s == "tee") return Shape::tee;
  if (s == "pi") return Shape::pi;
  throw Refusal{node.source().begin,
                whose + key + " = " + text::quoted(s) + ": it must be \"tee\" or \"pi\""};
}

// Where each network is named, for a file that is missing: the common
// point's (tower -1) or a tower's tuning unit or phasing network.
struct Named {
  // -1 stands for the common point, in which case `tuning` is not looked at. An index is kept
  // rather than a pointer, so the entry still fits after the Site it was read into has been moved.
  int tower = -1;
  bool tuning = false;
  toml::source_position where;
  std::string key;
};

// Maps a Named to the path in the given Site; model_of() makes the same choice for the model, and
// the two must stay in step or a network would be loaded into the wrong place.
std::string& file_of(Site& s, const Named& n) {
  if (n.tower < 0) return s.common_file;
  Tower& t = s.towers[static_cast<std::size_t>(n.tower)];
  return n.tuning ? t.tuning_file : t.phasing_file;
}

vespad::Model& model_of(Site& s, const Named& n) {
  if (n.tower < 0) return s.common;
  Tower& t = s.towers[static_cast<std::size_t>(n.tower)];
  return n.tuning ? t.tuning : t.phasing;
}

// Fills one tower, its row of `z` and the matching row of `z_at`, and adds each network it names
// to `named`. `z` and `z_at` must already have a row for `index`; their columns are sized here.
// `index` counts from 0, while messages count towers from 1.
void read_tower(const toml::table& t, std::size_t index, std::size_t towers, Tower& out,
                std::vector<std::vector<toml::source_position>>& z_at, std::vector<Named>& named,
                std::vector<std::vector<Complex>>& z) {
  const std::string whose = "tower " + std::to_string(index + 1) + ": ";
  refuse_unknown_keys(t,
                      {"ratio", "phase_deg", "z_r", "z_x", "tuning", "tuning_shape",
                       "tuning_phase_deg", "line_degrees", "line_z0", "phasing", "phasing_shape"},
                      whose);
  // Tower 1 may leave out ratio and phase_deg, but if given they must be exactly 1 and 0. A ratio
  // of 2 lies within kRatioLimit yet is refused here, since the other towers are stated relative
  // to this one.
  if (index == 0) {
    for (const char* key : {"ratio", "phase_deg"})
      if (const toml::node* n = t.get(key)) {
        double v = checked(*n, key, key[0] == 'r' ? kRatioLimit : kTargetPhaseLimit, whose);
        if (v != (key[0] == 'r' ? 1.0 : 0.0))
          throw Refusal{n->source().begin,
                        whose + "tower 1 is the reference: its ratio is 1 and its phase 0"};
      }
  } else {
    out.ratio = checked(require(t, "ratio", whose), "ratio", kRatioLimit, whose);
    out.phase_deg = checked(require(t, "phase_deg", whose), "phase_deg", kTargetPhaseLimit, whose);
  }
  z[index].resize(towers);
  z_at[index].resize(towers);
  // The first pass sets the real parts and the second the imaginary parts, each keeping the half
  // already there. With 3 towers, z_r of tower 2 needs 3 numbers, of which the second (j = 1) is
  // its self resistance.
  for (const char* key : {"z_r", "z_x"}) {
    const toml::node& n = require(t, key, whose);
    const toml::array* a = n.as_array();
    const std::string one_each = std::string(key) + " must be a list of " + std::to_string(towers) +
                                 " numbers, one for each tower";
    if (a == nullptr || a->size() != towers) throw Refusal{n.source().begin, whose + one_each};
    for (std::size_t j = 0; j < towers; ++j) {
      const toml::node& e = *a->get(j);
      // Just the resistance on the diagonal gets the self limit, whose range starts at 0. Mutual
      // resistances and all reactances may be negative, so they use kImpedanceLimit.
      const bool self = j == index && key[2] == 'r';
      double v = checked(e, std::string(key) + "[" + std::to_string(j + 1) + "]",
                         self ? kSelfRLimit : kImpedanceLimit, whose);
      z[index][j] = key[2] == 'r' ? Complex(v, z[index][j].imag()) : Complex(z[index][j].real(), v);
      // The position of the z_r entry alone is kept; the symmetry check points there even when it
      // is the reactance that differs.
      if (key[2] == 'r') z_at[index][j] = e.source().begin;
    }
  }
  if (const toml::node* n = t.get("tuning")) {
    out.tuning_file = checked_path(*n, "tuning", whose);
    named.push_back({static_cast<int>(index), true, n->source().begin,
                     "tower " + std::to_string(index + 1) + ": tuning"});
  }
  if (const toml::node* n = t.get("phasing")) {
    out.phasing_file = checked_path(*n, "phasing", whose);
    named.push_back({static_cast<int>(index), false, n->source().begin,
                     "tower " + std::to_string(index + 1) + ": phasing"});
  }
  if (const toml::node* n = t.get("tuning_shape"))
    out.tuning_shape = checked_shape(*n, "tuning_shape", whose);
  if (const toml::node* n = t.get("phasing_shape"))
    out.phasing_shape = checked_shape(*n, "phasing_shape", whose);
  if (const toml::node* n = t.get("tuning_phase_deg"))
    out.tuning_phase_deg = checked(*n, "tuning_phase_deg", vespad::kPhaseLimit, whose);
  if (const toml::node* n = t.get("line_degrees"))
    out.line.degrees = checked(*n, "line_degrees", vespad::kLineDegreesLimit, whose);
  // A written 0 is let through before the range check, so it is accepted whatever kLineZ0Limit
  // says. A value that is not a number still goes to checked() and is refused there.
  if (const toml::node* n = t.get("line_z0")) {
    std::optional<double> v = number_of(*n);
    out.line.zc = v && *v == 0 ? 0 : checked(*n, "line_z0", vespad::kLineZ0Limit, whose);
  }
}

// Reads the whole document into `s`, which should be freshly made: optional keys that are absent
// leave its members as they are. Checks that compare towers or file names come last, because they
// need every tower read.
void read_site_table(const toml::table& doc, Site& s, std::vector<Named>& named) {
  refuse_unknown_keys(doc,
                      {"format", "label", "freq_mhz", "power_kw", "z0", "common_r",
                       "common_network", "common_phase_deg", "tower"},
                      "");
  const toml::node& format = require(doc, "format", "the site file ");
  // The value must be a TOML integer, so 1.0 is refused even though it equals 1.
  if (auto f = format.as_integer(); f == nullptr || f->get() != kSiteFormat)
    throw Refusal{format.source().begin, "format must be " + std::to_string(kSiteFormat) +
                                             " (this program reads site files of format 1)"};
  if (const toml::node* n = doc.get("label")) {
    s.label = string_at(*n, "label", "", "a text");
    for (std::size_t at = 0; at < s.label.size();) {
      // Refuses C0 controls, DEL and the C1 range 0x80 to 0x9F. The test is made on decoded code
      // points, because the bytes 0x80 to 0x9F also occur inside ordinary multi-byte characters.
      text::Decoded d = text::decode_utf8(s.label, at);
      if (d.code_point < 0x20 || (d.code_point >= 0x7F && d.code_point < 0xA0))
        throw Refusal{n->source().begin, "label must be printable text: no control characters"};
      at += d.length;
    }
    // The limit is on characters, not bytes, so accented letters do not shorten the label allowed.
    if (text::char_count(s.label) > static_cast<std::size_t>(vespad::kLabelMax))
      throw Refusal{n->source().begin,
                    "label must be at most " + std::to_string(vespad::kLabelMax) + " characters"};
  }
  if (const toml::node* n = doc.get("freq_mhz"))
    s.freq_mhz = checked(*n, "freq_mhz", vespad::kLoadFreqLimit, "");
  // The file holds kilowatts and the Site watts: power_kw = 5 becomes 5000, and format_site
  // divides by 1000 again.
  if (const toml::node* n = doc.get("power_kw"))
    s.power_w = 1000 * checked(*n, "power_kw", vespad::kPowerLimit, "");
  if (const toml::node* n = doc.get("z0")) s.z0 = checked(*n, "z0", kSiteZ0Limit, "");
  if (const toml::node* n = doc.get("common_r"))
    s.common_r = checked(*n, "common_r", kCommonRLimit, "");
  if (const toml::node* n = doc.get("common_phase_deg"))
    s.common_phase_deg = checked(*n, "common_phase_deg", vespad::kPhaseLimit, "");
  if (const toml::node* n = doc.get("common_network")) {
    s.common_file = checked_path(*n, "common_network", "");
    named.push_back({-1, false, n->source().begin, "common_network"});
  }
  const toml::node& towers = require(doc, "tower", "the site file ");
  const toml::array* list = towers.as_array();
  const std::string count = "a site has " + std::to_string(vespad::array::kMinTowers) + " to " +
                            std::to_string(vespad::array::kMaxTowers) + " [[tower]] tables";
  // Having passed this test, each element is a table, which the as_table() dereference in the loop
  // below relies on.
  if (list == nullptr || !list->is_array_of_tables())
    throw Refusal{towers.source().begin, "tower must be [[tower]] tables: " + count};
  if (list->size() < static_cast<std::size_t>(vespad::array::kMinTowers) ||
      list->size() > static_cast<std::size_t>(vespad::array::kMaxTowers))
    throw Refusal{towers.source().begin, count + "; this one has " + std::to_string(list->size())};
  const std::size_t n = list->size();
  // Both vectors get their full size before any tower is read, so the references passed to
  // read_tower stay valid.
  s.towers.assign(n, Tower{});
  s.z.assign(n, {});
  std::vector<std::vector<toml::source_position>> z_at(n);
  for (std::size_t i = 0; i < n; ++i)
    read_tower(*list->get(i)->as_table(), i, n, s.towers[i], z_at, named, s.z);
  // Each pair is compared once, from the later tower's row. The tolerance is relative with a
  // floor: for an impedance of 100 ohms it is 1e-7, and below 1 ohm it stays at 1e-9, so small
  // values are not held to an impossibly fine match.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < i; ++j) {
      const Complex a = s.z[i][j], b = s.z[j][i];
      if (std::abs(a - b) > 1e-9 * std::max(std::abs(a), 1.0))
        throw Refusal{z_at[i][j], "tower " + std::to_string(i + 1) + ": its impedance to tower " +
                                      std::to_string(j + 1) + " (" + format_number(a.real()) +
                                      ", " + format_number(a.imag()) + ") differs from tower " +
                                      std::to_string(j + 1) + "'s to it (" +
                                      format_number(b.real()) + ", " + format_number(b.imag()) +
                                      "): the matrix must be symmetric"};
    }
  // Compares the paths as text. Two different names for one file, through hard links, are caught
  // by device and inode in read_site_text and write_site.
  for (std::size_t a = 0; a < named.size(); ++a)
    for (std::size_t b = 0; b < a; ++b)
      if (file_of(s, named[a]) == file_of(s, named[b]))
        throw Refusal{named[a].where, named[a].key + " = " + text::quoted(file_of(s, named[a])) +
                                          ": the site names that file twice; each network "
                                          "has a file of its own"};
}

// Works on local copies and moves them out at the end, so on failure `out` and `named` are
// untouched and `error` says where the problem is. No network file is opened here; the models stay
// as Site makes them.
bool parse(std::string_view text, const std::string& name, Site& out, std::vector<Named>& named,
           std::string& error) {
  // Comes before toml::parse, so text that is not admitted, for instance for its nesting depth,
  // never reaches the parser.
  if (!toml_text_admitted(text, name, "site", kSiteDepth, error)) return false;
  Site s;
  std::vector<Named> found;
  try {
    toml::table doc = toml::parse(text, name);
    read_site_table(doc, s, found);
  } catch (const toml::parse_error& e) {
    error = toml_position_text(name, e.source().begin.line, e.source().begin.column) +
            "not a site file: " + toml_description_text(e.description());
    return false;
  } catch (const Refusal& r) {
    error = toml_position_text(name, r.where.line, r.where.column) + r.what;
    return false;
  }
  out = std::move(s);
  named = std::move(found);
  return true;
}

// Folder "." adds nothing and a trailing slash is not doubled: "." and "a.toml" give "a.toml", "/"
// and "a.toml" give "/a.toml". `folder` must not be empty, because back() is called on it;
// folder_of never returns an empty one.
std::string joined(const std::string& folder, const std::string& rel) {
  return folder == "." ? rel : folder + (folder.back() == '/' ? "" : "/") + rel;
}

// Where a network file of the site stands, found without following a link.
struct Placed {
  bool exists = false;
  struct stat st {};
};

// Walks `rel` (a path network_path_problem admits) down from `folder`: each
// folder of it opened with O_NOFOLLOW | O_DIRECTORY from the one above, its
// last part looked at with AT_SYMLINK_NOFOLLOW. Empty when no part of it is
// a link and the file, where it exists, is a regular file; else why not,
// saying what is allowed. A file that does not exist is no problem here.
std::string placed(const std::string& folder, const std::string& rel, Placed& out) {
  constexpr const char* kAllowed =
      "a site's networks must be files in its folder or in real folders below it, never "
      "reached through a symbolic link";
  // Links in `folder` itself are followed, as O_NOFOLLOW is absent here; the ban on links applies
  // to the parts of `rel`.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return "its folder " + text::quoted(folder) + ": " + std::strerror(errno);
  std::size_t start = 0;
  std::string problem;
  // For "nets/east/t1.toml" the loop opens "nets" and then "east" inside it, and leaves `start` at
  // "t1.toml". `dir` is the one descriptor held between rounds, replaced as the walk goes down.
  for (std::size_t end = rel.find('/'); end != std::string::npos; end = rel.find('/', start)) {
    const std::string part = rel.substr(0, end);
    const std::string name = rel.substr(start, end - start);
    const int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      // errno is saved first because the fstatat below may overwrite it. That second look is
      // needed since the open's error does not clearly tell a link from a plain file in the
      // folder's place.
      const int e = errno;
      struct stat st {};
      if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        problem = "the folder " + text::quoted(part) + " is a symbolic link; " + kAllowed;
      else if (e == ENOENT)
        problem = "no such folder as " + text::quoted(part);
      else if (e == ENOTDIR)
        problem = text::quoted(part) + " is not a folder";
      else
        problem = text::quoted(part) + ": " + std::strerror(e);
      // Leaves `dir` open on purpose; the close at the end of the function covers this way out
      // too.
      break;
    }
    ::close(dir);
    dir = next;
    start = end + 1;
  }
  if (problem.empty()) {
    const std::string name = rel.substr(start);
    // On success `out.st` also gives callers the device and inode they compare to find two names
    // for one file. Because the link is not followed, a symbolic link shows up as itself, even
    // when its target is missing.
    if (::fstatat(dir, name.c_str(), &out.st, AT_SYMLINK_NOFOLLOW) == 0) {
      out.exists = true;
      if (S_ISLNK(out.st.st_mode))
        problem = std::string("is a symbolic link; ") + kAllowed;
      else if (!S_ISREG(out.st.st_mode))
        problem = "not a regular file";
    } else if (errno != ENOENT) {
      problem = std::strerror(errno);
    }
  }
  ::close(dir);
  return problem;
}

const char* shape_name(Shape s) {
  return s == Shape::pi ? "pi" : "tee";
}

}  // namespace

// An empty answer means no problem, which includes a file that does not exist yet. placed()
// expects a path that network_path_problem has admitted, so call that first.
std::string network_file_problem(const std::string& folder, const std::string& rel) {
  Placed at;
  return placed(folder, rel, at);
}

// Returns an empty string when the path is acceptable, else the reason. It is a check on text
// alone, used for names read from a site file and again before writing.
std::string network_path_problem(std::string_view path) {
  if (path.empty()) return "a path may not be empty";
  if (path.size() > kMaxPathBytes)
    return "a path may be at most " + std::to_string(kMaxPathBytes) + " bytes";
  if (path.front() == '/') return "the path must be relative to the site file's folder";
  for (std::size_t at = 0; at < path.size();) {
    text::Decoded d = text::decode_utf8(path, at);
    if (d.code_point < 0x20 || (d.code_point >= 0x7F && d.code_point < 0xA0) || !d.valid)
      return "a path may hold no control characters nor bytes that are not UTF-8";
    at += d.length;
  }
  std::size_t start = 0;
  // The bound is <= so that a trailing slash is seen: in "a/" the first part ends at 1 and `start`
  // becomes 2, the size, which gives an empty part and a refusal. For "a" `start` also becomes 2,
  // past the size of 1, and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == ".") return "the path may have no empty or \".\" part";
    if (part == "..") return "the path must stay within the site file's folder (no \"..\")";
    start = end + 1;
  }
  return {};
}

// Checks the text and drops the list of named networks; their files are neither looked up nor
// loaded. Use read_site or read_site_text to fill the models.
bool parse_site(std::string_view text, const std::string& name, Site& out, std::string& error) {
  std::vector<Named> named;
  return parse(text, name, out, named, error);
}

// Writes the keys the reader knows, so a key added to one must be added to the other. The models
// are not written here, just their paths.
std::string format_site(const Site& s) {
  std::string t = "# vespad site\n";
  t += "format = " + std::to_string(kSiteFormat) + "\n";
  t += "label = " + toml_string(s.label) + "\n";
  t += "freq_mhz = " + format_number(s.freq_mhz) + "\n";
  t += "power_kw = " + format_number(s.power_w / 1000) + "\n";
  t += "z0 = " + format_number(s.z0) + "\n";
  t += "common_r = " + format_number(s.common_r) + "\n";
  // An empty path is left out rather than written as "", which the reader would refuse.
  if (!s.common_file.empty()) t += "common_network = " + toml_string(s.common_file) + "\n";
  t += "common_phase_deg = " + format_number(s.common_phase_deg) + "\n";
  for (std::size_t i = 0; i < s.towers.size(); ++i) {
    const Tower& tw = s.towers[i];
    t += "\n[[tower]]\n";
    t += "ratio = " + format_number(tw.ratio) + "\n";
    t += "phase_deg = " + format_number(tw.phase_deg) + "\n";
    for (bool real : {true, false}) {
      t += real ? "z_r = [" : "z_x = [";
      // The test on s.z.size() guards a Site whose matrix has fewer rows than towers; such a tower
      // gets an empty list, which the reader does not accept.
      for (std::size_t j = 0; i < s.z.size() && j < s.z[i].size(); ++j)
        t += (j ? ", " : "") + format_number(real ? s.z[i][j].real() : s.z[i][j].imag());
      t += "]\n";
    }
    if (!tw.tuning_file.empty()) t += "tuning = " + toml_string(tw.tuning_file) + "\n";
    t += std::string("tuning_shape = \"") + shape_name(tw.tuning_shape) + "\"\n";
    t += "tuning_phase_deg = " + format_number(tw.tuning_phase_deg) + "\n";
    t += "line_degrees = " + format_number(tw.line.degrees) + "\n";
    t += "line_z0 = " + format_number(tw.line.zc) + "\n";
    if (!tw.phasing_file.empty()) t += "phasing = " + toml_string(tw.phasing_file) + "\n";
    t += std::string("phasing_shape = \"") + shape_name(tw.phasing_shape) + "\"\n";
  }
  return t;
}

// "sites/north.toml" gives "sites", "/north.toml" gives "/", and a bare "north.toml" gives ".", so
// the result can always be opened as a folder name.
std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Decides whether text is meant as a site, not whether it is a valid one. If it parses, a "tower"
// key of any type is enough, and the fuller reader can then explain what is wrong with it.
bool is_site_text(std::string_view text) {
  std::string ignored;
  if (!toml_text_admitted(text, "", "site", kSiteDepth, ignored)) return false;
  try {
    toml::table doc = toml::parse(text);
    return doc.get("tower") != nullptr;
  } catch (const toml::parse_error&) {
  }
  // Text with a syntax error is searched line by line for a [[tower]] header, so that a site with
  // a typing mistake is still recognised as a site. Leading spaces and tabs are skipped.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.rfind("[[tower]]", 0) == 0) return true;
    at = end + 1;
  }
  return false;
}

bool read_site(const std::string& path, Site& out, std::string& error) {
  std::string text;
  if (!read_network_text(path, text, error)) return false;
  return read_site_text(text, path, folder_of(path), out, error);
}

// Takes the text separately from the folder its networks are looked up in; `path` serves for
// messages. `out` is set after every network has loaded, so a failure leaves it as it was.
bool read_site_text(std::string_view text, const std::string& path, const std::string& folder,
                    Site& out, std::string& error) {
  Site s;
  std::vector<Named> named;
  if (!parse(text, path, s, named, error)) return false;
  // Gains one entry per round, in step with `named`, so seen[k] belongs to named[k] in the message
  // below.
  std::vector<Placed> seen;
  for (const Named& n : named) {
    const std::string& rel = file_of(s, n);
    const std::string file = joined(folder, rel);
    Placed at;
    std::string why = placed(folder, rel, at);
    // placed() lets a missing file pass because a save may create it; a read needs it to exist.
    if (why.empty() && !at.exists) why = "no such file";
    // Equal device and inode numbers mean one file, so two hard-linked names are refused even
    // though their paths differ. Otherwise saving one network could alter the other.
    for (std::size_t k = 0; why.empty() && k < seen.size(); ++k)
      if (seen[k].st.st_dev == at.st.st_dev && seen[k].st.st_ino == at.st.st_ino)
        why = "is the same file as " + named[k].key + " = " + text::quoted(file_of(s, named[k])) +
              " (a link to it); each network has a file of its own";
    if (!why.empty()) {
      error = toml_position_text(path, n.where.line, n.where.column) + n.key + " = " +
              text::quoted(rel) + ": " + why + " (read as " + text::quoted(file) + ")";
      return false;
    }
    seen.push_back(at);
    std::string network_text;
    if (!read_network_text(file, network_text, error)) return false;
    if (!parse_network(network_text, file, model_of(s, n), error)) return false;
  }
  out = std::move(s);
  return true;
}

// Opens the site file and tries for an exclusive flock without waiting. A null result means the
// file could not be opened or another holder has the lock. Other flock errors do not refuse: the
// hold is still made and can still notice changes.
std::unique_ptr<SiteHold> SiteHold::take(const std::string& path, std::string& error) {
  const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (opened < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (::flock(opened, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    // The message is built before the close because lock_holder needs the open descriptor.
    error = path + " is open in another vespad (" + lock_holder(opened) + ")";
    ::close(opened);
    return nullptr;
  }
  return std::unique_ptr<SiteHold>(new SiteHold(opened));
}

// Takes ownership of `fd`. take() calls this after the lock attempt, so the state remembered is
// that of the file at that point.
SiteHold::SiteHold(int fd) : fd_(fd) {
  remember();
}

// Closing the descriptor also gives up the flock taken through it.
SiteHold::~SiteHold() {
  if (fd_ >= 0) ::close(fd_);
}

// Uses fstat on the held descriptor, not the path, so it records the file actually held even if
// another has since taken its name. If fstat fails, the earlier values stay.
void SiteHold::remember() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  size_ = st.st_size;
  mtime_ns_ = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Takes over `fd` after a save. It must be stored before remember(), which reads through fd_; the
// next changed() then compares with the file just written, not the one it replaced.
void SiteHold::replace(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  remember();
}

// Looks the path up afresh, so a file put in its place by rename shows as a different inode, and
// an edit in place as a different size or mtime. A path that cannot be looked up, such as a
// deleted file, counts as changed.
bool SiteHold::changed(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return true;
  const long long mtime =
      static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return st.st_dev != dev_ || st.st_ino != ino_ || st.st_size != size_ || mtime != mtime_ns_;
}

// Saves the networks and then the site, storing in `site` the names it chose for networks that had
// none. With a hold, the save is refused if the file changed on disk, and the hold moves on to the
// new file afterwards.
bool write_site(const std::string& path, Site& site, std::string& error, SiteHold* hold) {
  if (hold != nullptr && hold->changed(path)) {
    error = path +
            ": was changed by another program since this run read it; the site is not "
            "written (nor its networks)";
    return false;
  }
  const std::string folder = folder_of(path);
  // "sites/north.toml" gives the stem "north", from which come names such as "north-common.toml"
  // and "north-tower1-tuning.toml". A file called just ".toml" keeps its whole name, so the stem
  // is never cut to nothing.
  std::string stem = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".toml") == 0)
    stem.resize(stem.size() - 5);
  // Points into `site`, so its towers must not be added or removed while `outs` is in use;
  // `planned` points into `outs` in the same way.
  struct Out {
    std::string* file;
    const vespad::Model* model;
    std::string name;
  };
  std::vector<Out> outs;
  outs.push_back({&site.common_file, &site.common, stem + "-common.toml"});
  for (std::size_t i = 0; i < site.towers.size(); ++i) {
    const std::string tower = stem + "-tower" + std::to_string(i + 1);
    outs.push_back({&site.towers[i].tuning_file, &site.towers[i].tuning, tower + "-tuning.toml"});
    outs.push_back(
        {&site.towers[i].phasing_file, &site.towers[i].phasing, tower + "-phasing.toml"});
  }
  // Every file is checked before any is written, so that a site refused
  // for one of its files leaves all of them as they were.
  std::vector<std::pair<Out*, std::string>> planned;
  std::vector<Placed> seen;
  for (Out& o : outs) {
    // A network with neither a name nor elements is left out and stays unnamed. One that has a
    // name is written even when it has no elements, since the site file will still refer to it.
    if (o.file->empty() && o.model->elem_count == 0) continue;
    std::string file = o.file->empty() ? o.name : *o.file;
    std::string why = network_path_problem(file);
    Placed at;
    if (why.empty()) why = placed(folder, file, at);
    // Files that do not exist yet have no inode to compare, so both sides must exist. `seen` and
    // `planned` grow together, which lets k index either.
    for (std::size_t k = 0; why.empty() && at.exists && k < seen.size(); ++k)
      if (seen[k].exists && seen[k].st.st_dev == at.st.st_dev && seen[k].st.st_ino == at.st.st_ino)
        why = "is the same file as " + text::quoted(planned[k].second) +
              " (a link to it); each network has a file of its own";
    if (!why.empty()) {
      error = joined(folder, file) + ": " + why;
      return false;
    }
    seen.push_back(at);
    planned.emplace_back(&o, std::move(file));
  }
  // The name is stored once its file is written, and before format_site runs below, so the site
  // text includes names chosen in this save.
  for (auto& [o, file] : planned) {
    if (!write_output(joined(folder, file), format_network(*o->model), path, error)) return false;
    *o->file = file;
  }
  if (hold == nullptr) return write_output(path, format_site(site), "", error);
  struct stat st {};
  // changed() uses stat, which follows links, so a link leading to the same file would pass it.
  // lstat looks at the name itself and catches that case.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    error = path + ": is a symbolic link now; the site is not written through it";
    return false;
  }
  int locked = -1;
  if (const outcome::Expected<void> written =
          write_atomically(path, format_site(site), hold->fd(), false, &locked);
      !written) {
    error = path + ": " + written.error().text;
    return false;
  }
  // Reached after a successful write alone; on failure the hold keeps its old descriptor and
  // remembered state.
  hold->replace(locked);
  return true;
}

}  // namespace store
