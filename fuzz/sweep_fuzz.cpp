// The sweep readers on any bytes: either a refusal with a position, or a
// sweep whose samples strictly increase in frequency, are finite and have no
// negative resistance, and between which the impedance stays within its
// neighbours' range.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "measure/sweep.h"
#include "measure/sweep_text.h"

namespace {

// "fuzz.s1p:LINE:COLUMN: what", LINE and COLUMN numbers from 1.
bool well_formed(const std::string& error) {
  const std::string_view prefix = "fuzz.s1p:";
  if (error.rfind(prefix, 0) != 0) return false;
  std::size_t at = prefix.size();
  for (int field = 0; field < 2; ++field) {
    const std::size_t begin = at;
    while (at < error.size() && error[at] >= '0' && error[at] <= '9') ++at;
    if (at == begin || error[begin] == '0' || at == error.size() || error[at] != ':') return false;
    ++at;
  }
  return error.compare(at, 1, " ") == 0 && error.size() > at + 1;
}

bool between(double v, double a, double b) {
  return v >= std::min(a, b) - 1e-9 * std::abs(a) - 1e-9 * std::abs(b) - 1e-300 &&
         v <= std::max(a, b) + 1e-9 * std::abs(a) + 1e-9 * std::abs(b) + 1e-300;
}

}  // namespace

// The text in pieces of `piece` bytes, as a file is read.
class PieceSource : public measure::SweepSource {
 public:
  PieceSource(std::string_view text, std::size_t piece) : text_(text), piece_(piece) {}
  long read(char* into, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, text_.size() - given_});
    std::memcpy(into, text_.data() + given_, n);
    given_ += n;
    return static_cast<long>(n);
  }
  std::string failure() const override { return "failed"; }

 private:
  std::string_view text_;
  std::size_t piece_, given_ = 0;
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The readers' fast conversion of a plain decimal is from_chars' own.
  double fast = 0;
  if (const char* after = measure::detail::plain_decimal(text.data(), text.data() + size, fast)) {
    double slow = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + size, slow);
    if (read.ec != std::errc() || read.ptr != after ||
        std::bit_cast<std::uint64_t>(fast) != std::bit_cast<std::uint64_t>(slow))
      std::abort();
  }
  const outcome::Expected<measure::Sweep> whole = measure::read_sweep(text, "fuzz.s1p");
  const bool read = whole.has_value();
  const measure::Sweep sweep = whole.value_or(measure::Sweep{});
  const std::string error = read ? "" : whole.error().text;
  // Read in pieces (of a size the text's length picks), it reads the same.
  PieceSource source(text, 1 + size % 13);
  const outcome::Expected<measure::Sweep> in_pieces = measure::read_sweep(source, size, "fuzz.s1p");
  const measure::Sweep pieces = in_pieces.value_or(measure::Sweep{});
  if (in_pieces.has_value() != read || (read ? "" : in_pieces.error().text) != error ||
      (!read && (in_pieces.error().code != whole.error().code ||
                 in_pieces.error().where != whole.error().where)) ||
      pieces.samples != sweep.samples || pieces.notices != sweep.notices ||
      pieces.reading_notices != sweep.reading_notices || pieces.left_out != sweep.left_out ||
      pieces.first_left_out != sweep.first_left_out)
    std::abort();
  if (!read) {
    if (!well_formed(error)) std::abort();
    return 0;
  }
  const auto& s = sweep.samples;
  if (s.empty() || s.size() + sweep.left_out > measure::kMaxSamples) std::abort();
  if (sweep.notices.size() > measure::kMaxNotices) std::abort();
  for (const std::string& notice : sweep.notices)
    if (notice.rfind("fuzz.s1p:", 0) != 0) std::abort();
  // Each reading notice is one of the notices too.
  if (sweep.reading_notices.size() > measure::kMaxNotices) std::abort();
  for (const std::string& notice : sweep.reading_notices)
    if (notice.rfind("fuzz.s1p:", 0) != 0) std::abort();
  if ((sweep.left_out > 0) != (sweep.first_left_out.line > 0)) std::abort();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!std::isfinite(s[i].freq_mhz) || !std::isfinite(s[i].r) || !std::isfinite(s[i].x) ||
        s[i].r < 0 || s[i].freq_mhz < 0)
      std::abort();
    if (i > 0 && !(s[i].freq_mhz > s[i - 1].freq_mhz)) std::abort();
  }
  for (std::size_t i = 0; i < s.size() && i < 64; ++i) {
    // A sample's own frequency gives its own impedance.
    const outcome::Expected<measure::Impedance> own =
        measure::impedance_at(sweep, "fuzz.s1p", s[i].freq_mhz);
    if (!own || own->r != s[i].r || own->x != s[i].x) std::abort();
    if (i == 0) continue;
    const double mid = s[i - 1].freq_mhz + (s[i].freq_mhz - s[i - 1].freq_mhz) / 2;
    const outcome::Expected<measure::Impedance> z = measure::impedance_at(sweep, "fuzz.s1p", mid);
    if (!z || !between(z->r, s[i - 1].r, s[i].r) || !between(z->x, s[i - 1].x, s[i].x) || z->r < 0)
      std::abort();
  }
  const double above = std::nextafter(s.back().freq_mhz, INFINITY);
  const outcome::Expected<measure::Impedance> beyond =
      measure::impedance_at(sweep, "fuzz.s1p", above);
  if (beyond || beyond.error().code != outcome::ErrorCode::out_of_range) std::abort();
  return 0;
}
