#include "console/render.h"

#include <wchar.h>

#include <algorithm>

#include "console/screen.h"
#include "text/cp437.h"
#include "text/screen_text.h"

namespace con {

char32_t cell_glyph(std::uint16_t code, bool utf8) {
  if (code >= 32 && code < 127) return code;
  // A character the locale does not give one column (wide, combining,
  // unassigned) would push the rest of its row out of place.
  if (code >= kFirstUnicodeCode)
    return utf8 && ::wcwidth(static_cast<wchar_t>(code)) == 1 ? char32_t{code} : U'?';
  if (!utf8) return static_cast<unsigned char>(text::pc_ascii(static_cast<std::uint8_t>(code)));
  return text::cell_glyph(code);
}

CellLook cell_look(std::uint8_t attr) {
  return {(attr & 0x08) != 0, (attr & 0x70) != 0, foreground_colour(attr)};
}

int foreground_colour(std::uint8_t attr) {
  const int fg = attr & 0x07;
  return fg == 0 || fg == 7 ? 0 : fg;
}

int size_told_to_curses(int terminal_size) {
  return std::clamp(terminal_size, 1, kMaxCursesSize);
}

bool terminal_fits(int cols, int rows) {
  return cols >= kCols && rows >= kRows;
}

std::vector<std::string> size_notice(int cols, int rows) {
  std::vector<std::string> lines;
  if (cols < 1 || rows < 1) return lines;
  const std::string text = "vespad needs a terminal of at least " + std::to_string(kCols) + "x" +
                           std::to_string(kRows) + "; this one is " + std::to_string(cols) + "x" +
                           std::to_string(rows) + ".";
  const std::size_t width = static_cast<std::size_t>(cols);
  std::size_t pos = 0;
  while (pos < text.size() && lines.size() < static_cast<std::size_t>(rows)) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos == text.size()) break;
    std::size_t end = pos + width;
    if (end >= text.size()) {
      end = text.size();
    } else {
      // Break at the last blank that keeps the line within the width; a word
      // longer than the width is cut.
      std::size_t blank = text.rfind(' ', end);
      if (blank != std::string::npos && blank > pos) end = blank;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

}  // namespace con
