/*
 * Draws a directional site into a cell screen as one of three pages, with the figures taken from
 * the array solver. Pages 2 and 3 build their rows as lines of text and pass them to a shared
 * helper that shows a window of them, while page 1 puts its figures at fixed rows and gives back
 * an empty list. Each page begins with the heading, which blanks the screen, so nothing may be
 * drawn before it. A solution's why_not is tested before its towers are read; when it is set, the
 * page shows the reason and ends.
 */
#include "pages/array_page.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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
// With one row per tower, rows 7 to 13 and 15 to 21 hold seven towers. An eighth would land on the
// drive heading at row 14 and on the common point at row 22.
constexpr int kFirstTowerRow = 7;
constexpr int kDriveHeadRow = 14;
constexpr int kFirstDriveRow = 15;
constexpr int kCommonRow = 22;
// Also the last row that the lists of pages 2 and 3 may use.
constexpr int kTransmitterRow = 23;

// Takes off leading blanks only, which turns a figure padded to a column into one that can stand
// inside a sentence.
std::string trimmed(const std::string& t) {
  std::size_t first = t.find_first_not_of(' ');
  return first == std::string::npos ? "" : t.substr(first);
}

// A signed figure: "+0.00", "-1.25", with no minus sign on a zero.
std::string signed_figure(double v, int width, int decimals) {
  std::string t = fit_number(v, width, decimals);
  std::string zero = fit_number(0.0, width, decimals);
  // The rounded text decides, not v itself: a small negative residue can print as "-0.00", and it
  // is replaced by the text of a plain zero.
  if (t == fit_number(-0.0, width, decimals) || trimmed(t) == "-" + trimmed(zero)) t = zero;
  if (v >= 0 && t.find_first_of("123456789") != std::string::npos) {
    std::size_t first = t.find_first_not_of(' ');
    // The plus takes the last blank before the figure, so the width stays the same; a figure that
    // fills its width goes without one. A figure that shows only zeros gets no sign at all.
    if (first > 0) t[first - 1] = '+';
  }
  return t;
}

// "44.01 +j3.01" in `width` columns, left-aligned. A reactance that shows
// as 0.00 takes no minus sign (a rounding residue's sign is no figure).
std::string z_text(Complex z, int width) {
  bool negative = z.imag() < 0 && fit_number(z.imag(), 9, 2) != fit_number(0.0, 9, 2);
  // The sign is carried by the " -j", so the digits come from the magnitude: 44.01 - 3.01j reads
  // "44.01 -j3.01", without a second minus.
  std::string t = trimmed(fit_number(z.real(), 9, 2)) + (negative ? " -j" : " +j") +
                  trimmed(fit_number(std::fabs(z.imag()), 9, 2));
  // Only pads. A longer text is kept whole, and a width of 0 adds nothing, which the common point
  // and transmitter rows use for text inside a sentence.
  if (static_cast<int>(t.size()) < width) t.append(static_cast<std::size_t>(width) - t.size(), ' ');
  return t;
}

// Counts screen cells, not bytes, so an accented letter in a label takes one column. It stops at
// max_cols or at the screen's right edge, whichever comes first.
void put_utf8(con::Screen& s, int col, int row, const std::string& utf8, int max_cols) {
  std::vector<std::uint16_t> cells = text::cells_of_utf8(utf8, '?');
  for (std::size_t k = 0; k < cells.size() && static_cast<int>(k) < max_cols; ++k) {
    int c = col + static_cast<int>(k);
    if (c > con::kCols) break;
    s.at(c, row) = con::Cell{cells[k], con::kDefaultAttr};
  }
}

// Indexed by page - 1, so raising kArrayPages needs a title here as well; a missing entry would be
// a null pointer.
const char* const kPageTitles[kArrayPages] = {"DIRECTIONAL ARRAY",
                                              "DIRECTIONAL ARRAY: PARTS AT THE INPUT POWER",
                                              "DIRECTIONAL ARRAY: SENSITIVITY TO EACH PART"};

void draw_heading(con::Screen& s, const array::Site& site, int page) {
  blank_screen(s);
  put_at(s, 1, kTitleRow, kPageTitles[page - 1]);
  const std::string which = "page " + std::to_string(page) + " of " + std::to_string(kArrayPages);
  // Right-aligned: the 11 characters of "page 1 of 3" start at column 70 and end at column 80.
  put_at(s, con::kCols + 1 - static_cast<int>(which.size()), kTitleRow, which);
  // The label gets 49 columns, 20 to 68, which keeps one blank before the page number at 70. The
  // titles of the other pages already run past column 20, so they go without it.
  if (page == 1) put_utf8(s, 20, kTitleRow, site.label, con::kCols - 19 - 12);
}

