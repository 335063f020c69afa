#include "store/network_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "model/limits.h"
#include "model/two_part.h"
#include "store/toml_parser.h"
#include "store/toml_text.h"
#include "text/cp437.h"
#include "text/escape.h"
#include "text/screen_text.h"
#include "text/utf8.h"

namespace store {
namespace {

using vespad::Limit;
using vespad::Model;

// ---------------------------------------------------------------------------
// Reading

struct Refusal {
  toml::source_position where;
  std::string what;
};

// A key as a message shows it: a bare key of a sensible length as it is,
// any other quoted, escaped and cut as text::quoted does.
std::string key_text(const toml::key& k) {
  const std::string_view key = k.str();
  bool bare = !key.empty() && key.size() <= text::kQuoteMax;
  for (char c : key)
    bare = bare && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-');
  return bare ? std::string(key) : text::quoted(key);
}

double checked_number(const toml::node& node, const std::string& key, const Limit& limit,
                      const std::string& whose) {
  std::optional<double> v = number_of(node);
  if (!v) throw Refusal{node.source().begin, key + " must be a number: " + limit.describe()};
  if (!limit.allows(*v))
    throw Refusal{node.source().begin, whose + key + " = " + format_number(*v) +
                                           " is out of range: " + limit.describe()};
  return *v;
}

// The key of `table` that names `node`, for positions of missing keys.
const toml::node& require(const toml::table& table, const char* key, const std::string& whose) {
  const toml::node* node = table.get(key);
  if (!node) throw Refusal{table.source().begin, whose + "has no " + key};
  return *node;
}

void refuse_unknown_keys(const toml::table& table, std::initializer_list<const char*> known,
                         const std::string& where) {
  for (auto&& [key, node] : table) {
    (void)node;
    bool ok = false;
    for (const char* k : known) ok = ok || key.str() == k;
    if (!ok) {
      std::string list;
      for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + k;
      throw Refusal{key.source().begin,
                    "unknown key " + key_text(key) + where + " (known: " + list + ")"};
    }
  }
}

// The column of a label's character `index` in the source: the raw text of a
// one-line string literal is walked, an escape counting as one character.
toml::source_index column_of_char(std::string_view text, toml::source_position start,
                                  std::size_t index) {
  std::size_t at = 0;
  for (toml::source_index l = 1; l < start.line && at < text.size(); ++at)
    if (text[at] == '\n') ++l;
  toml::source_index col = 1;
  while (col < start.column && at < text.size()) {
    at += text::decode_utf8(text, at).length;
    ++col;
  }
  if (at >= text.size()) return start.column;
  char quote = text[at];
  if ((quote != '"' && quote != '\'') || text.substr(at, 3) == std::string(3, quote))
    return start.column;  // a multi-line string: its start is close enough
  at += text::decode_utf8(text, at).length;
  ++col;
  for (std::size_t n = 0; n < index && at < text.size(); ++n) {
    if (quote == '"' && text[at] == '\\' && at + 1 < text.size()) {
      char e = text[at + 1];
      std::size_t len = e == 'u' ? 6 : e == 'U' ? 10 : 2;
      at += len;
      col += static_cast<toml::source_index>(len);
    } else {
      at += text::decode_utf8(text, at).length;
      ++col;
    }
  }
  return col;
}

// A Q: 0 is lossless, else kQLimit.
double checked_q(const toml::node& node, const std::string& key, const std::string& whose) {
  std::optional<double> v = number_of(node);
  if (v && *v == 0) return 0;
  return checked_number(node, key, vespad::kQLimit, whose);
}

// A VSWR limit: 0 is none, else kVswrLimit.
double checked_vswr_limit(const toml::node& node, const std::string& key) {
  const std::string allowed = vespad::kVswrLimit.describe() + ", or 0 for none";
  std::optional<double> v = number_of(node);
  if (!v) throw Refusal{node.source().begin, key + " must be a number: " + allowed};
  if (*v == 0) return 0;
  if (!vespad::kVswrLimit.allows(*v))
    throw Refusal{node.source().begin,
                  key + " = " + format_number(*v) + " is out of range: " + allowed};
  return *v;
}

// The VSWR limits, after the offsets: the carrier's, and one for each entry
// of band_offsets_khz (a list of another length is refused). Either key
// alone sets limits; neither, none.
void read_limits(const toml::table& doc, Model& s) {
  if (const toml::node* n = doc.get("carrier_limit_vswr"))
    s.carrier_limit_vswr = checked_vswr_limit(*n, "carrier_limit_vswr");
  const toml::node* limits = doc.get("band_limits_vswr");
  if (!limits) return;
  auto array = limits->as_array();
  const std::string one_each =
      "band_limits_vswr must be a list of one VSWR limit for each entry of band_offsets_khz (" +
      std::to_string(s.band_offsets_khz.size()) + "), each 0 for none or above 1";
  if (!array) throw Refusal{limits->source().begin, one_each};
  if (array->size() != s.band_offsets_khz.size()) {
    auto counted = [](std::size_t n, const char* one) {
      return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
    };
    throw Refusal{limits->source().begin,
                  "band_limits_vswr has " + counted(array->size(), "limit") + " for " +
                      counted(s.band_offsets_khz.size(), "band offset") + ": " + one_each};
  }
  s.band_limits_vswr.clear();
  for (const toml::node& l : *array)
    s.band_limits_vswr.push_back(checked_vswr_limit(l, "band_limits_vswr"));
}

// The band, the line to the transmitter, the limits, the parts' Q and
// ratings, and the measurement: all optional, each with its default.
void read_band_and_parts(const toml::table& doc, Model& s) {
  if (const toml::node* offsets = doc.get("band_offsets_khz")) {
    auto array = offsets->as_array();
    if (!array || array->empty() || array->size() > vespad::kMaxBandOffsets)
      throw Refusal{offsets->source().begin, "band_offsets_khz must be a list of 1 to 6 offsets: " +
                                                 vespad::kOffsetLimit.describe()};
    s.band_offsets_khz.clear();
    for (const toml::node& o : *array)
      s.band_offsets_khz.push_back(checked_number(o, "band_offsets_khz", vespad::kOffsetLimit, ""));
  }
  read_limits(doc, s);
  if (const toml::node* n = doc.get("line_degrees"))
    s.line_degrees = checked_number(*n, "line_degrees", vespad::kLineDegreesLimit, "");
  if (const toml::node* n = doc.get("line_z0")) {
    std::optional<double> v = number_of(*n);
    s.tx_line_z0 = v && *v == 0 ? 0 : checked_number(*n, "line_z0", vespad::kLineZ0Limit, "");
  }
  if (const toml::node* n = doc.get("q_inductor")) s.q_inductor = checked_q(*n, "q_inductor", "");
  if (const toml::node* n = doc.get("q_capacitor"))
    s.q_capacitor = checked_q(*n, "q_capacitor", "");
  if (const toml::node* n = doc.get("modulation_peak_pct"))
    s.modulation_peak_pct = checked_number(*n, "modulation_peak_pct", vespad::kModulationLimit, "");
  if (const toml::node* n = doc.get("margin_voltage_pct"))
    s.margin_voltage_pct = checked_number(*n, "margin_voltage_pct", vespad::kMarginLimit, "");
  if (const toml::node* n = doc.get("margin_current_pct"))
    s.margin_current_pct = checked_number(*n, "margin_current_pct", vespad::kMarginLimit, "");
  if (const toml::node* n = doc.get("fit_min_efficiency_pct"))
    s.fit_min_efficiency_pct =
        checked_number(*n, "fit_min_efficiency_pct", vespad::kEfficiencyFloorLimit, "");
  if (const toml::node* m = doc.get("measurement")) {
    auto str = m->as_string();
    if (!str || str->get().empty())
      throw Refusal{m->source().begin, "measurement must be the path of a sweep file"};
    s.measurement = str->get();
  }
}

// The kind of an element: "series" or "parallel".
vespad::ElementType element_kind(const toml::table& t, const std::string& whose) {
  const toml::node& kind = require(t, "kind", whose);
  auto k = kind.as_string();
  if (k && k->get() == "series") return vespad::ser;
  if (k && k->get() == "parallel") return vespad::par;
  throw Refusal{kind.source().begin, whose + "kind must be \"series\" or \"parallel\""};
}

bool fixed_mark(const toml::table& t, const std::string& whose) {
  const toml::node* fixed = t.get("fixed");
  if (!fixed) return false;
  auto b = fixed->as_boolean();
  if (!b) throw Refusal{fixed->source().begin, whose + "fixed must be true or false"};
  return b->get();
}

// A tank or a resonant branch: its coil, its capacitor, each one's own Q
// and the frequency its reactance is taken at on the data screen, which
// must not be its resonance (an open or a short there, no reactance).
vespad::ElementValue read_two_part(const toml::table& t, const toml::node& form,
                                   const std::string& whose, bool format2) {
  refuse_unknown_keys(
      t, {"kind", "form", "l_uh", "c_pf", "freq_mhz", "q_l", "q_c", "fixed", "resonance_free"},
      " in a two-part [[element]]");
  if (!format2)
    throw Refusal{form.source().begin,
                  whose + "a tank or a branch needs format = 2 (this file says format = 1)"};
  vespad::ElementValue e;
  e.type = element_kind(t, whose);
  auto f = form.as_string();
  if (f && f->get() == "tank")
    e.two.form = vespad::ElementForm::tank;
  else if (f && f->get() == "branch")
    e.two.form = vespad::ElementForm::branch;
  else
    throw Refusal{form.source().begin, whose + "form must be \"tank\" or \"branch\""};
  e.two.l_uh = checked_number(require(t, "l_uh", whose), "l_uh", vespad::kCoilLimit, whose);
  e.two.c_pf = checked_number(require(t, "c_pf", whose), "c_pf", vespad::kCapacitorLimit, whose);
  const toml::node& freq = require(t, "freq_mhz", whose);
  e.freq = checked_number(freq, "freq_mhz", vespad::kElemFreqLimit, whose);
  if (const toml::node* q = t.get("q_l")) e.two.q_l = checked_q(*q, "q_l", whose);
  if (const toml::node* q = t.get("q_c")) e.two.q_c = checked_q(*q, "q_c", whose);
  e.fixed = fixed_mark(t, whose);
  if (const toml::node* free = t.get("resonance_free")) {
    auto b = free->as_boolean();
    if (!b) throw Refusal{free->source().begin, whose + "resonance_free must be true or false"};
    e.two.resonance_free = b->get();
  }
  e.react = vespad::walked_lossless_impedance(e.two, e.freq).imag();
  if (vespad::at_resonance(e.two, e.freq))
    throw Refusal{freq.source().begin,
                  whose + "freq_mhz = " + format_number(e.freq) +
                      " is the element's resonance, where it has no reactance: it must be " +
                      "another frequency"};
  return e;
}

// [[other_carrier]]: up to three, each a frequency, the tower's R and X
// there (both or neither: neither takes them from the sweep), and the
// station's power (0 or none: not known).
void read_other_carriers(const toml::table& doc, Model& s, bool format2) {
  const toml::node* carriers = doc.get("other_carrier");
  if (!carriers) return;
  if (!format2)
    throw Refusal{carriers->source().begin,
                  "other_carrier needs format = 2 (this file says format = 1)"};
  auto array = carriers->as_array();
  if (!array || !array->is_array_of_tables())
    throw Refusal{carriers->source().begin, "other_carrier must be tables: [[other_carrier]]"};
  for (const toml::node& entry : *array) {
    const toml::table& t = *entry.as_table();
    if (s.other_carriers.size() == static_cast<std::size_t>(vespad::kMaxOtherCarriers))
      throw Refusal{t.source().begin,
                    "a fourth other carrier: a network names at most 3 other carriers"};
    refuse_unknown_keys(t, {"freq_mhz", "r", "x", "power_kw"}, " in [[other_carrier]]");
    std::string whose = "other carrier " + std::to_string(s.other_carriers.size() + 1) + ": ";
    vespad::OtherCarrierValue c;
    c.freq_mhz =
        checked_number(require(t, "freq_mhz", whose), "freq_mhz", vespad::kLoadFreqLimit, whose);
    const toml::node* r = t.get("r");
    const toml::node* x = t.get("x");
    if ((r == nullptr) != (x == nullptr))
      throw Refusal{(r ? r : x)->source().begin,
                    whose + "r and x come together (neither: the sweep's at its frequency)"};
    if (r) {
      c.tower_given = true;
      c.r = checked_number(*r, "r", vespad::kLoadRLimit, whose);
      c.x = checked_number(*x, "x", vespad::kLoadXLimit, whose);
    }
    if (const toml::node* p = t.get("power_kw")) {
      std::optional<double> v = number_of(*p);
      if (!(v && *v == 0))
        c.power_kw = checked_number(*p, "power_kw", vespad::kOtherPowerLimit, whose);
    }
    s.other_carriers.push_back(c);
  }
}

void read_document(const toml::table& doc, std::string_view text, Model& s, bool measured_loads) {
  refuse_unknown_keys(doc,
                      {"format",
                       "label",
                       "z0",
                       "follow_frequency",
                       "power_kw",
                       "band_offsets_khz",
                       "line_degrees",
                       "line_z0",
                       "carrier_limit_vswr",
                       "band_limits_vswr",
                       "q_inductor",
                       "q_capacitor",
                       "modulation_peak_pct",
                       "margin_voltage_pct",
                       "margin_current_pct",
                       "fit_min_efficiency_pct",
                       "measurement",
                       "load",
                       "element",
                       "other_carrier"},
                      "");
  const toml::node* format = doc.get("format");
  if (!format) throw Refusal{{1, 1}, "format is missing (format = 1)"};
  auto version = format->as_integer();
  if (!version) throw Refusal{format->source().begin, "format must be the integer 1 or 2"};
  if (version->get() > kFormat)
    throw Refusal{format->source().begin,
                  "format " + std::to_string(version->get()) +
                      " is newer than this vespad reads (format 2): a newer vespad wrote it"};
  if (version->get() != 1 && version->get() != kFormat)
    throw Refusal{format->source().begin,
                  "format " + std::to_string(version->get()) + " is not known (format 1 or 2)"};
  const bool format2 = version->get() == kFormat;

  if (const toml::node* label = doc.get("label")) {
    auto str = label->as_string();
    if (!str) throw Refusal{label->source().begin, "label must be a string"};
    std::string cp437;
    std::size_t bad = 0;
    if (!label_from_utf8(str->get(), cp437, bad)) {
      toml::source_position at = label->source().begin;
      at.column = column_of_char(text, at, bad);
      throw Refusal{at, "label has a character the screen cannot show"};
    }
    if (cp437.size() > static_cast<std::size_t>(vespad::kLabelMax))
      throw Refusal{label->source().begin,
                    "label is " + std::to_string(cp437.size()) +
                        " characters long: it must be at most 72 characters"};
    s.label = cp437;
  }
  if (const toml::node* z0 = doc.get("z0")) {
    std::optional<double> v = number_of(*z0);
    if (v && *v == 0)
      s.z0 = 0;
    else
      s.z0 = checked_number(*z0, "z0", vespad::kZ0Limit, "");
  }
  if (const toml::node* follow = doc.get("follow_frequency")) {
    auto b = follow->as_boolean();
    if (!b) throw Refusal{follow->source().begin, "follow_frequency must be true or false"};
    s.follow_frequency = b->get();
  }
  if (const toml::node* power = doc.get("power_kw"))
    s.power_kw = checked_number(*power, "power_kw", vespad::kPowerLimit, "");
  read_band_and_parts(doc, s);

  if (const toml::node* loads = doc.get("load")) {
    auto array = loads->as_array();
    if (!array || !array->is_array_of_tables())
      throw Refusal{loads->source().begin, "load must be tables: [[load]]"};
    std::array<bool, vespad::kLoadPoints> seen{};
    for (const toml::node& entry : *array) {
      const toml::table& t = *entry.as_table();
      refuse_unknown_keys(t, {"point", "freq_mhz", "r", "x"}, " in [[load]]");
      const toml::node& point = require(t, "point", "[[load]] ");
      auto p = point.as_integer();
      if (!p || p->get() < 1 || p->get() > vespad::kLoadPoints)
        throw Refusal{point.source().begin, "point must be 1, 2 or 3"};
      auto slot = static_cast<std::size_t>(p->get() - 1);
      if (seen[slot])
        throw Refusal{point.source().begin,
                      "load point " + std::to_string(p->get()) + " is given twice"};
      seen[slot] = true;
      std::string whose = "load point " + std::to_string(p->get()) + ": ";
      vespad::LoadValue v;
      v.freq =
          checked_number(require(t, "freq_mhz", whose), "freq_mhz", vespad::kLoadFreqLimit, whose);
      // With a measurement, R and X come from it at the point's frequency;
      // those the file keeps (none in a file of an earlier vespad) stand in
      // where the sweep gives none.
      bool measured = measured_loads || !s.measurement.empty();
      if (!measured || t.get("r"))
        v.r = checked_number(require(t, "r", whose), "r", vespad::kLoadRLimit, whose);
      if (!measured || t.get("x"))
        v.x = checked_number(require(t, "x", whose), "x", vespad::kLoadXLimit, whose);
      s.loads[slot] = v;
    }
  }

  if (const toml::node* elements = doc.get("element")) {
    auto array = elements->as_array();
    if (!array || !array->is_array_of_tables())
      throw Refusal{elements->source().begin, "element must be tables: [[element]]"};
    int n = 0;
    for (const toml::node& entry : *array) {
      const toml::table& t = *entry.as_table();
      if (n == vespad::kMaxElements)
        throw Refusal{t.source().begin, "a seventh element: a network has at most 6 elements"};
      std::string whose = "element " + std::to_string(n + 1) + ": ";
      if (const toml::node* form = t.get("form")) {
        s.elements[static_cast<std::size_t>(n++)] = read_two_part(t, *form, whose, format2);
        continue;
      }
      refuse_unknown_keys(t, {"kind", "x", "freq_mhz", "q", "fixed", "form"}, " in [[element]]");
      vespad::ElementValue e;
      e.type = element_kind(t, whose);
      e.react = checked_number(require(t, "x", whose), "x", vespad::kElemReactLimit, whose);
      e.freq =
          checked_number(require(t, "freq_mhz", whose), "freq_mhz", vespad::kElemFreqLimit, whose);
      if (const toml::node* q = t.get("q")) e.q = checked_q(*q, "q", whose);
      e.fixed = fixed_mark(t, whose);
      s.elements[static_cast<std::size_t>(n++)] = e;
    }
    s.elem_count = n;
  }
  read_other_carriers(doc, s, format2);
}

std::string position_text(const std::string& name, toml::source_position at) {
  return text::escaped(name) + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
         ": ";
}

// The parser library's description of an error, which quotes the file's
// text between single quotes (a key, a character): escaped, and the quoted
// part cut as text::quoted cuts it.
std::string description_text(std::string_view d) {
  const std::size_t open = d.find('\'');
  const std::size_t close = d.rfind('\'');
  if (open == std::string_view::npos || close == open) return text::escaped(d);
  const std::string_view inside = d.substr(open + 1, close - open - 1);
  const std::string_view shown = text::first_chars(inside, text::kQuoteMax);
  if (shown.size() == inside.size()) return text::escaped(d);
  return text::escaped(d.substr(0, open + 1)) + text::escaped(shown) +
         "' (cut: " + std::to_string(text::kQuoteMax) + " of " +
         std::to_string(text::char_count(inside)) + " characters)" +
         text::escaped(d.substr(close + 1));
}

}  // namespace

std::string label_to_utf8(const std::string& cp437) {
  return text::utf8_of_pc_text(cp437);
}

bool label_from_utf8(std::string_view utf8, std::string& cp437, std::size_t& bad_char) {
  std::string out;
  std::size_t i = 0;
  for (std::size_t n = 0; i < utf8.size(); ++n) {
    const text::Decoded d = text::decode_utf8(utf8, i);
    i += d.length;
    // Below 32 the PC's codes move the cursor or ring when written: no
    // label holds them.
    const int code = d.valid ? text::pc_code_of(d.code_point) : text::kNoPcCode;
    if (code < 32) {
      bad_char = n;
      return false;
    }
    out += static_cast<char>(code);
  }
  cp437 = std::move(out);
  return true;
}

std::string format_number(double v) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  std::string out(text, ec == std::errc() ? end : text);
  if (out.find_first_of(".en") == std::string::npos) out += ".0";
  return out;
}

