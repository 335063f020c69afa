#include "pages/array_page.h"

#include <cmath>
#include <string>

#include "array/solve.h"
#include "model/mismatch.h"
#include "pages/page_text.h"
#include "text/screen_text.h"

namespace vespad {
namespace {

// A tower out of its window, shown in reverse as the screens mark a fault.
constexpr std::uint8_t kOutAttr = 0x70;
constexpr int kTitleRow = 1;
constexpr int kSettingsRow = 3;
constexpr int kTargetHeadRow = 5;
constexpr int kFirstTowerRow = 7;
constexpr int kDriveHeadRow = 14;
constexpr int kFirstDriveRow = 15;
constexpr int kCommonRow = 22;
constexpr int kTransmitterRow = 23;

std::string trimmed(const std::string& t) {
  std::size_t first = t.find_first_not_of(' ');
  return first == std::string::npos ? "" : t.substr(first);
}

// A signed figure: "+0.00", "-1.25", with no minus sign on a zero.
std::string signed_figure(double v, int width, int decimals) {
  std::string t = fit_number(v, width, decimals);
  std::string zero = fit_number(0.0, width, decimals);
  if (t == fit_number(-0.0, width, decimals) || trimmed(t) == "-" + trimmed(zero)) t = zero;
  if (v >= 0 && t.find_first_of("123456789") != std::string::npos) {
    std::size_t first = t.find_first_not_of(' ');
    if (first > 0) t[first - 1] = '+';
  }
  return t;
}

// "44.01 +j3.01" in `width` columns, left-aligned.
std::string z_text(Complex z, int width) {
  bool negative = z.imag() < 0 && trimmed(fit_number(z.imag(), 9, 2)) != "-0.00";
  std::string t = trimmed(fit_number(z.real(), 9, 2)) + (negative ? " -j" : " +j") +
                  trimmed(fit_number(std::fabs(z.imag()), 9, 2));
  if (static_cast<int>(t.size()) < width) t.append(static_cast<std::size_t>(width) - t.size(), ' ');
  return t;
}

void put_utf8(con::Screen& s, int col, int row, const std::string& utf8, int max_cols) {
  std::vector<std::uint16_t> cells = text::cells_of_utf8(utf8, '?');
  for (std::size_t k = 0; k < cells.size() && static_cast<int>(k) < max_cols; ++k) {
    int c = col + static_cast<int>(k);
    if (c > con::kCols) break;
    s.at(c, row) = con::Cell{cells[k], con::kDefaultAttr};
  }
}

}  // namespace

void draw_array_page(con::Screen& s, const array::Site& site) {
  blank_screen(s);
  put_at(s, 1, kTitleRow, "DIRECTIONAL ARRAY");
  put_utf8(s, 20, kTitleRow, site.label, con::kCols - 19);
  const double input_w = array::input_power_w(site.power_w);
  put_at(s, 1, kSettingsRow,
         trimmed(fit_number(site.freq_mhz, 8, 3)) + " MHz   nominal " +
             trimmed(fit_number(site.power_w / 1000, 8, 2)) + " kW, input " +
             trimmed(fit_number(input_w / 1000, 8, 3)) + " kW   Z0 " +
             trimmed(fit_number(site.z0, 7, 1)) + "   windows 5 %, 3 deg");

  put_at(s, 1, kTargetHeadRow,
         "TOWER   TARGET          AS BUILT        ERROR             BASE CURRENT");
  put_at(s, 1, kTargetHeadRow + 1,
         "        RATIO  PHASE    RATIO  PHASE    RATIO %  PHASE    AMPS   PHASE");
  const array::Solution sol = array::solve(site, site.power_w);
  const array::OperatingPoint op = array::operating_point(site);
  if (!sol.why_not.empty()) {
    put_at(s, 1, kFirstTowerRow, "The site cannot be solved: " + sol.why_not);
    return;
  }
  for (std::size_t t = 0; t < site.towers.size(); ++t) {
    const int row = kFirstTowerRow + static_cast<int>(t);
    const array::Tower& tw = site.towers[t];
    const array::TowerResult& r = sol.towers[t];
    std::string line =
        fit_number(static_cast<double>(t + 1), 4, 0) + "   " + fit_number(tw.ratio, 6, 3) + " " +
        fit_number(tw.phase_deg, 6, 1) + "   " + fit_number(r.ratio, 6, 3) + " " +
        fit_number(r.phase_deg, 6, 1) + "   " + signed_figure(r.ratio_error_pct, 7, 2) + " " +
        signed_figure(r.phase_error_deg, 6, 2) + "  " + fit_number(std::abs(r.base_current), 7, 3) +
        " " + fit_number(std::arg(r.base_current) * 180 / 3.14159265358979323846, 6, 1);
    put_at(s, 1, row, line);
    put_at(s, 75, row, r.within ? "ok" : "OUT", r.within ? con::kDefaultAttr : kOutAttr);
  }

  put_at(s, 1, kDriveHeadRow,
         "TOWER   AS BUILT DRIVE Z   POWER W   TARGETS ASK        POWER W  BRANCH R");
  for (std::size_t t = 0; t < site.towers.size(); ++t) {
    const int row = kFirstDriveRow + static_cast<int>(t);
    const array::TowerResult& r = sol.towers[t];
    std::string line = fit_number(static_cast<double>(t + 1), 4, 0) + "    " + z_text(r.drive, 17) +
                       fit_number(r.power_w, 9, 1);
    if (op.why_not.empty())
      line += "   " + z_text(op.drive[t], 17) + fit_number(op.power_w[t], 9, 1) + " " +
              fit_number(op.divider_r[t], 9, 2);
    put_at(s, 1, row, line);
  }

  const array::CommonPoint cp = array::common_point(sol, site);
  put_at(s, 1, kCommonRow,
         "COMMON POINT  " + z_text(cp.z, 0) + " ohms   " + trimmed(fit_number(cp.nominal_w, 9, 0)) +
             " W: " + trimmed(fit_number(cp.nominal_a, 8, 3)) + " A   " +
             trimmed(fit_number(cp.input_w, 9, 0)) +
             " W: " + trimmed(fit_number(cp.input_a, 8, 3)) + " A");
  std::string tx = "TRANSMITTER   " + z_text(sol.transmitter_z, 0) + " ohms   VSWR " +
                   trimmed(fit_number(vswr_of(sol.transmitter_z, site.z0), 8, 2));
  put_at(s, 1, kTransmitterRow, tx);
  const std::string verdict = sol.within ? "ALL WITHIN WINDOWS" : "OUT OF WINDOW";
  put_at(s, con::kCols + 1 - static_cast<int>(verdict.size()), kTransmitterRow, verdict,
         sol.within ? con::kDefaultAttr : kOutAttr);
}

}  // namespace vespad
