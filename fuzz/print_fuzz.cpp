// vespad --print of any network file the reader takes, each page: hard
// copies of 25 lines of at most 80 characters of UTF-8 with nothing a
// terminal would act on, the data screen's row 2 naming the file, row 25
// the dated footer, a form feed after each; and the same text whatever was
// printed before (the drawing reads nothing but the model). What the cells say is checked
// against a run of the program in the unit tests; here, that no network
// breaks the form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "batch/print.h"
#include "model/model.h"
#include "pages/details_page.h"
#include "store/network_file.h"
#include "text/utf8.h"

namespace {

constexpr const char* kName = "fuzz.toml";

// One hard copy of `text` from `at`: its 25 lines and form feed checked
// (row 2 naming the file on the data screen); returns where the next begins.
std::size_t check_copy(const std::string& text, std::size_t at, bool data_screen) {
  for (int row = 1; row <= 25; ++row) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) std::abort();
    const std::string_view line(text.data() + at, end - at);
    std::size_t chars = 0;
    for (std::size_t i = 0; i < line.size(); ++chars) {
      const text::Decoded d = text::decode_utf8(line, i);
      if (!d.valid || d.code_point < 0x20 || d.code_point == 0x7F) std::abort();
      if (d.code_point >= 0x80 && d.code_point < 0xA0) std::abort();  // C1 controls
      i += d.length;
    }
    if (chars > 80) std::abort();
    if (data_screen && row == 2 && line.substr(0, std::string_view(kName).size()) != kName)
      std::abort();
    if (row == 25 && line.substr(0, 7) != "vespad ") std::abort();
    at = end + 1;
  }
  if (at >= text.size() || text[at] != '\f') std::abort();
  return at + 1;
}

const bool kSetUp = [] {
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // one date for every copy
  vespad::add_pages_to_print();
  return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!kSetUp) std::abort();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vespad::Model model;
  std::string error;
  if (!store::parse_network(text, kName, model, error)) return 0;
  // The sweep it names is missing: the load points stand in as the file
  // kept them, and row 2 marks it.
  model.sweep = {};
  if (!model.measurement.empty()) {
    model.sweep.why = outcome::Error::at(outcome::ErrorCode::not_found, model.measurement,
                                         ": No such file or directory");
  }
  for (const char* page : {"data", "chart", "band", "details"}) {
    const std::string printed = vespad::print_text(model, kName, page);
    const int copies = std::string_view(page) == "details" ? vespad::kDetailsPages : 1;
    std::size_t at = 0;
    for (int k = 0; k < copies; ++k) at = check_copy(printed, at, std::string_view(page) == "data");
    if (at != printed.size()) std::abort();
    // Another network printed in between changes nothing of this one's.
    (void)vespad::print_text(vespad::Model{}, "other.toml", page);
    if (vespad::print_text(model, kName, page) != printed) std::abort();
  }
  return 0;
}