namespace {

// Where the first control character that TOML forbids stands, if any: any
// but tab, line feed and a carriage return before a line feed, whether in a
// key, a value or a comment. The parser library trips over some of them in a
// table header, so they are refused before it runs.
std::optional<toml::source_position> forbidden_control(std::string_view text) {
  toml::source_position at{1, 1};
  for (std::size_t k = 0; k < text.size(); ++k) {
    auto c = static_cast<unsigned char>(text[k]);
    bool crlf = c == '\r' && k + 1 < text.size() && text[k + 1] == '\n';
    if ((c < 0x20 && c != '\t' && c != '\n' && !crlf) || c == 0x7F) return at;
    if (c == '\n') {
      ++at.line;
      at.column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++at.column;  // one a character, not a byte
    }
  }
  return std::nullopt;
}

// How deep keys, tables and arrays may nest: a network file needs 3 (an
// [[element]]'s keys, or element = [{ kind = ... }]), and this leaves room
// for the messages about a key that is merely misplaced.
constexpr int kMaxNesting = 8;

// The position of the character at `index` (lines and columns from 1, a
// column a character, not a byte).
toml::source_position position_of(std::string_view text, std::size_t index) {
  toml::source_position at{1, 1};
  for (std::size_t k = 0; k < index && k < text.size(); ++k) {
    if (text[k] == '\n') {
      ++at.line;
      at.column = 1;
    } else if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) {
      ++at.column;
    }
  }
  return at;
}

