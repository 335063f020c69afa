#include "store/network_file.h"

// The parser library checks some of its own assumptions with assertions
// that bad input can reach ("[[=" makes its key parser assert), although its
// error path then handles the input well. Built as they are, such checks
// abort a debug or fuzzing build and become optimiser assumptions under
// clang with NDEBUG; turned off, every build takes the error path, as gcc's
// release build always did.
#ifdef NDEBUG
#define VESPAD_NDEBUG_WAS_SET
#undef NDEBUG
#endif
#define TOML_ASSERT(expr) static_assert(true)
#include <toml++/toml.h>
#ifdef VESPAD_NDEBUG_WAS_SET
#define NDEBUG
#undef VESPAD_NDEBUG_WAS_SET
#endif

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

#include "console/cp437.h"
#include "model/limits.h"

namespace store {
namespace {

using vespad::Limit;
using vespad::Snapshot;

// ---------------------------------------------------------------------------
// UTF-8 and the PC set

// Decodes one code point of valid UTF-8 at text[i], advancing i.
std::uint32_t next_code_point(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = byte(i);
  int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
  std::uint32_t cp = extra == 0 ? b : b & (0x3Fu >> extra);
  ++i;
  for (int k = 0; k < extra && i < text.size(); ++k, ++i) cp = (cp << 6) | (byte(i) & 0x3Fu);
  return cp;
}

std::string utf8_of(std::uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The PC code of each glyph a label may hold: 32 to 255 (below 32 the codes
// move the cursor or ring when written, so no label holds them).
const std::map<std::string, unsigned char>& label_codes() {
  static const std::map<std::string, unsigned char> codes = [] {
    std::map<std::string, unsigned char> m;
    for (int c = 32; c <= 255; ++c)
      m.emplace(con::cp437_utf8(static_cast<std::uint8_t>(c)), static_cast<unsigned char>(c));
    return m;
  }();
  return codes;
}

// Every glyph of the PC set, codes 1 to 255, by its UTF-8 text.
const std::map<std::string, int>& glyph_codes() {
  static const std::map<std::string, int> codes = [] {
    std::map<std::string, int> m;
    for (int c = 1; c <= 255; ++c) m.emplace(con::cp437_utf8(static_cast<std::uint8_t>(c)), c);
    return m;
  }();
  return codes;
}

// ---------------------------------------------------------------------------
// Reading

struct Refusal {
  toml::source_position where;
  std::string what;
};

std::string key_text(const toml::key& k) {
  return std::string(k.str());
}

// The number at `node`, an integer or a float, as a double.
std::optional<double> number_of(const toml::node& node) {
  if (auto f = node.as_floating_point()) return f->get();
  if (auto n = node.as_integer()) return static_cast<double>(n->get());
  return std::nullopt;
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
    next_code_point(text, at);
    ++col;
  }
  if (at >= text.size()) return start.column;
  char quote = text[at];
  if ((quote != '"' && quote != '\'') || text.substr(at, 3) == std::string(3, quote))
    return start.column;  // a multi-line string: its start is close enough
  next_code_point(text, at);
  ++col;
  for (std::size_t n = 0; n < index && at < text.size(); ++n) {
    if (quote == '"' && text[at] == '\\' && at + 1 < text.size()) {
      char e = text[at + 1];
      std::size_t len = e == 'u' ? 6 : e == 'U' ? 10 : 2;
      at += len;
      col += static_cast<toml::source_index>(len);
    } else {
      next_code_point(text, at);
      ++col;
    }
  }
  return col;
}

void read_document(const toml::table& doc, std::string_view text, Snapshot& s) {
  refuse_unknown_keys(
      doc, {"format", "label", "z0", "follow_frequency", "power_kw", "load", "element"}, "");
  const toml::node* format = doc.get("format");
  if (!format) throw Refusal{{1, 1}, "format is missing (format = 1)"};
  auto version = format->as_integer();
  if (!version) throw Refusal{format->source().begin, "format must be the integer 1"};
  if (version->get() > kFormat)
    throw Refusal{format->source().begin,
                  "format " + std::to_string(version->get()) +
                      " is newer than this vespad reads (format 1): a newer vespad wrote it"};
  if (version->get() != kFormat)
    throw Refusal{format->source().begin,
                  "format " + std::to_string(version->get()) + " is not known (format 1)"};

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
      v.r = checked_number(require(t, "r", whose), "r", vespad::kLoadRLimit, whose);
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
      refuse_unknown_keys(t, {"kind", "x", "freq_mhz"}, " in [[element]]");
      std::string whose = "element " + std::to_string(n + 1) + ": ";
      const toml::node& kind = require(t, "kind", whose);
      auto k = kind.as_string();
      vespad::ElementValue e;
      if (k && k->get() == "series")
        e.type = vespad::ser;
      else if (k && k->get() == "parallel")
        e.type = vespad::par;
      else
        throw Refusal{kind.source().begin, whose + "kind must be \"series\" or \"parallel\""};
      e.react = checked_number(require(t, "x", whose), "x", vespad::kElemReactLimit, whose);
      e.freq =
          checked_number(require(t, "freq_mhz", whose), "freq_mhz", vespad::kElemFreqLimit, whose);
      s.elements[static_cast<std::size_t>(n++)] = e;
    }
    s.elem_count = n;
  }
}

std::string position_text(const std::string& name, toml::source_position at) {
  return name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
}

// A string as a TOML basic string: quotes, backslashes and control codes escaped.
std::string quoted(const std::string& utf8) {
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

}  // namespace

std::string label_to_utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) out += con::cp437_utf8(static_cast<std::uint8_t>(c));
  return out;
}

