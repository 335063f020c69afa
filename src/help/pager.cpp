#include "help/pager.h"

#include "console/console.h"
#include "console/cursor.h"
#include "console/key_codes.h"
#include "help/pages.h"

namespace vespad {
namespace {

constexpr int kLastPage = kHelpPages - 1;

// The key legend of row 25; codes 25 and 24 are the PC's down and up arrows.
constexpr char kLegend[] =
    "PRESS: <ENTER> <"
    "\x19"
    "> <Pg Dn> <"
    "\x18"
    "> <Pg Up> <Esc> ";
static_assert(sizeof kLegend - 1 == 45);

}  // namespace

void page(int pg) {
  con::clear_screen();
  curoff();
  // Each line is 80 characters wide, so writing it carries the cursor to the
  // start of the next row by the wrap alone; written as text, never as a
  // format, since a help line may hold a percent sign.
  for (const auto& text : pgm_info_msg[pg]) con::put_text(text);
  con::put_text(kLegend);
}

void help(int first) {
  int pg = first < 0 ? 0 : first > kLastPage ? kLastPage : first;
  con::set_window(1, 1, con::kCols, con::kRows);
  // The whole cell, code and attribute: a code of 256 and up (a braille dot,
  // a letter of a file name the PC lacks) would not survive two bytes a cell.
  const auto saved = con::screen().cells;
  page(pg);
  namespace key = con::key;
  for (;;) {
    int ch = con::read_key();
    // An extended key: its scan code stands for it.
    if (ch == key::kExtended) ch = con::read_key();
    switch (ch) {
      case key::kEnter:
      case key::kScanDown:  // or P
      case key::kScanPgDn:  // or Q
        if (++pg > kLastPage) pg = kLastPage;
        page(pg);
        break;
      case key::kScanUp:    // or H
      case key::kScanPgUp:  // or I
        if (--pg < 0) pg = 0;
        page(pg);
        break;
      case key::kEsc:
        curon();
        con::screen().cells = saved;
        return;
      default:
        break;
    }
  }
}

}  // namespace vespad
