// The CSV an analyzer exports: a header row naming the columns (or a dump
// of three numbers a row with no header at all), then one row a sample.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "measure/sweep_text.h"
#include "model/limits.h"
#include "model/mismatch.h"
#include "text/escape.h"

namespace measure::detail {

namespace {

// Fields separated by runs of spaces and tabs rather than by one character.
constexpr char kSpaces = ' ';

// The fields of a row, each trimmed and without its surrounding quotes (a
// quoted field may hold the separator).
void split(std::string_view line, char separator, std::vector<std::string_view>& fields) {
  fields.clear();
  if (separator == kSpaces) {
    std::size_t i = 0;
    while (true) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i == line.size()) return;
      std::size_t end = i;
      if (line[i] == '"') {
        std::size_t close = line.find('"', i + 1);
        if (close == std::string_view::npos) close = line.size();
        fields.push_back(line.substr(i + 1, close - i - 1));
        end = close == line.size() ? close : close + 1;
      } else {
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        fields.push_back(line.substr(i, end - i));
      }
      i = end;
    }
  }
  std::size_t i = 0;
  while (true) {
    std::size_t begin = i, end = i;
    while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t') &&
           line[begin] != separator)
      ++begin;
    if (begin < line.size() && line[begin] == '"') {
      std::size_t close = line.find('"', begin + 1);
      if (close == std::string_view::npos) close = line.size();
      fields.push_back(line.substr(begin + 1, close - begin - 1));
      end = line.find(separator, close);
      if (end == std::string_view::npos) end = line.size();
    } else {
      end = line.find(separator, begin);
      if (end == std::string_view::npos) end = line.size();
      fields.push_back(trimmed(line.substr(begin, end - begin)));
    }
    if (end >= line.size()) return;
    i = end + 1;
  }
}

// The letters a column's name begins with, lower case: "rs" of "Rs (ohm)".
std::string base_of(std::string_view field) {
  std::string base;
  for (char c : field) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c < 'a' || c > 'z') break;
    base += c;
  }
  return base;
}

