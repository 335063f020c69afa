#include "screen/sweep_notices.h"

#include <algorithm>
#include <string_view>

#include "console/screen.h"
#include "screen/status_line.h"
#include "text/screen_text.h"

namespace vespad {
namespace {

constexpr std::size_t kWidth = con::kCols - 1;  // row 25 keeps column 80 blank

// A reading notice ("NAME:LINE:COLUMN: what", UTF-8) of a sweep whose name
// it shows as `name` in the PC's codes for row 25: where it is too long,
// that name, which begins it, is shortened from the left with "...", so
// that what it says shows whole.
std::string fitted(const std::string& notice, const std::string& name) {
  const std::string shown = text::pc_text_of_utf8(name, '?');
  const std::string_view after =
      std::string_view(notice).substr(std::min(name.size(), notice.size()));
  const std::string rest = text::pc_text_of_utf8(after, '?');
  if (shown.size() + rest.size() <= kWidth) return shown + rest;
  if (rest.size() + 3 >= kWidth) return "..." + rest;
  return "..." + shown.substr(shown.size() - (kWidth - rest.size() - 3)) + rest;
}

}  // namespace

void show_sweep_notices(const measure::Sweep& sweep, const std::string& name) {
  for (const std::string& notice : sweep.reading_notices)
    show_notice(fitted(notice, sweep.shown_name));
  const std::string summary = measure::left_out_summary(sweep, name, kWidth);
  if (!summary.empty()) show_notice(text::pc_text_of_utf8(summary, '?'));
}

}  // namespace vespad
