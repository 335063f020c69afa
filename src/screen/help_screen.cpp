/*
 * Shows help pages over the current screen: opened() copies the cells, on_key() turns a page or
 * closes, and closed() copies the cells back, so the two belong together as a pair.
 */
#include "screen/help_screen.h"

#include <memory>

#include "help/help_pages.h"
#include "help/pager.h"
#include "screen/loop.h"

namespace vespad {

HelpScreen::HelpScreen(int first)
    : page_(first < 0             ? 0
            : first >= kHelpPages ? kHelpPages - 1
                                  : first) {}

void HelpScreen::opened(con::Screen& s) {
  s.window = con::Window{};
  s.col = 1;
  s.row = 1;
  saved_ = s.cells;
}

void HelpScreen::render(con::Screen& s, const Model& /*model*/) {
  draw_help_page(s, page_);
}

Action HelpScreen::on_key(Key key, const Model& /*model*/) {
  const HelpTurn turn = help_key(page_, key.code);
  switch (turn.kind) {
    case HelpTurn::Kind::leave:
      return act::Close{};
    case HelpTurn::Kind::turned:
      page_ = turn.page;
      return act::Stay{true};
    case HelpTurn::Kind::ignored:
      break;
  }
  return act::Stay{false};
}

void HelpScreen::closed(con::Screen& s) {
  // On the PC, bit 0x20 of the cursor's start line hides it; the mask clears that bit and leaves
  // the others alone.
  s.shape_start = static_cast<std::uint8_t>(s.shape_start & ~0x20U);
  s.cells = saved_;
}

void help(int first) {
  run_components(std::make_unique<HelpScreen>(first));
}

}  // namespace vespad