// Tower 0 stands for the common point network, for which `network` is not used; real towers count
// from 1. Tower 2, "tuning", element 0 gives "T2 tuning 1", padded to the 14 columns that "PART"
// takes in the headings.
std::string part_name(std::size_t tower, const char* network, std::size_t element) {
  std::string t = tower == 0 ? std::string("common") : "T" + std::to_string(tower) + " " + network;
  t += " " + std::to_string(element + 1);
  if (t.size() < 14) t.append(14 - t.size(), ' ');
  return t;
}

// Puts `lines` from row `top` down to kTransmitterRow. When they are more
// than the rows hold, the window starting at line `first` (brought within
// the list) is shown and the last row says where it is and how to move.
ArrayPageList put_list(con::Screen& s, const std::vector<std::string>& lines, int top, int first,
                       const char* noun) {
  ArrayPageList list;
  list.lines = static_cast<int>(lines.size());
  list.window = kTransmitterRow - top + 1;
  // From row 6 there are 18 rows: 18 lines are shown whole, while 19 leave a window of 17 and the
  // position row.
  if (list.lines > list.window) --list.window;  // the last row says where the window is
  // A `first` past the end shows the last line alone, and an empty list gives 0. The value goes
  // back to the caller, who can carry on scrolling from it.
  list.first = std::max(0, std::min(first, list.lines - 1));
  for (int k = 0; k < list.window && list.first + k < list.lines; ++k)
    put_at(s, 1, top + k, lines[static_cast<std::size_t>(list.first + k)]);
  // Still the right test after the window shrank: a list that was too long for all the rows is
  // also too long for one row less. With 40 lines from the top of page 2 this reads "parts 1-17 of
  // 40".
  if (list.lines > list.window)
    put_at(s, 1, kTransmitterRow,
           std::string(noun) + " " + std::to_string(list.first + 1) + "-" +
               std::to_string(std::min(list.lines, list.first + list.window)) + " of " +
               std::to_string(list.lines) +
               ": Up/Down PgUp/PgDn scroll, vespad --csv gives them all");
  return list;
}

// Page 2: every part at the input power, a row each, load side first.
ArrayPageList draw_parts_page(con::Screen& s, const array::Site& site, int first) {
  draw_heading(s, site, 2);
  const double input_w = array::input_power_w(site.power_w);
  put_at(s, 1, kSettingsRow,
         "at " + trimmed(fit_number(input_w / 1000, 8, 3)) +
             " kW into the common point (the regulators' input power)");
  put_at(s, 1, kTargetHeadRow,
         "PART          KIND       OHMS   AMPS RMS   VOLTS PEAK      KVAR    LOSS W");
  // Solved at the input power, where page 1 solves at the site's nominal power, so the currents of
  // the two pages need not agree.
  const array::Solution sol = array::solve(site, input_w);
  if (!sol.why_not.empty()) {
    put_at(s, 1, kTargetHeadRow + 2, "The site cannot be solved: " + sol.why_not);
    return {};
  }
  std::vector<std::string> lines;
  auto rows = [&](std::size_t tower, const char* network,
                  const std::vector<array::PartLoad>& parts) {
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const array::PartLoad& p = parts[k];
      // The magnitude is taken as RMS amperes, hence the root of 2 for the peak voltage. 10 A
      // through 50 ohms gives 707.1 V peak and 5 kvar. The reactance keeps its sign in its own
      // column, but volts and kvar use its size.
      const double i = std::abs(p.current);
      lines.push_back(part_name(tower, network, k) + (p.series ? "series  " : "parallel") +
                      fit_number(p.react, 9, 2) + " " + fit_number(i, 10, 3) + " " +
                      fit_number(std::sqrt(2.0) * i * std::fabs(p.react), 12, 1) + " " +
                      fit_number(i * i * std::fabs(p.react) / 1000, 9, 3) + " " +
                      fit_number(p.loss_w, 9, 2));
    }
  };
  // Passes t + 1, because part_name reads 0 as the common point network, which comes last.
  for (std::size_t t = 0; t < sol.towers.size(); ++t) {
    rows(t + 1, "tuning", sol.towers[t].tuning);
    rows(t + 1, "phasing", sol.towers[t].phasing);
  }
  rows(0, "", sol.common);
  // The list starts below the column heading, which therefore stays in place while the parts
  // scroll.
  return put_list(s, lines, kTargetHeadRow + 1, first, "parts");
}

