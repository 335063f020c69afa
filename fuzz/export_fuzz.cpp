// The writers on any network a file can hold: a network file's reader on
// any bytes, then every writer on what it accepts. Each either refuses with
// one line of text, or writes a file whose every number is finite and reads
// back: the two-port's lines of nine numbers at increasing frequencies, the
// one-port read back whole by the sweep reader, the subcircuit's and the
// deck's element lines of a name, two nodes and a value.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "band/measured_load.h"
#include "export/spice.h"
#include "export/subject.h"
#include "export/touchstone.h"
#include "measure/sweep.h"
#include "model/model.h"
#include "store/network_file.h"

namespace {

void check_error(const std::string& error) {
  if (error.empty()) std::abort();
  for (char c : error)
    if (c == '\n') std::abort();
}

// The data lines (neither blank nor a comment nor the option line) as
// numbers, each finite and written whole.
std::vector<std::vector<double>> data_lines(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    std::istringstream words(line);
    std::vector<double> row;
    for (std::string w; words >> w;) {
      double v = 0;
      auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
      if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v)) std::abort();
      row.push_back(v);
    }
    rows.push_back(row);
  }
  return rows;
}

void check_spice(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '*' || line[0] == '.') continue;
    if (line.rfind("set ", 0) == 0) continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    char kind = w.empty() ? 0 : w[0][0];
    if (kind == 'X' || kind == 'I') continue;
    if (w.size() != 4 || w[1] == w[2]) std::abort();
    double v = 0;
    auto [end, ec] = std::from_chars(w[3].data(), w[3].data() + w[3].size(), v);
    if (ec != std::errc() || end != w[3].data() + w[3].size() || !std::isfinite(v)) std::abort();
    if (kind == 'V'
            ? v != 0
            : !(v >= vespad::exports::kSpiceSmallest && v <= vespad::exports::kSpiceLargest))
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vespad::Model model;
  std::string error;
  if (!store::parse_network(text, "fuzz.toml", model, error)) return 0;
  namespace ex = vespad::exports;
  ex::Subject s = ex::subject_of_network(model, "fuzz.toml");
  std::vector<double> freqs = ex::default_frequencies(s);
  if (freqs.empty()) freqs = {0.5, 1.0, 500.0};

  for (bool with_line : {false, true}) {
    ex::Written w;
    if (!ex::s2p_text(s, freqs, with_line, w, error)) {
      check_error(error);
      continue;
    }
    // The frequencies in order, those left out named in a notice.
    std::vector<std::vector<double>> rows = data_lines(w.text);
    if (rows.empty() || (rows.size() < freqs.size()) != !w.notices.empty()) std::abort();
    std::size_t next = 0;
    for (const std::vector<double>& row : rows) {
      if (row.size() != 9) std::abort();
      while (next < freqs.size() && freqs[next] != row[0]) ++next;
      if (next++ == freqs.size()) std::abort();
      for (std::size_t e = 1; e < 9; ++e)
        if (std::fabs(row[e]) > 1 + 1e-9) std::abort();  // a passive network's S
    }
  }

  ex::Written w;
  if (ex::s1p_text(s, freqs, w, error)) {
    outcome::Expected<measure::Sweep> read = measure::read_sweep(w.text, "back");
    if (!read) std::abort();
    const measure::Sweep& back = *read;
    if (back.left_out != 0 || back.samples.size() != data_lines(w.text).size()) std::abort();
    for (const std::string& notice : w.notices) check_error(notice);
  } else {
    check_error(error);
  }

  for (bool deck : {false, true}) {
    std::string spice;
    if (ex::spice_text(s, deck, spice, error))
      check_spice(spice);
    else
      check_error(error);
  }
  return 0;
}