// The index just past the string that starts at text[i] (a quote): basic or
// literal, on one line or several. A one-line string ends at the line's end
// at the latest, as the parser's error would end it.
std::size_t past_string(std::string_view text, std::size_t i) {
  const char quote = text[i];
  const bool basic = quote == '"';
  const std::string_view triple = basic ? std::string_view("\"\"\"") : std::string_view("'''");
  if (text.substr(i, 3) == triple) {
    for (i += 3; i < text.size(); ++i) {
      if (basic && text[i] == '\\') {
        ++i;
        continue;
      }
      if (text[i] != quote) continue;
      std::size_t run = 0;
      while (i + run < text.size() && text[i + run] == quote) ++run;
      if (run >= 3) return i + std::min<std::size_t>(run, 5);  // up to two quotes of its own
      i += run - 1;
    }
    return text.size();
  }
  for (++i; i < text.size() && text[i] != '\n'; ++i) {
    if (basic && text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
      ++i;
      continue;
    }
    if (text[i] == quote) return i + 1;
  }
  return i;
}

// Where keys, tables and arrays first nest deeper than kMaxNesting, if they
// do. The parser library recurses as it parses and as it frees what it
// built, so a file of a quarter of a million dotted keys ("a.a.a...")
// would overflow the stack; this scan, which skips strings and comments,
// runs first. A key of n parts nests n deep below its table, an array one
// more than the value it is, an inline table's keys as a key's parts do; a
// [table] header sets the depth of the keys below it, an [[array]] header
// one more. Where the text is not TOML the parser stops there, so the scan
// only has to be right (or deeper) for what the parser would take.
std::optional<toml::source_position> too_deep(std::string_view text) {
  struct Level {
    bool array;  // an array, or else a table (the top one or an inline one)
    int depth;   // of the keys in a table, of the values in an array
  };
  Level levels[kMaxNesting + 2];
  int top = 0;
  levels[0] = {false, 0};
  bool in_key = true;      // reading a key (a table's) or a value
  bool line_start = true;  // nothing but blanks yet on this line of the top table
  int parts = 1;           // of the key being read
  int value_depth = 0;     // of the value being read
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const Level& here = levels[top];
    if (c == '"' || c == '\'') {
      i = past_string(text, i) - 1;
      line_start = false;
      continue;
    }
    if (c == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
      continue;
    }
    if (c == '\n') {
      if (top == 0) {
        in_key = true;
        line_start = true;
        parts = 1;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') continue;
    if (in_key && line_start && top == 0 && c == '[') {
      // A [table] or [[array of tables]] header, to its end.
      const bool array = i + 1 < text.size() && text[i + 1] == '[';
      int header = array ? 2 : 1;
      for (i += array ? 2 : 1; i < text.size() && text[i] != ']' && text[i] != '\n'; ++i) {
        if (text[i] == '"' || text[i] == '\'') {
          i = past_string(text, i) - 1;
        } else if (text[i] == '.' && ++header > kMaxNesting) {
          return position_of(text, i);
        }
      }
      if (header > kMaxNesting) return position_of(text, i);
      levels[0].depth = header;
      in_key = false;  // the rest of the line is no key
      line_start = false;
      if (i < text.size() && text[i] == '\n') --i;
      continue;
    }
    line_start = false;
    if (in_key) {
      if (c == '.') {
        if (here.depth + ++parts > kMaxNesting) return position_of(text, i);
      } else if (c == '=') {
        value_depth = here.depth + parts;
        if (value_depth > kMaxNesting) return position_of(text, i);
        in_key = false;
      } else if (c == '}' && top > 0 && !here.array) {
        --top;  // an empty inline table, or one that ends with a comma
        in_key = false;
        value_depth = levels[top].depth;
      }
      continue;
    }
    if (c == '[' || c == '{') {
      if (value_depth + 1 > kMaxNesting || top + 1 > kMaxNesting) return position_of(text, i);
      levels[top + 1] = {c == '[', c == '[' ? value_depth + 1 : value_depth};
      ++top;
      value_depth = levels[top].depth;
      in_key = c == '{';
      parts = 1;
    } else if ((c == ']' && here.array) || (c == '}' && !here.array && top > 0)) {
      --top;
      value_depth = levels[top].depth;
    } else if (c == ',' && !here.array && top > 0) {
      in_key = true;
      parts = 1;
    }
  }
  return std::nullopt;
}

}  // namespace

