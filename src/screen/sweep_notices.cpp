#include "screen/sweep_notices.h"

#include "console/screen.h"
#include "screen/status_line.h"
#include "text/escape.h"
#include "text/screen_text.h"

namespace vespad {
namespace {

constexpr std::size_t kWidth = con::kCols - 1;  // row 25 keeps column 80 blank

// A reading notice ("NAME:LINE:COLUMN: what", UTF-8) in the PC's codes for
// row 25: where it is too long, the sweep's name that begins it is
// shortened from the left with "...", so that what it says shows whole.
std::string fitted(const std::string& notice, const std::string& name) {
  std::string text = text::pc_text_of_utf8(notice, '?');
  const std::string shown = text::pc_text_of_utf8(text::escaped(name), '?');
  if (text.size() <= kWidth || text.compare(0, shown.size(), shown) != 0) return text;
  const std::string rest = text.substr(shown.size());
  if (rest.size() + 3 >= kWidth) return "..." + rest;
  return "..." + shown.substr(shown.size() - (kWidth - rest.size() - 3)) + rest;
}

}  // namespace

void show_sweep_notices(const measure::Sweep& sweep, const std::string& name) {
  for (const std::string& notice : sweep.reading_notices) show_notice(fitted(notice, name));
  const std::string summary = measure::left_out_summary(sweep, name, kWidth);
  if (!summary.empty()) show_notice(text::pc_text_of_utf8(summary, '?'));
}

}  // namespace vespad