bool label_from_utf8(std::string_view utf8, std::string& cp437, std::size_t& bad_char) {
  std::string out;
  std::size_t i = 0;
  for (std::size_t n = 0; i < utf8.size(); ++n) {
    std::uint32_t cp = next_code_point(utf8, i);
    auto found = label_codes().find(utf8_of(cp));
    if (found == label_codes().end()) {
      bad_char = n;
      return false;
    }
    out += static_cast<char>(found->second);
  }
  cp437 = std::move(out);
  return true;
}

std::vector<int> screen_codes_of_utf8(std::string_view utf8) {
  std::vector<int> codes;
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    int extra = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < utf8.size();
    std::uint32_t cp = extra <= 0 ? b : b & (0x3Fu >> extra);
    for (int k = 1; valid && k <= extra; ++k) {
      auto c = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      valid = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (!valid) {
      codes.push_back(-1);
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(extra) + 1;
    if (cp < 32 || cp == 127) {
      codes.push_back(-1);
    } else if (cp < 127) {
      codes.push_back(static_cast<int>(cp));
    } else {
      auto found = glyph_codes().find(utf8_of(cp));
      codes.push_back(found != glyph_codes().end() ? found->second
                      : cp >= 256 && cp <= 0xFFFF  ? static_cast<int>(cp)
                                                   : -1);
    }
  }
  return codes;
}

std::string format_number(double v) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  std::string out(text, ec == std::errc() ? end : text);
  if (out.find_first_of(".en") == std::string::npos) out += ".0";
  return out;
}