// The towers a set of sensitivity columns shows: three at a time, so that
// a row fits the screen's 80 columns.
constexpr std::size_t kTowersPerSet = 3;

// Page 3: per part, how far each tower's ratio and phase move (tower 1 is
// the reference and never moves). Up to four towers, one heading and a row
// per part; from five, the parts are listed again for each set of three
// towers, each set under its own heading.
ArrayPageList draw_sensitivity_page(con::Screen& s, const array::Site& site, int first) {
  draw_heading(s, site, 3);
  put_at(s, 1, kSettingsRow, "each part's reactance 1 % larger (a tank's or a branch's capacitor)");
  put_at(s, 1, kSettingsRow + 1,
         "The common point network drives every branch alike: it moves none, not listed.");
  std::vector<array::PartSensitivity> sens = array::sensitivity(site);
  if (sens.empty()) {
    put_at(s, 1, kTargetHeadRow, "No part to change, or the site cannot be solved.");
    return {};
  }
  std::vector<std::string> lines;
  // Starts at index 1 to leave out the reference tower. Each tower adds 18 columns to the 14 of
  // the part's name, so three end at column 68 and a fourth would reach 86. Five towers make two
  // sets, T2 to T4 and then T5 alone.
  for (std::size_t from = 1; from < site.towers.size(); from += kTowersPerSet) {
    const std::size_t to = std::min(site.towers.size(), from + kTowersPerSet);
    // The blank line and the headings are lines of the list and scroll with it. Five towers with 8
    // parts make 9 + 10 = 19 lines, just what rows 5 to 23 hold.
    if (from > 1) lines.emplace_back();
    std::string head = "PART          ";
    for (std::size_t t = from; t < to; ++t)
      head += "  T" + std::to_string(t + 1) + " RATIO %  PHASE";
    lines.push_back(head);
    for (const array::PartSensitivity& ps : sens) {
      std::string line = part_name(static_cast<std::size_t>(ps.tower) + 1,
                                   ps.network == array::Which::tuning ? "tuning" : "phasing",
                                   static_cast<std::size_t>(ps.element));
      // The bound is the length of ratio_pct alone, so phase_deg has to be at least as long.
      for (std::size_t t = from; t < to && t < ps.ratio_pct.size(); ++t)
        line += "  " + signed_figure(ps.ratio_pct[t], 9, 3) + " " +
                signed_figure(ps.phase_deg[t], 6, 2);
      lines.push_back(line);
    }
  }
  return put_list(s, lines, kTargetHeadRow, first, "rows");
}

}  // namespace

ArrayPageList draw_array_page(con::Screen& s, const array::Site& site, int page, int first) {
  // Any page number other than 2 or 3 draws page 1, where `first` has no effect.
  if (page == 2) return draw_parts_page(s, site, first);
  if (page == 3) return draw_sensitivity_page(s, site, first);
  draw_heading(s, site, 1);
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
  // Two separate calculations: solve gives the site as built, operating_point what the targets
  // ask. Only a failure of the first ends the page; without the second, the drive rows leave out
  // their right half.
  const array::Solution sol = array::solve(site, site.power_w);
  const array::OperatingPoint op = array::operating_point(site);
  if (!sol.why_not.empty()) {
    put_at(s, 1, kFirstTowerRow, "The site cannot be solved: " + sol.why_not);
    return {};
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
        " " + fit_number(std::arg(r.base_current) * 180 / kPi, 6, 1);
    put_at(s, 1, row, line);
    // The figures take 69 columns, so the mark at column 75 stands clear of them.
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

  // Gives two pairs of power and current from the one solution, the nominal power's first and then
  // the input power's.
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
  // Right-aligned like the page number: "ALL WITHIN WINDOWS" starts at column 63, "OUT OF WINDOW"
  // at 68.
  put_at(s, con::kCols + 1 - static_cast<int>(verdict.size()), kTransmitterRow, verdict,
         sol.within ? con::kDefaultAttr : kOutAttr);
  return {};
}

}  // namespace vespad
