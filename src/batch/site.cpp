/*
 * Turns a solved multi-tower array into text: paged screen copies, CSV blocks, or a pass/fail
 * table with a status. The page copies are drawn screen by screen through the array page's own
 * drawing code, while the CSV and the check call the solver themselves and format its numbers. A
 * non-empty `why_not` marks a calculation that failed, and the results belonging to it are read
 * only after that test. Both CSV helpers append plain cells in header order, so a column added to
 * a header needs its cell at the same position in the rows.
 */
#include "batch/site.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "array/solve.h"
#include "console/hard_copy.h"
#include "model/mismatch.h"
#include "model/ratings.h"
#include "pages/array_page.h"
#include "screen/status_line.h"
#include "text/escape.h"
#include "text/screen_text.h"

namespace vespad {
namespace {

constexpr double kDeg = kDegreesPerRadian;

// `v` with `decimals` decimals; a rounding trace is a plain zero; empty
// when it is not finite.
std::string cell(int decimals, double v) {
  // An empty cell keeps the column count intact, where printf would write "inf" or "nan".
  if (!std::isfinite(v)) return "";
  if (std::fabs(v) < 1e-9) v = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Nothing is quoted or escaped, so a cell must hold no comma, quote or line break; the callers
// pass only numbers and fixed words.
std::string row(const std::vector<std::string>& cells) {
  std::string t;
  for (std::size_t k = 0; k < cells.size(); ++k) t += (k ? "," : "") + cells[k];
  return t + "\r\n";
}

const char* network_name(array::Which w) {
  return w == array::Which::tuning ? "tuning" : "phasing";
}

// Each part at the input power, with its ratings for the modulation's
// peaks by the settings of its own network (as its details page gives
// them): RMS current at 100 % sine modulation and peak voltage at the
// positive peak, and each with its margin to order.
void parts_rows(std::string& t, const std::string& tower, const char* network,
                const std::vector<array::PartLoad>& parts, const Model& settings) {
  // Percentages become factors: a modulation peak of 125 gives 2.25, a margin of 50 gives 1.5.
  const double peak = 1 + settings.modulation_peak_pct / 100;
  const double v_margin = 1 + settings.margin_voltage_pct / 100;
  const double i_margin = 1 + settings.margin_current_pct / 100;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const array::PartLoad& p = parts[k];
    const double i = std::abs(p.current);
    // RMS current to peak voltage, with the reactance's sign dropped: 10 A through -100 ohms gives
    // 1414.2 V, and 3182.0 V at a peak factor of 2.25.
    const double v = std::sqrt(2.0) * i * std::fabs(p.react);
    const double i_mod = i * kSineModulationCurrent;
    // The current rating builds on the modulated current, but the kvar use the unmodulated one: 10
    // A in 100 ohms is 10 kvar.
    t += row({tower, network, std::to_string(k + 1), p.series ? "series" : "parallel",
              cell(2, p.react), cell(2, p.loss_w), cell(3, i), cell(3, i_mod),
              cell(3, i_mod * i_margin), cell(1, v), cell(1, v * peak),
              cell(1, v * peak * v_margin), cell(3, i * i * std::fabs(p.react) / 1000)});
  }
}

}  // namespace

std::string site_print_text(const array::Site& site, const std::string& name) {
  // Must come before the footer is made: that call is given only the time, not the name. The name
  // stays set after the return.
  set_document_name(name);
  // Made once, so all sheets carry the same time.
  const std::vector<std::uint16_t> footer =
      text::cells_of_utf8(hard_copy_footer(hard_copy_time()), '?');
  std::string text;
  // A page whose list is longer than the screen is printed a window at a
  // time, a sheet each, so that the hard copy holds every line of it.
  for (int page = 1; page <= kArrayPages; ++page)
    for (int first = 0;;) {
      con::Screen s;
      const ArrayPageList list = draw_array_page(s, site, page, first);
      // Columns count from 1 and the footer's cells from 0. A short footer is padded with spaces,
      // a long one is cut, and the last column stays as drawn.
      for (int c = 1; c < con::kCols; ++c) {
        const auto k = static_cast<std::size_t>(c - 1);
        s.at(c, con::kRows) = con::Cell{k < footer.size() ? footer[k] : std::uint16_t{' '}};
      }
      text += con::hard_copy_text(s);
      // A window of 0 or less ends the page after one sheet; without that test `first` would never
      // advance. Otherwise the position actually drawn decides: 30 lines in a window of 12, drawn
      // from 0, 12 and 24, make three sheets.
      if (list.window <= 0 || list.first + list.window >= list.lines) break;
      first = list.first + list.window;
    }
  return text;
}

std::string site_csv_text(const array::Site& site) {
  // Two separate calculations: `sol` is the network as built, `op` what the targets ask. Each can
  // fail on its own, so each block tests its own `why_not`.
  const array::Solution sol = array::solve(site, site.power_w);
  const array::OperatingPoint op = array::operating_point(site);
  std::string t = row({"tower", "target_ratio", "target_phase_deg", "ratio", "phase_deg",
                       "ratio_error_pct", "phase_error_deg", "within", "base_current_a",
                       "base_current_phase_deg", "drive_r", "drive_x", "power_w"});
  for (std::size_t k = 0; k < site.towers.size(); ++k) {
    const array::Tower& tw = site.towers[k];
    std::vector<std::string> cells = {std::to_string(k + 1), cell(3, tw.ratio),
                                      cell(1, tw.phase_deg)};
    if (sol.why_not.empty()) {
      const array::TowerResult& r = sol.towers[k];
      for (const std::string& c :
           {cell(3, r.ratio), cell(2, r.phase_deg), cell(2, r.ratio_error_pct),
            cell(2, r.phase_error_deg), std::string(r.within ? "yes" : "no"),
            cell(3, std::abs(r.base_current)), cell(2, std::arg(r.base_current) * kDeg),
            cell(2, r.drive.real()), cell(2, r.drive.imag()), cell(1, r.power_w)})
        cells.push_back(c);
    } else {
      // The three cells already there stay, and ten empty ones fill the row up to the header's 13
      // columns.
      cells.resize(13);
    }
    t += row(cells);
  }
  t += "\r\n" + row({"tower", "drive_r", "drive_x", "power_w", "share_pct", "branch_r"});
  for (std::size_t k = 0; k < site.towers.size(); ++k) {
    if (!op.why_not.empty()) {
      t += row({std::to_string(k + 1), "", "", "", "", ""});
      continue;
    }
    // The share is a fraction: 0.25 is written as 25.00.
    t += row({std::to_string(k + 1), cell(2, op.drive[k].real()), cell(2, op.drive[k].imag()),
              cell(1, op.power_w[k]), cell(2, 100 * op.share[k]), cell(2, op.divider_r[k])});
  }
  t += "\r\n" + row({"common_r", "common_x", "nominal_w", "nominal_a", "input_w", "input_a",
                     "transmitter_r", "transmitter_x"});
  if (sol.why_not.empty()) {
    const array::CommonPoint cp = array::common_point(sol, site);
    t += row({cell(2, cp.z.real()), cell(2, cp.z.imag()), cell(1, cp.nominal_w),
              cell(3, cp.nominal_a), cell(1, cp.input_w), cell(3, cp.input_a),
              cell(2, sol.transmitter_z.real()), cell(2, sol.transmitter_z.imag())});
  } else {
    // Both powers follow from the site's power setting alone, so they are given even when the
    // network has no solution.
    t += row({"", "", cell(1, site.power_w), "", cell(1, array::input_power_w(site.power_w)), "",
              "", ""});
  }
  // Each part at the regulators' input power.
  t +=
      "\r\n" + row({"tower", "network", "element", "kind", "reactance", "loss_w", "i_rms_a",
                    "i_rms_mod_a", "i_rating_a", "v_peak_v", "v_peak_mod_v", "v_rating_v", "kvar"});
  // Solved afresh, since `sol` holds the loads at the nominal power. If this fails, the block
  // keeps its header and has no rows.
  const array::Solution at_input = array::solve(site, array::input_power_w(site.power_w));
  if (at_input.why_not.empty()) {
    for (std::size_t k = 0; k < site.towers.size(); ++k) {
      parts_rows(t, std::to_string(k + 1), "tuning", at_input.towers[k].tuning,
                 site.towers[k].tuning);
      parts_rows(t, std::to_string(k + 1), "phasing", at_input.towers[k].phasing,
                 site.towers[k].phasing);
    }
    // These parts belong to no single tower, so the tower cell is empty.
    parts_rows(t, "", "common", at_input.common, site.common);
  }
  // Each part's sensitivity: what a 1 % larger reactance does to each
  // tower's ratio and phase.
  std::vector<std::string> head = {"tower", "network", "element"};
  // The header grows by two columns a tower, so two towers make seven columns. The rows below take
  // their length from `ratio_pct`, which must therefore have one entry per tower.
  for (std::size_t k = 0; k < site.towers.size(); ++k) {
    head.push_back("ratio_pct_" + std::to_string(k + 1));
    head.push_back("phase_deg_" + std::to_string(k + 1));
  }
  t += "\r\n" + row(head);
  for (const array::PartSensitivity& ps : array::sensitivity(site)) {
    // Tower and element are indices from 0 and are written counting from 1, as in the other
    // blocks.
    std::vector<std::string> cells = {std::to_string(ps.tower + 1), network_name(ps.network),
                                      std::to_string(ps.element + 1)};
    for (std::size_t k = 0; k < ps.ratio_pct.size(); ++k) {
      cells.push_back(cell(3, ps.ratio_pct[k]));
      cells.push_back(cell(3, ps.phase_deg[k]));
    }
    t += row(cells);
  }
  return t;
}

CheckOutcome check_site(const array::Site& site, const std::string& name) {
  CheckOutcome out;
  const array::Solution sol = array::solve(site, site.power_w);
  // Returns before any table text is built; the caller gets only the reason and status 2.
  if (!sol.why_not.empty()) {
    out.status = 2;
    out.why_not = sol.why_not;
    return out;
  }
  char buf[160];
  out.table = text::escaped(name) + ": each tower's base current against tower 1's\n";
  out.table += "tower   target ratio  phase     as built ratio  phase     error %   deg  result\n";
  int outside = 0;
  for (std::size_t k = 0; k < site.towers.size(); ++k) {
    const array::Tower& tw = site.towers[k];
    const array::TowerResult& r = sol.towers[k];
    // The errors go in as text from `cell`, so one that is not finite leaves a blank of the same
    // width and the columns stay aligned.
    std::snprintf(buf, sizeof buf, "%5zu %14.3f %6.1f %16.3f %6.1f %9s %5s  %s\n", k + 1, tw.ratio,
                  tw.phase_deg, r.ratio, r.phase_deg, cell(2, r.ratio_error_pct).c_str(),
                  cell(2, r.phase_error_deg).c_str(), r.within ? "within" : "OUTSIDE");
    out.table += buf;
    outside += r.within ? 0 : 1;
  }
  // The limits named in these messages are plain text; the verdict itself comes from `within`, so
  // a change to the solver's windows must be repeated here.
  if (outside == 0) {
    out.table += "every tower is within its windows (ratio 5 %, phase 3 degrees)\n";
    out.status = 0;
  } else {
    out.table += std::to_string(outside) + (outside == 1 ? " tower is" : " towers are") +
                 " outside its window (ratio 5 %, phase 3 degrees)\n";
    out.status = 1;
  }
  return out;
}

}  // namespace vespad