bool parse_network(std::string_view text, const std::string& name, Model& out, std::string& error,
                   bool measured_loads) {
  Model s;
  if (text.empty()) {
    out = s;
    return true;
  }
  if (auto at = forbidden_control(text)) {
    error = position_text(name, *at) +
            "not a network file: a control character (only tab and line ends are allowed)";
    return false;
  }
  if (auto at = too_deep(text)) {
    error = position_text(name, *at) +
            "not a network file: keys, tables and arrays nest more than " +
            std::to_string(kMaxNesting) + " deep (a network file needs 3)";
    return false;
  }
  try {
    toml::table doc = toml::parse(text, name);
    read_document(doc, text, s, measured_loads);
  } catch (const toml::parse_error& e) {
    error = position_text(name, e.source().begin) +
            "not a network file: " + description_text(e.description());
    return false;
  } catch (const Refusal& r) {
    error = position_text(name, r.where) + r.what;
    return false;
  }
  out = s;
  return true;
}

std::string format_network(const Model& s) {
  std::string t = "# vespad network\n";
  // Format 1 unless the network holds what format 1 cannot say: a file of
  // classic elements reads as it always has, by older vespads too.
  bool format2 = !s.other_carriers.empty();
  for (int j = 0; j < s.elem_count; ++j)
    format2 =
        format2 || s.elements[static_cast<std::size_t>(j)].two.form != vespad::ElementForm::plain;
  t += "format = " + std::to_string(format2 ? kFormat : 1) + "\n";
  t += "label = " + toml_string(label_to_utf8(s.label)) + "\n";
  t += "z0 = " + format_number(s.z0) + "\n";
  t += std::string("follow_frequency = ") + (s.follow_frequency ? "true" : "false") + "\n";
  t += "power_kw = " + format_number(s.power_kw) + "\n";
  // The band and the parts only where they differ from the defaults, so a
  // network that uses neither reads as it always has.
  const Model defaults;
  if (s.band_offsets_khz != defaults.band_offsets_khz) {
    t += "band_offsets_khz = [";
    for (std::size_t k = 0; k < s.band_offsets_khz.size(); ++k)
      t += (k ? ", " : "") + format_number(s.band_offsets_khz[k]);
    t += "]\n";
  }
  auto optional_number = [&](const char* key, double v, double d) {
    if (v != d) t += std::string(key) + " = " + format_number(v) + "\n";
  };
  optional_number("line_degrees", s.line_degrees, defaults.line_degrees);
  optional_number("line_z0", s.tx_line_z0, defaults.tx_line_z0);
  optional_number("carrier_limit_vswr", s.carrier_limit_vswr, defaults.carrier_limit_vswr);
  if (!s.band_limits_vswr.empty()) {
    t += "band_limits_vswr = [";
    for (std::size_t k = 0; k < s.band_limits_vswr.size(); ++k)
      t += (k ? ", " : "") + format_number(s.band_limits_vswr[k]);
    t += "]\n";
  }
  optional_number("q_inductor", s.q_inductor, defaults.q_inductor);
  optional_number("q_capacitor", s.q_capacitor, defaults.q_capacitor);
  optional_number("modulation_peak_pct", s.modulation_peak_pct, defaults.modulation_peak_pct);
  optional_number("margin_voltage_pct", s.margin_voltage_pct, defaults.margin_voltage_pct);
  optional_number("margin_current_pct", s.margin_current_pct, defaults.margin_current_pct);
  optional_number("fit_min_efficiency_pct", s.fit_min_efficiency_pct,
                  defaults.fit_min_efficiency_pct);
  if (!s.measurement.empty()) t += "measurement = " + toml_string(s.measurement) + "\n";
  for (int p = 0; p < vespad::kLoadPoints; ++p) {
    const vespad::LoadValue& l = s.loads[static_cast<std::size_t>(p)];
    if (l.freq == 0) continue;
    t += "\n[[load]]\npoint = " + std::to_string(p + 1) + "\n";
    t += "freq_mhz = " + format_number(l.freq) + "\n";
    // With a measurement too: its R and X stand in should the sweep go
    // (unless it has none yet: R is never 0).
    if (!s.measurement.empty() && l.r == 0) continue;
    t += "r = " + format_number(l.r) + "\n";
    t += "x = " + format_number(l.x) + "\n";
  }
  for (int j = 0; j < s.elem_count; ++j) {
    const vespad::ElementValue& e = s.elements[static_cast<std::size_t>(j)];
    t += "\n[[element]]\n";
    t += std::string("kind = \"") + (e.type == vespad::par ? "parallel" : "series") + "\"\n";
    if (e.two.form != vespad::ElementForm::plain) {
      t += std::string("form = \"") +
           (e.two.form == vespad::ElementForm::tank ? "tank" : "branch") + "\"\n";
      t += "l_uh = " + format_number(e.two.l_uh) + "\n";
      t += "c_pf = " + format_number(e.two.c_pf) + "\n";
      t += "freq_mhz = " + format_number(e.freq) + "\n";
      if (e.two.q_l != 0) t += "q_l = " + format_number(e.two.q_l) + "\n";
      if (e.two.q_c != 0) t += "q_c = " + format_number(e.two.q_c) + "\n";
      if (e.fixed) t += "fixed = true\n";
      if (e.two.resonance_free) t += "resonance_free = true\n";
      continue;
    }
    t += "x = " + format_number(e.react) + "\n";
    t += "freq_mhz = " + format_number(e.freq) + "\n";
    if (e.q != 0) t += "q = " + format_number(e.q) + "\n";
    if (e.fixed) t += "fixed = true\n";
  }
  for (const vespad::OtherCarrierValue& c : s.other_carriers) {
    t += "\n[[other_carrier]]\nfreq_mhz = " + format_number(c.freq_mhz) + "\n";
    if (c.tower_given) t += "r = " + format_number(c.r) + "\nx = " + format_number(c.x) + "\n";
    if (c.power_kw != 0) t += "power_kw = " + format_number(c.power_kw) + "\n";
  }
  return t;
}

bool toml_text_admitted(std::string_view text, const std::string& name, std::string_view kind,
                        int depth_needed, std::string& error) {
  const std::string what = "not a " + std::string(kind) + " file: ";
  if (auto at = forbidden_control(text)) {
    error = position_text(name, *at) + what +
            "a control character (only tab and line ends are allowed)";
    return false;
  }
  if (auto at = too_deep(text)) {
    error = position_text(name, *at) + what + "keys, tables and arrays nest more than " +
            std::to_string(kMaxNesting) + " deep (a " + std::string(kind) + " file needs " +
            std::to_string(depth_needed) + ")";
    return false;
  }
  return true;
}

std::string toml_position_text(const std::string& name, unsigned line, unsigned column) {
  return position_text(name, {line, column});
}

std::string toml_description_text(std::string_view description) {
  return description_text(description);
}

std::string toml_string(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04X", u);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace store