// The words of a column's name, lower case: runs of letters and digits
// ("s11", "real" of "S11_Real"; "phase", "deg" of "Phase (deg)").
std::vector<std::string> words_of(std::string_view field) {
  std::vector<std::string> words;
  std::string word;
  for (char c : field) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// How many of the column's unit a megahertz is, from its name: 0 if it
// names none.
double per_mhz_of(std::string_view field) {
  const std::string name = lower(field);
  std::size_t at = name.find("hz");
  if (at == std::string::npos) return 0;
  const char before = at > 0 ? name[at - 1] : ' ';
  return before == 'k' ? 1e3 : before == 'm' ? 1 : before == 'g' ? 1e-3 : 1e6;
}

// r_word and x_word: R and X named by words ("Z_Resistance"), taken only
// where no column has a classic name (R, Rs, X, Xs).
enum class Kind { none, freq, r, x, r_word, x_word, s_re, s_im, s_db, s_mag, s_phase, reference };
constexpr int kKinds = 12;

bool one_of(const std::string& w, std::initializer_list<const char*> set) {
  return std::any_of(set.begin(), set.end(), [&](const char* s) { return w == s; });
}

bool all_digits(const std::string& w) {
  return std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What a column holds, by its name. The classic names first (a name
// beginning with freq, R, Rs, X, Xs and the like); then words: "..._
// Resistance" and "..._Reactance", Z's real and imaginary parts, S11's
// real and imaginary parts (S11, S, Gamma or Rho named), its dB or
// magnitude and its phase (in degrees, or radians when the name says
// so), and the reference impedance (Z0, R0, Zref, Reference).
Kind kind_of(std::string_view field, bool& radians) {
  radians = false;
  const std::string base = base_of(field), whole = lower(field);
  if (base.rfind("freq", 0) == 0 || base == "f" || whole == "hz" || whole == "khz" ||
      whole == "mhz" || whole == "ghz")
    return Kind::freq;
  const std::vector<std::string> words = words_of(field);
  if (words.empty()) return Kind::none;
  auto has = [&](std::initializer_list<const char*> set) {
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& w) { return one_of(w, set); });
  };
  auto only = [&](std::initializer_list<const char*> set) {
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return one_of(w, set) || all_digits(w); });
  };
  // Parallel R and X are not the series impedance the sweep holds, whatever
  // letter they begin with ("R_parallel"), and R0 is a reference, not an R:
  // both before the classic names.
  if (has({"parallel", "par", "shunt", "rp", "xp"})) return Kind::none;
  // Z0, R0, Zref, or Ref/Reference with impedance or ohms (not "Ref Level").
  if (one_of(words.front(), {"z0", "zo", "r0", "zref", "rref"}) ||
      (one_of(words.front(), {"ref", "reference"}) &&
       (words.size() == 1 || has({"impedance", "resistance", "z", "ohm", "ohms"}))))
    return Kind::reference;
  if (base == "r" || base == "rs" || base == "resistance") return Kind::r;
  if (base == "x" || base == "xs" || base == "reactance") return Kind::x;
  if (words.back() == "resistance") return Kind::r_word;
  if (words.back() == "reactance") return Kind::x_word;
  const auto real = {"real", "re"}, imaginary = {"imaginary", "imag", "im"};
  if (only({"z", "zs", "z11", "impedance", "real", "re", "imaginary", "imag", "im", "ohm",
            "ohms"}) &&
      has({"z", "zs", "z11", "impedance"})) {
    if (has(real)) return Kind::r_word;
    if (has(imaginary)) return Kind::x_word;
    return Kind::none;
  }
  if (!only({"s11",  "s",         "gamma",     "rho",     "refl",  "reflection", "coefficient",
             "real", "re",        "imaginary", "imag",    "im",    "db",         "log",
             "mag",  "magnitude", "lin",       "linear",  "phase", "ang",        "angle",
             "arg",  "deg",       "degree",    "degrees", "rad",   "radian",     "radians",
             "z0",   "ohm",       "ohms"}))
    return Kind::none;
  const bool named = has({"s11", "s", "gamma", "rho", "refl", "reflection"});
  if (has(real)) return named ? Kind::s_re : Kind::none;
  if (has(imaginary)) return named ? Kind::s_im : Kind::none;
  if (has({"phase", "ang", "angle", "arg"})) {
    radians = has({"rad", "radian", "radians"});
    return Kind::s_phase;
  }
  if (has({"db", "log"})) return Kind::s_db;
  if (has({"mag", "magnitude", "lin", "linear"})) return named ? Kind::s_mag : Kind::none;
  // "|S11|": its magnitude, written as mathematics writes it.
  if (named && field.find('|') != std::string_view::npos) return Kind::s_mag;
  return Kind::none;
}

// The reference impedance a line names ("Z0 = 75", "Reference impedance:
// 75 ohm", "R0 50"), if it names one.
std::optional<double> reference_named(std::string_view text) {
  const std::string s = lower(text);
  std::size_t i = 0;
  while (i < s.size()) {
    if (!std::isalnum(static_cast<unsigned char>(s[i]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < s.size() && std::isalnum(static_cast<unsigned char>(s[end]))) ++end;
    const std::string word = s.substr(i, end - i);
    i = end;
    if (!one_of(word, {"z0", "r0", "zref", "rref", "reference"})) continue;
    std::size_t at = end;
    bool named = word != "reference";  // "Reference" alone names no impedance...
    for (const char* filler : {" impedance", " resistance"})
      if (s.compare(at, std::char_traits<char>::length(filler), filler) == 0) {
        at += std::char_traits<char>::length(filler);
        named = true;
      }
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == ':' || s[at] == '=')) {
      named = named || s[at] == ':' || s[at] == '=';  // ...unless it is given one
      ++at;
    }
    if (!named) continue;
    std::size_t number_end = at;
    while (number_end < s.size() &&
           ((s[number_end] >= '0' && s[number_end] <= '9') || s[number_end] == '.' ||
            s[number_end] == 'e' || s[number_end] == '+' || s[number_end] == '-'))
      ++number_end;
    if (std::optional<double> v = number_of(std::string_view(s).substr(at, number_end - at));
        v && *v > 0)
      return v;
  }
  return std::nullopt;
}

// The separator a header row's fields are split by: a semicolon, a comma
// or a tab where it holds one, else runs of spaces (0 when the text holds
// no field at all to split).
char separator_of(std::string_view header) {
  if (header.find(';') != std::string_view::npos) return ';';
  if (header.find(',') != std::string_view::npos) return ',';
  if (header.find('\t') != std::string_view::npos) return '\t';
  return kSpaces;
}

