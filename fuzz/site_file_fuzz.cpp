// The site file reader on any bytes: either a refusal with a position whose
// text no terminal would act on, or a site the calculation accepts that
// survives a round trip through the writer bit for bit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "array/site_design.h"
#include "array/solve.h"
#include "store/site_file.h"
#include "text/escape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vespad::array::Site site;
  std::string error;
  if (!store::parse_site(text, "fuzz.toml", site, error)) {
    // "fuzz.toml:LINE:COLUMN: what is wrong"
    if (error.rfind("fuzz.toml:", 0) != 0 || error.find(": ", 10) == std::string::npos)
      std::abort();
    for (char c : error)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    if (text::escaped(error) != error) std::abort();
    return 0;
  }
  if (!vespad::array::site_problem(site).empty()) std::abort();
  // A text read as a site is one the program tells from a network file.
  if (!store::is_site_text(text)) std::abort();
  for (const auto& t : site.towers)
    for (const std::string* p : {&t.tuning_file, &t.phasing_file})
      if (!p->empty() && !store::network_path_problem(*p).empty()) std::abort();
  std::string written = store::format_site(site);
  vespad::array::Site back;
  if (!store::parse_site(written, "fuzz.toml", back, error)) std::abort();
  if (!(back == site) || store::format_site(back) != written) std::abort();
  (void)vespad::array::operating_point(site);
  (void)vespad::array::solve(site, site.power_w);
  (void)vespad::array::design_site(site);
  (void)vespad::array::sensitivity(site);
  return 0;
}
