#include "screen/commands.h"

#include "console/console.h"
#include "console/key_codes.h"
#include "help/pager.h"

namespace vespad {

bool is_command_key(int scan_code) {
  return scan_code >= con::key::kScanF1 && scan_code <= con::key::kScanF6;
}

void run_command_key(int scan_code, Place) {
  namespace key = con::key;
  switch (scan_code) {
    case key::kScanF1:
      help();
      break;
    default:  // F2 to F6: not yet taken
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