// The columns a header names: for each kind, where each column of it
// stands.
struct Columns {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> at[kKinds];
  explicit Columns(const std::vector<std::string_view>& fields, bool* radians = nullptr) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      bool rad = false;
      const Kind k = kind_of(fields[i], rad);
      if (k == Kind::none) continue;
      if (k == Kind::s_phase && radians && at[static_cast<int>(k)].empty()) *radians = rad;
      at[static_cast<int>(k)].push_back(i);
    }
    // Classic names first.
    for (auto [classic, word] :
         {std::pair{Kind::r, Kind::r_word}, std::pair{Kind::x, Kind::x_word}})
      if (all(classic).empty()) all(classic) = all(word);
  }
  std::vector<std::size_t>& all(Kind k) { return at[static_cast<int>(k)]; }
  bool has(Kind k) const { return !at[static_cast<int>(k)].empty(); }
  std::size_t of(Kind k) const { return at[static_cast<int>(k)].front(); }
  // R and X, or S11's pair in either form.
  bool impedance() const {
    return (has(Kind::r) && has(Kind::x)) || (has(Kind::s_re) && has(Kind::s_im)) ||
           ((has(Kind::s_db) || has(Kind::s_mag)) && has(Kind::s_phase));
  }
};

// Whether `text` (a '#' line without its '#') is a header row: it names a
// frequency column and R and X, or S11, columns.
bool names_columns(std::string_view text) {
  std::vector<std::string_view> fields;
  split(text, separator_of(text), fields);
  const Columns c(fields);
  return c.has(Kind::freq) && c.impedance();
}

// Analyzers write notes before the header and between rows on lines of
// their own that begin with '#' or '!'.
bool comment_or_blank(std::string_view line) {
  std::string_view body = trimmed(line);
  return body.empty() || body[0] == '#' || body[0] == '!';
}

// How each row is read.
enum class Pair { rx, s_ri, s_db, s_ma };

// A dump's rows may end in a separator ("1.8,50,-3,"): the empty field
// after it is none.
void drop_closing_separator(std::vector<std::string_view>& fields) {
  if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
}

}  // namespace

bool numbers_separated(std::string_view body) {
  const char separator = body.find(';') != std::string_view::npos   ? ';'
                         : body.find(',') != std::string_view::npos ? ','
                                                                    : 0;
  if (separator == 0) return false;
  std::vector<std::string_view> fields;
  split(body, separator, fields);
  drop_closing_separator(fields);
  std::string decimal;
  for (std::string_view f : fields) {
    decimal.assign(f);
    if (separator == ';') std::replace(decimal.begin(), decimal.end(), ',', '.');
    if (!number_of(decimal)) return false;
  }
  return fields.size() >= 2;
}

std::string_view header_of_hash_line(std::string_view body) {
  // A Touchstone option line may end in a comment after '!'; a header row
  // holds none.
  return before_comment(body.substr(1), '!');
}

bool names_columns_line(std::string_view body) {
  return !body.empty() && body[0] == '#' && names_columns(header_of_hash_line(body));
}

// What a refused header is told it may be.
constexpr const char* kAllowedSweeps =
    " (a CSV sweep begins with a header row naming its frequency column with the unit, "
    "R or Rs, and X or Xs: Freq(Hz),R,X; a Touchstone sweep with comments, an option line "
    "or data)";

