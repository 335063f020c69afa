#include "screen/commands.h"

#include <string>
#include <utility>
#include <vector>

#include "band/band.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "help/pager.h"
#include "model/model.h"
#include "screen/design_prompt.h"
#include "screen/modes.h"
#include "screen/pages.h"
#include "screen/session.h"
#include "screen/tune.h"

namespace vespad {
namespace {

// A command that changed the model is one undo step and is saved.
void done(const std::string& what) {
  if (!what.empty()) command_done(what);
}

// The undo step's name for what the pages changed.
std::string page_change_name(const Model& before, const Model& after) {
  std::string what;
  auto add = [&](bool changed, const char* name) {
    if (changed) what += (what.empty() ? "" : ", ") + std::string(name);
  };
  add(before.power_kw != after.power_kw, "power");
  add(before.band_offsets_khz != after.band_offsets_khz, "band offsets");
  add(before.line_degrees != after.line_degrees || before.tx_line_z0 != after.tx_line_z0, "line");
  // The limits by the frequencies they hold at, so that offsets that carry
  // their limits along change no limit.
  auto limited = [](const Model& s) {
    band::Settings b;
    b.offsets_khz = s.band_offsets_khz;
    b.carrier_limit_vswr = s.carrier_limit_vswr;
    b.band_limits_vswr = s.band_limits_vswr;
    std::vector<std::pair<double, double>> out;
    for (const band::LimitedFrequency& l : band::limited_frequencies(b))
      out.emplace_back(l.offset_khz, l.limit_vswr);
    return out;
  };
  add(limited(before) != limited(after), "VSWR limits");
  return what.empty() ? "" : "set " + what;
}

// A page shown over the data screen. Each change on a page is its own undo
// step, made at once. Then row 2 is brought up to date (no step where
// nothing changed since).
void page_command(bool (*page)(bool utf8, const ChangeDone& done)) {
  Model before = draft_model();
  auto each = [&before](const std::string& what) {
    done(what);
    before = draft_model();
  };
  if (page(con::utf8_locale(), each)) {
    std::string what = page_change_name(before, draft_model());
    command_done(what.empty() ? "pages" : what);
  }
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
      done(run_design());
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
