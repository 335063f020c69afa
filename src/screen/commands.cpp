#include "screen/commands.h"

#include <string>

#include "console/console.h"
#include "console/key_codes.h"
#include "model/model.h"
#include "screen/design_prompt.h"
#include "screen/help_screen.h"
#include "screen/modes.h"
#include "screen/page_keys.h"
#include "screen/session.h"
#include "screen/tune.h"

namespace vespad {
namespace {

// A page shown over the data screen. Each change on a page is its own undo
// step, committed at once. Then row 2 is brought up to date (no step:
// nothing changed since).
void page_command(bool (*page)(bool utf8, const ChangeDone& done)) {
  auto each = [](const Model& changed, const std::string& what) { commit(changed, what); };
  if (page(con::utf8_locale(), each)) commit(committed_model(), "pages");
}

}  // namespace

bool is_command_key(int scan_code) {
  return scan_code >= con::key::kScanF1 && scan_code <= con::key::kScanF7;
}

void run_command_key(int scan_code, Place where) {
  namespace key = con::key;
  if (where == Place::entry) return;  // never inside a typed value
  if (scan_code == key::kScanF1) {
    help();
    return;
  }
  // F2 to F7 work on the network as a whole: at the main menu and the
  // element sub-menu, not in the load sub-menu.
  if (where != Place::main_menu && where != Place::elements) return;
  switch (scan_code) {
    case key::kScanF2:
      page_command(chart_page);
      break;
    case key::kScanF3:
      page_command(details_page);
      break;
    case key::kScanF4:
      run_tune();
      break;
    case key::kScanF5:
      toggle_follow_frequency();
      break;
    case key::kScanF6:
      run_design();
      break;
    case key::kScanF7:
      page_command(band_page);
      break;
    default:
      break;
  }
}

int read_menu_key(Place where) {
  int code = con::read_key();
  if (code != con::key::kExtended) return code;
  int scan = con::read_key();
  if (!is_command_key(scan)) return scan;
  run_command_key(scan, where);
  return kCommandRan;
}

}  // namespace vespad
