#include "screen/sweep_notices.h"

#include "console/screen.h"
#include "screen/status_line.h"
#include "text/screen_text.h"

namespace vespad {

void show_sweep_notices(const measure::Sweep& sweep, const std::string& name) {
  for (const std::string& notice : sweep.reading_notices)
    show_notice(text::pc_text_of_utf8(notice, '?'));
  const std::string summary = measure::left_out_summary(sweep, name, con::kCols - 1);
  if (!summary.empty()) show_notice(text::pc_text_of_utf8(summary, '?'));
}

}  // namespace vespad
