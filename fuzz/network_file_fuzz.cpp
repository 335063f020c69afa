// The network file reader on any bytes: either a refusal with a position
// whose text no terminal would act on (no control character of the file
// comes through), or a model that keeps the program's invariants and survives a round trip
// through the writer bit for bit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/model.h"
#include "model/network.h"
#include "store/network_file.h"
#include "text/escape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vespad::Model model;
  std::string error;
  if (!store::parse_network(text, "fuzz.toml", model, error)) {
    // "fuzz.toml:LINE:COLUMN: what is wrong"
    if (error.rfind("fuzz.toml:", 0) != 0 || error.find(": ", 10) == std::string::npos)
      std::abort();
    for (char c : error)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    if (text::escaped(error) != error) std::abort();  // a C1 code or a stray byte
    return 0;
  }
  if (!vespad::check_invariants(model).empty()) std::abort();
  vespad::set_draft(model);
  if (!(vespad::draft_model() == model)) std::abort();  // the label fits label[]
  std::string written = store::format_network(model);
  vespad::Model back;
  if (!store::parse_network(written, "fuzz.toml", back, error)) std::abort();
  if (!(back == model) || store::format_network(back) != written) std::abort();
  return 0;
}
