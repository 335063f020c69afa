// The help as a component over whatever is shown: its pages turned by
// their keys until Esc, then the screen put back as it was.
#pragma once

#include <array>
#include <cstdint>

#include "console/screen.h"
#include "screen/component.h"

namespace vespad {

class HelpScreen : public Component {
 public:
  // From page `first` (0 to kHelpPages - 1, clamped).
  explicit HelpScreen(int first = 0);
  // The screen's window becomes the whole screen; its cells (code and
  // attribute: a code of 256 and up would not survive two bytes a cell)
  // are kept for the close.
  void opened(con::Screen& s) override;
  void render(con::Screen& s, const Model& model) override;
  Action on_key(Key key, const Model& model) override;
  // Shows the cursor again and puts back every cell.
  void closed(con::Screen& s) override;

  int page() const { return page_; }

 private:
  int page_;
  decltype(con::Screen::cells) saved_{};
};

// Shows the help from page `first` until Esc, over the screen as it stands.
void help(int first = 0);

}  // namespace vespad