void read_analyzer_csv(Lines& lines, std::string_view name, Sweep& out) {
  SampleSink sink(name, out, &lines);

  // The header: the first line that is not blank or a note, or a '#' line
  // that names the columns; a row of numbers when there is none.
  std::string_view line, header;
  std::optional<double> reference;
  bool found = false, headerless = false;
  while (lines.next(line)) {
    std::string_view body = trimmed(line);
    if (body.empty()) continue;
    if (names_columns_line(body)) {
      header = header_of_hash_line(body);
      found = true;
      break;
    }
    if (body[0] == '#' || body[0] == '!') {
      if (std::optional<double> r = reference_named(body)) reference = r;
      continue;
    }
    header = body;
    found = true;
    headerless = numbers_separated(body);
    break;
  }
  if (!found) throw Refusal{lines.end_line(), 1, "no samples: the sweep holds no data"};
  const std::size_t header_line = lines.number();
  const std::string_view header_text = line;  // the whole line, for columns

  std::vector<std::string_view> fields;
  Pair pair = Pair::rx;
  double per_mhz = 1;
  bool unit_named = true, radians = false;
  std::size_t freq_column = 1;  // where the frequency column's name stands
  char separator = 0;
  std::string freq_name;
  // Where the columns read stand: the frequency, then R and X, or S11's
  // two parts, and S11's reference impedance.
  std::size_t at_freq = 0, at_a = 1, at_b = 2, at_reference = Columns::kNone;
  std::size_t named = 0;  // the fields of the header row
  if (headerless) {
    separator = header.find(';') != std::string_view::npos ? ';' : ',';
    sink.notice(header_line, column_of(header_text, header.data()),
                "no header row: each row is read as MHz, R and X ohms", true);
  } else {
    separator = separator_of(header);
    split(header, separator, fields);
    named = fields.size();
    Columns columns(fields, &radians);
    if (separator == kSpaces && !(columns.has(Kind::freq) && columns.impedance()))
      // Without a comma, a semicolon or a tab, only names that make a
      // header are taken for one.
      refuse(header_line, header_text, header.data(),
             "not a sweep: no field separator (comma, semicolon, tab, or spaces between "
             "quoted names) in the first row" +
                 std::string(kAllowedSweeps));
    std::vector<Kind> used;
    if (columns.has(Kind::r) && columns.has(Kind::x)) {
      pair = Pair::rx;
      used = {Kind::r, Kind::x};
    } else if (columns.has(Kind::s_re) && columns.has(Kind::s_im)) {
      pair = Pair::s_ri;
      used = {Kind::s_re, Kind::s_im};
    } else if (columns.has(Kind::s_db) && columns.has(Kind::s_phase)) {
      pair = Pair::s_db;
      used = {Kind::s_db, Kind::s_phase};
    } else if (columns.has(Kind::s_mag) && columns.has(Kind::s_phase)) {
      pair = Pair::s_ma;
      used = {Kind::s_mag, Kind::s_phase};
    } else {
      const char* start = header.data();
      if (number_of(fields[0]))
        refuse(header_line, header_text, start,
               "the first row is not a header" + std::string(kAllowedSweeps));
      const bool some_s = columns.has(Kind::s_re) || columns.has(Kind::s_im) ||
                          columns.has(Kind::s_db) || columns.has(Kind::s_mag) ||
                          columns.has(Kind::s_phase);
      const bool phase_alone = columns.has(Kind::s_phase) && !columns.has(Kind::s_db) &&
                               !columns.has(Kind::s_mag) && !columns.has(Kind::s_re) &&
                               !columns.has(Kind::s_im);
      if (columns.has(Kind::freq) && phase_alone && !columns.has(Kind::r) &&
          !columns.has(Kind::x)) {
        // Most often an impedance as |Z| and its phase.
        const std::string_view phase = fields[columns.of(Kind::s_phase)];
        refuse(header_line, header_text, phase.data(),
               "a phase column, " + text::quoted(phase) +
                   ", without S11's dB or magnitude beside it (S11 is read from its dB or "
                   "magnitude and its phase, or from its real and imaginary parts; an "
                   "impedance from R and X columns, not from its magnitude and phase)");
      }
      if (columns.has(Kind::freq) && some_s && !columns.has(Kind::r) && !columns.has(Kind::x))
        refuse(header_line, header_text, start,
               "an S11 column without its pair in the header row (S11 is read from its real "
               "and imaginary parts, S11_Real and S11_Imaginary, or from its dB or magnitude "
               "and its phase)");
      refuse(header_line, header_text, start,
             std::string("no ") +
                 (!columns.has(Kind::freq) ? "frequency"
                  : !columns.has(Kind::r)  ? "resistance"
                                           : "reactance") +
                 " column in the header row" + kAllowedSweeps);
    }
    if (!columns.has(Kind::freq))
      refuse(header_line, header_text, header.data(),
             "no frequency column in the header row" + std::string(kAllowedSweeps));
    used.insert(used.begin(), Kind::freq);
    if (pair != Pair::rx) used.push_back(Kind::reference);
    // A column read twice is refused; one of a kind not read is not.
    const char* names[] = {"frequency",     "resistance",    "reactance",
                           "S11 real",      "S11 imaginary", "S11 dB",
                           "S11 magnitude", "S11 phase",     "reference impedance"};
    for (std::size_t u = 0; u < used.size(); ++u) {
      const std::vector<std::size_t>& all = columns.all(used[u]);
      if (all.size() < 2) continue;
      const Kind k = used[u];
      const char* what = k == Kind::freq      ? names[0]
                         : k == Kind::r       ? names[1]
                         : k == Kind::x       ? names[2]
                         : k == Kind::s_re    ? names[3]
                         : k == Kind::s_im    ? names[4]
                         : k == Kind::s_db    ? names[5]
                         : k == Kind::s_mag   ? names[6]
                         : k == Kind::s_phase ? names[7]
                                              : names[8];
      refuse(header_line, header_text, fields[all[1]].data(),
             std::string("a second ") + what + " column: " + text::quoted(fields[all[1]]) +
                 " after " + text::quoted(fields[all[0]]));
    }
    at_freq = columns.of(Kind::freq);
    at_a = columns.of(used[1]);
    at_b = columns.of(used[2]);
    if (pair != Pair::rx && columns.has(Kind::reference))
      at_reference = columns.of(Kind::reference);
    per_mhz = per_mhz_of(fields[at_freq]);
    freq_column = column_of(header_text, fields[at_freq].data());
    freq_name = text::quoted(fields[at_freq]);
    if (per_mhz == 0) {
      // A frequency column that names no unit is in hertz, as the
      // analyzers that write one mean it (and refused below where its
      // values cannot be).
      per_mhz = 1e6;
      unit_named = false;
      sink.notice(header_line, freq_column,
                  "the frequency column " + freq_name + " names no unit: it is read as Hz", true);
    }
    if (pair != Pair::rx && at_reference == Columns::kNone) {
      if (!reference)
        for (std::string_view f : fields)
          if ((reference = reference_named(f))) break;
      if (!reference)
        sink.notice(header_line, column_of(header_text, header.data()),
                    "S11 is read against 50 ohms: no column or line names its reference", true);
    }
  }

  std::size_t needed = std::max({at_freq, at_a, at_b}) + 1;
  if (at_reference != Columns::kNone) needed = std::max(needed, at_reference + 1);
  std::string decimal;  // a field with its decimal comma made a point
  char row_separator = 0;
  // Where commas do not separate the fields (semicolons, tabs, spaces), a
  // comma in a number is its decimal mark, as a spreadsheet writes it in
  // many languages.
  auto number = [&](std::size_t n, std::string_view row, std::string_view field) {
    std::string_view word = field;
    if (row_separator != ',' && field.find(',') != std::string_view::npos) {
      decimal.assign(field);
      for (char& c : decimal)
        if (c == ',') c = '.';
      word = decimal;
    }
    std::optional<double> v = number_of(word);
    if (!v) refuse(n, row, field.data(), text::quoted(field) + " is not a number");
    return *v;
  };
  auto take_row = [&](std::size_t n, std::string_view row) {
    if (row_separator == 0) {
      // The rows' separator, from the first: the header's where the row
      // holds it (an export may write "#Frequency(MHz);R;X" over rows of
      // commas), else the first the row holds.
      std::string_view r = trimmed(row);
      if (separator == kSpaces || r.find(separator) != std::string_view::npos)
        row_separator = separator;
      else if (r.find(';') != std::string_view::npos)
        row_separator = ';';
      else if (r.find(',') != std::string_view::npos)
        row_separator = ',';
      else if (r.find('\t') != std::string_view::npos)
        row_separator = '\t';
      else
        row_separator = kSpaces;
    }
    split(row, row_separator, fields);
    if (headerless) drop_closing_separator(fields);
    if (headerless && fields.size() != 3)
      refuse(n, row, fields.size() < 3 ? row.data() + row.size() : fields[3].data(),
             "a sweep without a header row is read as MHz, R and X: three numbers a row; this "
             "one holds " +
                 std::to_string(fields.size()) + " (a header row names other columns)");
    if (fields.size() == 1 && needed > 1)
      // A row of one field: another separator than the rows before it.
      refuse(n, row, row.data() + row.size(),
             std::string("this row has no ") +
                 (row_separator == ','    ? "comma"
                  : row_separator == ';'  ? "semicolon"
                  : row_separator == '\t' ? "tab"
                                          : "space") +
                 " between its fields; the header names " + std::to_string(needed) +
                 " fields or more");
    if (fields.size() < needed)
      refuse(n, row, row.data() + row.size(),
             "this row has " + std::to_string(fields.size()) + " fields; the header names " +
                 std::to_string(needed) + " or more");
    // A field beyond the header's is no column of it: most often a decimal
    // comma between fields of commas, which would shift every value.
    for (std::size_t i = named; !headerless && i < fields.size(); ++i)
      if (!fields[i].empty())
        refuse(n, row, fields[i].data(),
               "this row has " + std::to_string(fields.size()) + " fields; the header names " +
                   std::to_string(named) +
                   " (a decimal comma? between fields of commas the decimal mark is a point)");
    const std::string_view f_field = fields[at_freq];
    const double f = number(n, row, f_field);
    const double f_mhz = per_mhz == 1e-3 ? f * 1e3 : f / per_mhz;
    if (pair == Pair::rx) {
      const double rv = number(n, row, fields[at_a]);
      const double xv = number(n, row, fields[at_b]);
      sink.add(f_mhz, rv, xv, n, row, f_field.data());
      return;
    }
    double r0 = reference ? *reference : 50;
    if (at_reference != Columns::kNone) {
      const std::string_view field = fields[at_reference];
      r0 = number(n, row, field);
      if (!(r0 > 0)) refuse(n, row, field.data(), "a reference impedance is a number above 0");
    }
    double re = 0, im = 0, mag2 = 0;
    if (pair == Pair::s_ri) {
      re = number(n, row, fields[at_a]);
      im = number(n, row, fields[at_b]);
      mag2 = re * re + im * im;
    } else {
      const std::string_view m_field = fields[at_a];
      const double m = number(n, row, m_field);
      if (pair == Pair::s_ma && m < 0)
        refuse(n, row, m_field.data(), "a magnitude is not negative");
      const double mag = pair == Pair::s_db ? std::pow(10.0, m / 20) : m;
      const double phase = number(n, row, fields[at_b]);
      const double angle = radians ? phase : phase * (vespad::kPi / 180);
      re = mag * std::cos(angle);
      im = mag * std::sin(angle);
      mag2 = mag * mag;
    }
    double r = 0, x = 0;
    z_of_s(re, im, mag2, r0, r, x);
    sink.add(f_mhz, r, x, n, row, f_field.data(), mag2);
  };
  if (headerless) take_row(header_line, header_text);
  // The common row, three numbers and the columns read no others, read
  // straight from the text once the first row has shown the separator;
  // any other row by take_row.
  const bool three = (headerless || named == 3) && needed == 3 && at_reference == Columns::kNone &&
                     (pair == Pair::rx || pair == Pair::s_ri);
  const double r0 = reference ? *reference : 50;
  double v[3];
  const char* at[3];
  while (true) {
    while (three && row_separator != 0 &&
           lines.next_numbers(v, at, line, row_separator == kSpaces ? 0 : row_separator)) {
      const double f = v[at_freq];
      const double f_mhz = per_mhz == 1e-3 ? f * 1e3 : f / per_mhz;
      if (pair == Pair::rx) {
        sink.add(f_mhz, v[at_a], v[at_b], lines.number(), line, at[at_freq]);
      } else {
        const double re = v[at_a], im = v[at_b], mag2 = re * re + im * im;
        double r = 0, x = 0;
        z_of_s(re, im, mag2, r0, r, x);
        sink.add(f_mhz, r, x, lines.number(), line, at[at_freq], mag2);
      }
    }
    if (!lines.next(line)) break;
    if (comment_or_blank(line)) continue;
    take_row(lines.number(), line);
  }
  // Values that cannot be hertz: the whole sweep, as Hz, below the lowest
  // frequency a load point may have.
  if (!unit_named && sink.written() > 0 && sink.last_freq() < vespad::kLoadFreqLimit.low)
    throw Refusal{header_line, freq_column,
                  "the frequency column " + freq_name +
                      " names no unit, and as Hz its values (up to " +
                      shown_number(sink.last_freq() * 1e6) + " Hz) lie below every load point (" +
                      shown_number(vespad::kLoadFreqLimit.low) +
                      " MHz and up): name its unit, as in \"Frequency (MHz)\" (Hz, kHz, MHz or "
                      "GHz)"};
  sink.finish(lines.end_line());
}

}  // namespace measure::detail