namespace {

// A character refused before the parser library sees the text, and where.
struct EarlyRefusal {
  toml::source_position at;
  const char* what;
};

// Two kinds of character are refused before the parser runs, because the
// parser library mishandles them (it asserts, or reaches code it marks as
// unreachable, which is undefined behaviour):
// - a control character TOML forbids anywhere: all but tab, line feed and a
//   carriage return before a line feed;
// - a character beyond ASCII outside a one-line string or a comment, where
//   TOML has no use for it anyway (a multi-line string must be ASCII here).
std::optional<EarlyRefusal> refused_early(std::string_view text) {
  enum class In { code, basic, literal, multi_basic, multi_literal, comment };
  In in = In::code;
  bool escaped = false;  // the last character was a backslash in a basic string
  toml::source_position at{1, 1};
  auto starts = [&](std::size_t k, const char* s) { return text.substr(k).starts_with(s); };
  for (std::size_t k = 0; k < text.size(); ++k) {
    auto c = static_cast<unsigned char>(text[k]);
    bool crlf = c == '\r' && k + 1 < text.size() && text[k + 1] == '\n';
    if ((c < 0x20 && c != '\t' && c != '\n' && !crlf) || c == 0x7F)
      return EarlyRefusal{at, "a control character (only tab and line ends are allowed)"};
    if (c >= 0x80 && (in == In::code || in == In::multi_basic || in == In::multi_literal))
      return EarlyRefusal{at, "a character beyond ASCII outside a string or a comment"};
    std::size_t skip = 0;  // further bytes that belong to this token
    switch (in) {
      case In::code:
        if (c == '#') {
          in = In::comment;
        } else if (starts(k, "\"\"\"")) {
          in = In::multi_basic;
          skip = 2;
        } else if (starts(k, "\'\'\'")) {
          in = In::multi_literal;
          skip = 2;
        } else if (c == '"') {
          in = In::basic;
        } else if (c == '\'') {
          in = In::literal;
        }
        break;
      case In::basic:
        if (escaped)
          escaped = false;  // the escaped character, a quote included
        else if (c == '\\')
          escaped = true;
        else if (c == '"' || c == '\n')
          in = In::code;
        break;
      case In::literal:
        if (c == '\'' || c == '\n') in = In::code;
        break;
      case In::multi_basic:
        if (escaped) {
          escaped = false;
        } else if (c == '\\') {
          escaped = true;
        } else if (starts(k, "\"\"\"")) {
          in = In::code;
          skip = 2;
        }
        break;
      case In::multi_literal:
        if (starts(k, "\'\'\'")) {
          in = In::code;
          skip = 2;
        }
        break;
      case In::comment:
        if (c == '\n') in = In::code;
        break;
    }
    for (std::size_t n = 0; n <= skip && k + n < text.size(); ++n) {
      auto b = static_cast<unsigned char>(text[k + n]);
      if (b == '\n') {
        ++at.line;
        at.column = 1;
      } else if ((b & 0xC0) != 0x80) {
        ++at.column;  // one a character, not a byte
      }
    }
    k += skip;
  }
  return std::nullopt;
}

}  // namespace

bool parse_network(std::string_view text, const std::string& name, Snapshot& out,
                   std::string& error) {
  Snapshot s;
  if (text.empty()) {
    out = s;
    return true;
  }
  if (auto refusal = refused_early(text)) {
    error = position_text(name, refusal->at) + "not a network file: " + refusal->what;
    return false;
  }
  try {
    toml::table doc = toml::parse(text, name);
    read_document(doc, text, s);
  } catch (const toml::parse_error& e) {
    error = position_text(name, e.source().begin) +
            "not a network file: " + std::string(e.description());
    return false;
  } catch (const Refusal& r) {
    error = position_text(name, r.where) + r.what;
    return false;
  }
  out = s;
  return true;
}

std::string format_network(const Snapshot& s) {
  std::string t = "# vespad network\n";
  t += "format = " + std::to_string(kFormat) + "\n";
  t += "label = " + quoted(label_to_utf8(s.label)) + "\n";
  t += "z0 = " + format_number(s.z0) + "\n";
  t += std::string("follow_frequency = ") + (s.follow_frequency ? "true" : "false") + "\n";
  t += "power_kw = " + format_number(s.power_kw) + "\n";
  for (int p = 0; p < vespad::kLoadPoints; ++p) {
    const vespad::LoadValue& l = s.loads[static_cast<std::size_t>(p)];
    if (l.freq == 0) continue;
    t += "\n[[load]]\npoint = " + std::to_string(p + 1) + "\n";
    t += "freq_mhz = " + format_number(l.freq) + "\n";
    t += "r = " + format_number(l.r) + "\n";
    t += "x = " + format_number(l.x) + "\n";
  }
  for (int j = 0; j < s.elem_count; ++j) {
    const vespad::ElementValue& e = s.elements[static_cast<std::size_t>(j)];
    t += "\n[[element]]\n";
    t += std::string("kind = \"") + (e.type == vespad::par ? "parallel" : "series") + "\"\n";
    t += "x = " + format_number(e.react) + "\n";
    t += "freq_mhz = " + format_number(e.freq) + "\n";
  }
  return t;
}

}  // namespace store
