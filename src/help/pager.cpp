#include "help/pager.h"

#include "console/console.h"
#include "console/key_codes.h"
#include "help/help_pages.h"

namespace vespad {
namespace {

constexpr int kLastPage = kHelpPages - 1;
constexpr unsigned kHideBit = 0x20;

// The key legend of row 25; codes 25 and 24 are the PC's down and up arrows.
constexpr char kLegend[] =
    "PRESS: <ENTER> <"
    "\x19"
    "> <Pg Dn> <"
    "\x18"
    "> <Pg Up> <Esc> ";
static_assert(sizeof kLegend - 1 == 45);

int clamped(int pg) {
  return pg < 0 ? 0 : pg > kLastPage ? kLastPage : pg;
}

}  // namespace

HelpTurn help_key(int page, int code) {
  namespace key = con::key;
  switch (code) {
    case key::kEnter:
    case key::kScanDown:  // or P
    case key::kScanPgDn:  // or Q
      return {HelpTurn::Kind::turned, clamped(page + 1)};
    case key::kScanUp:    // or H
    case key::kScanPgUp:  // or I
      return {HelpTurn::Kind::turned, clamped(page - 1)};
    case key::kEsc:
      return {HelpTurn::Kind::leave, page};
    default:
      return {HelpTurn::Kind::ignored, page};
  }
}

void draw_help_page(con::Screen& s, int pg) {
  con::clear_window(s);
  s.shape_start = static_cast<std::uint8_t>(s.shape_start | kHideBit);
  // Each line is 80 characters wide, so writing it carries the cursor to the
  // start of the next row by the wrap alone; written as text, never as a
  // format, since a help line may hold a percent sign.
  for (const auto& text : help_page_text[clamped(pg)]) con::put_text(s, text);
  con::put_text(s, kLegend);
}

void page(int pg) {
  draw_help_page(con::screen(), pg);
}

}  // namespace vespad
