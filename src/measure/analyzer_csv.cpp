// The CSV an analyzer exports: a header row naming the columns, then one
// row a sample.
#include <algorithm>
#include <string>
#include <vector>

#include "measure/sweep_text.h"
#include "text/escape.h"

namespace measure::detail {

namespace {

// The fields of a row, each trimmed and without its surrounding quotes (a
// quoted field may hold the separator).
void split(std::string_view line, char separator, std::vector<std::string_view>& fields) {
  fields.clear();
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

// How many of the column's unit a megahertz is, from its name: 0 if it
// names none.
double per_mhz_of(std::string_view field) {
  const std::string name = lower(field);
  std::size_t at = name.find("hz");
  if (at == std::string::npos) return 0;
  const char before = at > 0 ? name[at - 1] : ' ';
  return before == 'k' ? 1e3 : before == 'm' ? 1 : before == 'g' ? 1e-3 : 1e6;
}

// Analyzers write notes before the header and between rows on lines of
// their own that begin with '#' or '!'.
bool comment_or_blank(std::string_view line) {
  std::string_view body = trimmed(line);
  return body.empty() || body[0] == '#' || body[0] == '!';
}

struct Column {
  std::size_t index = 0;
  bool found = false;
};

}  // namespace

void read_analyzer_csv(std::string_view text, std::string_view name, Sweep& out) {
  Lines lines(text);
  SampleSink sink(name, out);
  std::string_view header;
  while (lines.next(header))
    if (!comment_or_blank(header)) break;
  const std::size_t header_line = lines.number();
  const char separator = header.find(';') != std::string_view::npos    ? ';'
                         : header.find(',') != std::string_view::npos  ? ','
                         : header.find('\t') != std::string_view::npos ? '\t'
                                                                       : '\0';
  const char* allowed =
      " (a CSV sweep begins with a header row naming its frequency column with the unit, "
      "R or Rs, and X or Xs: Freq(Hz),R,X; a Touchstone sweep with comments, an option line "
      "or data)";
  if (separator == '\0')
    refuse(header_line, header, trimmed(header).data(),
           "not a sweep: no field separator (comma, semicolon or tab) in the first row" +
               std::string(allowed));

  std::vector<std::string_view> fields;
  split(header, separator, fields);
  Column freq, r, x;
  double per_mhz = 0;
  auto claim = [&](Column& column, std::size_t i, const char* what) {
    if (column.found)
      refuse(header_line, header, fields[i].data(),
             std::string("a second ") + what + " column: " + text::quoted(fields[i]) + " after " +
                 text::quoted(fields[column.index]));
    column = {i, true};
  };
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string base = base_of(fields[i]), whole = lower(fields[i]);
    if (base.rfind("freq", 0) == 0 || base == "f" || whole == "hz" || whole == "khz" ||
        whole == "mhz" || whole == "ghz") {
      claim(freq, i, "frequency");
      per_mhz = per_mhz_of(fields[i]);
      if (per_mhz == 0)
        refuse(header_line, header, fields[i].data(),
               "the frequency column " + text::quoted(fields[i]) +
                   " names no unit (its name says Hz, kHz, MHz or GHz)");
    } else if (base == "r" || base == "rs" || base == "resistance") {
      claim(r, i, "resistance");
    } else if (base == "x" || base == "xs" || base == "reactance") {
      claim(x, i, "reactance");
    }
  }
  if (!freq.found || !r.found || !x.found) {
    const char* start = trimmed(header).data();
    if (number_of(fields[0]))
      refuse(header_line, header, start, "the first row is not a header" + std::string(allowed));
    refuse(header_line, header, start,
           std::string("no ") +
               (!freq.found ? "frequency"
                : !r.found  ? "resistance"
                            : "reactance") +
               " column in the header row" + allowed);
  }

  const std::size_t needed = std::max(freq.index, std::max(r.index, x.index)) + 1;
  std::string decimal;  // a field with its decimal comma made a point
  auto number = [&](std::size_t n, std::string_view line, std::string_view field) {
    std::string_view word = field;
    if (separator == ';' && field.find(',') != std::string_view::npos) {
      decimal.assign(field);
      for (char& c : decimal)
        if (c == ',') c = '.';
      word = decimal;
    }
    std::optional<double> v = number_of(word);
    if (!v) refuse(n, line, field.data(), text::quoted(field) + " is not a number");
    return *v;
  };
  std::string_view line;
  while (lines.next(line)) {
    if (comment_or_blank(line)) continue;
    const std::size_t n = lines.number();
    split(line, separator, fields);
    if (fields.size() < needed)
      refuse(n, line, line.data() + line.size(),
             "this row has " + std::to_string(fields.size()) + " fields; the header names " +
                 std::to_string(needed) + " or more");
    const double f = number(n, line, fields[freq.index]);
    const double rv = number(n, line, fields[r.index]);
    const double xv = number(n, line, fields[x.index]);
    sink.add(per_mhz == 1e-3 ? f * 1e3 : f / per_mhz, rv, xv, n, line, fields[freq.index].data());
  }
  sink.finish(lines.end_line());
}

}  // namespace measure::detail
