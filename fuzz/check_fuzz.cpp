// vespad --check on any network file the reader takes: a status of 0, 1 or
// 2 that its verdict says in words, a reason exactly when it cannot say,
// and a table a script can read: every row splits at blanks into the
// heading's fields, each figure ending where its heading ends, however wide
// (a carrier of 500 MHz, a VSWR of 1e17), and nothing a terminal would act
// on. The band's own figures are checked against first principles in the
// unit tests; here, that no network breaks the form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/check.h"
#include "model/model.h"
#include "store/network_file.h"

namespace {

// Each word of `line` with the column just after its end.
std::vector<std::pair<std::string, std::size_t>> fields_of(const std::string& line) {
  std::vector<std::pair<std::string, std::size_t>> out;
  for (std::size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
    std::size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    out.emplace_back(line.substr(at, end - at), end);
    at = line.find_first_not_of(' ', end);
  }
  return out;
}

bool starts_with(const std::string& text, std::string_view start) {
  return text.compare(0, start.size(), start) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vespad::Model model;
  std::string error;
  if (!store::parse_network(text, "fuzz.toml", model, error)) return 0;
  // The sweep it names is missing, so that the load points stand in as the
  // file kept them (and the name, text from outside, reaches the reason).
  model.sweep = {};
  if (!model.measurement.empty()) {
    model.sweep.why = outcome::Error::at(outcome::ErrorCode::not_found, model.measurement,
                                         ": No such file or directory");
  }
  vespad::CheckOutcome out = vespad::check_band(model, "fuzz.toml");
  if (out.status < 0 || out.status > 2) std::abort();
  if ((out.status == 2) != !out.why_not.empty()) std::abort();
  for (char c : out.table + out.why_not)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) std::abort();
  if (out.table.empty()) {
    if (out.status != 2) std::abort();  // no band
    return 0;
  }
  std::vector<std::string> lines;
  std::istringstream in(out.table);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.size() < 4) std::abort();  // heading, columns, a row, the verdict
  const std::string& verdict = lines.back();
  const char* says = out.status == 0 ? "pass: " : out.status == 1 ? "FAIL: " : "cannot say: ";
  if (!starts_with(verdict, says)) std::abort();
  if (out.status == 2 && verdict != "cannot say: " + out.why_not) std::abort();

  auto heading = fields_of(lines[1]);
  if (heading.size() != 7) std::abort();
  for (std::size_t k = 2; k + 1 < lines.size(); ++k) {
    auto row = fields_of(lines[k]);
    if (row.size() < 7 || row.size() > 9) std::abort();
    for (std::size_t j = 0; j < 6; ++j)
      if (row[j].second != heading[j].second) std::abort();
    const std::string& result = row[6].first;
    if (result != "pass" && result != "FAIL" && result != "none" && result != "--") std::abort();
    for (std::size_t j = 7; j < row.size(); ++j)
      if (row[j].first != "kept" && row[j].first != "extrapolated") std::abort();
  }
  return 0;
}
