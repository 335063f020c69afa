#include "pages/details_page.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "band/model_band.h"
#include "console/console.h"
#include "model/calc.h"
#include "model/two_part.h"
#include "pages/page_text.h"
#include "pages/part_value.h"
#include "pages/stress.h"
#include "text/cp437.h"

namespace vespad {
namespace {

// Rows of page 1. Up to 7 nodes (the load and six elements), the four
// figures of the input, the worst VSWR; up to 6 elements of stress; the
// notes. Rows 24 and 25 stay for the prompt and the key legend.
constexpr int kTitleRow = 1, kLabelRow = 2, kHeadRow = 3, kFirstNodeRow = 4;
constexpr int kGammaRow = 11, kReturnRow = 12, kMismatchRow = 13, kVswrRow = 14, kWorstRow = 15;
constexpr int kStressHeadRow = 16, kFirstStressRow = 17, kNoteRow = 23;

// Rows of page 2: the phases; the ratings of each element (a heading, the
// columns' names, up to six elements); each point's efficiency, loss and
// currents; then what the phases are.
constexpr int kClassicPhaseRow = 4, kCurrentPhaseRow = 5, kVoltagePhaseRow = 6;
constexpr int kRatingsRow = 8, kRatingsHeadRow = 9, kFirstRatingRow = 10;
constexpr int kEfficiencyRow = 16, kLossRow = 17, kInputCurrentRow = 18, kLoadCurrentRow = 19,
              kLoadVoltageRow = 20;
constexpr int kFirstDefinitionRow = 21;
// The ratings' columns: the element in 5, then nine figures of 7, each
// after a blank.
constexpr int kRatingNameWidth = 5, kRatingWidth = 7;

// Rows of page 3: each element's loss at each point, their sum, the power
// into the load and the efficiency; then what the losses are.
constexpr int kFirstLossRow = 4, kTotalLossRow = 11, kLoadPowerRow = 12, kLossEfficiencyRow = 13;
constexpr int kLossNoteRow = 21;

constexpr unsigned char kGamma = 0xE2;   // Γ in the PC's character set
constexpr unsigned char kDegree = 0xF8;  // °
constexpr unsigned char kMicro = 0xE6;   // µ

// A PC glyph, or where the terminal has no UTF-8 the ASCII stand-in it
// would show for it (G, o, u), so that --print writes what the screen shows.
char glyph(unsigned char code, bool utf8) {
  return utf8 ? static_cast<char>(code) : text::pc_ascii(code);
}

std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::string element_name(const ElementStress& e) {
  return std::to_string(e.slot) + (e.series ? " series" : " parallel");
}

// "1 ser  10.849µH": the element and its part, in the 16 columns before the
// first point's.
std::string element_part_name(const Model& m, const ElementStress& e, bool utf8) {
  const ElementValue& element = m.elements[static_cast<std::size_t>(e.slot - 1)];
  // A tank or a branch is two parts: page 4 gives each one's value.
  if (element.two.form != ElementForm::plain)
    return std::to_string(e.slot) + (e.series ? " ser " : " par ") +
           (element.two.form == ElementForm::tank ? "tank" : "branch");
  PartValue part = part_value(element.react, element.freq);
  std::string unit = part.unit;
  if (unit[0] == 'u') unit[0] = glyph(kMicro, utf8);
  return std::to_string(e.slot) + (e.series ? " ser " : " par ") + part.text + unit;
}

std::string power_text(double kw) {
  return trimmed(fit_number(kw, 8, 3)) + " kW";
}

std::string angle_text(double degrees, int width, int decimals, bool utf8) {
  return fit_number(degrees, width, decimals) + glyph(kDegree, utf8);
}

// Rows 1 to 3, alike on both pages: the title with Z0 and the power, the
// label and the mode, and the heading of each load point's column.
void draw_heading(con::Screen& s, const Model& m, const NetworkDetails& d, int page,
                  const char* first_column) {
  std::string title = d.lossy ? "DETAILS WITH LOSSES" : "DETAILS";
  if (m.z0 != 0) title += "   Z0 = " + trimmed(fit_number(m.z0, 7, 1)) + " ohms";
  title += "   " + power_text(d.power_kw) + " into the input";
  put_at(s, 1, kTitleRow, title);
  const std::string which =
      "page " + std::to_string(page) + " of " + std::to_string(details_pages(m));
  put_at(s, con::kCols + 1 - static_cast<int>(which.size()), kTitleRow, which);
  std::string text = m.label;
  if (m.follow_frequency) {
    const std::string marker = "REACTANCES FOLLOW FREQUENCY";
    if (text.size() > 50) text.resize(50);
    put_at(s, con::kCols + 1 - static_cast<int>(marker.size()), kLabelRow, marker);
  }
  put_at(s, 1, kLabelRow, text);
  put_at(s, 1, kHeadRow, first_column);
  for (int p = 1; p <= kLoadPoints; ++p) {
    const PointDetails& pd = d.points[static_cast<std::size_t>(p)];
    std::string head = " POINT " + std::to_string(p);
    head += pd.computed
                ? " " + fit_number(m.loads[static_cast<std::size_t>(p - 1)].freq, 8, 3) + " MHz"
                : "   empty";
    put_at(s, details_column(p), kHeadRow, head);
  }
}

bool any_point(const NetworkDetails& d) {
  for (int p = 1; p <= kLoadPoints; ++p)
    if (d.points[static_cast<std::size_t>(p)].computed) return true;
  return false;
}

void draw_first_page(con::Screen& s, const Model& m, const NetworkDetails& d, bool utf8) {
  draw_heading(s, m, d, 1, "NODE");
  put_at(s, 1, kFirstNodeRow, "load");
  int elements = 0;
  for (int p = 1; p <= kLoadPoints; ++p) {
    const PointDetails& pd = d.points[static_cast<std::size_t>(p)];
    int col = details_column(p);
    if (!pd.computed) continue;
    elements = static_cast<int>(pd.elements.size());
    for (std::size_t k = 0; k < pd.nodes.size(); ++k)
      put_at(s, col, kFirstNodeRow + static_cast<int>(k),
             " " + impedance_text(pd.nodes[k].real(), pd.nodes[k].imag(), 8));
    if (pd.has_z0) {
      double magnitude = std::abs(pd.gamma);
      // The angle wherever the return loss is a number; a match has none.
      double angle = magnitude < kMatchedGamma ? 0.0 : std::arg(pd.gamma) * 180 / kPi;
      put_at(s, col, kGammaRow,
             "  " + fit_number(magnitude, 8, 4) + " at " + angle_text(angle, 6, 1, utf8));
      put_at(s, col, kReturnRow,
             "  " +
                 (magnitude < kMatchedGamma ? std::string("    >120")
                                            : fit_number(pd.return_loss_db, 8, 2)) +
                 " dB");
      put_at(s, col, kMismatchRow, "  " + fit_number(pd.mismatch_loss_db, 8, 3) + " dB");
      put_at(s, col, kVswrRow, "  " + fit_number(pd.vswr, 8, 2));
    }
    put_at(s, col, kStressHeadRow, "    I RMS     V PEAK");
    // Each figure has a blank before it, so that a mark never touches the
    // next number, however wide: " II.III A* VVVVV.V V*".
    for (std::size_t k = 0; k < pd.elements.size(); ++k) {
      const ElementStress& e = pd.elements[k];
      auto slot = static_cast<std::size_t>(e.slot);
      std::string cell = " " + fit_number(e.i_rms, 6, 3) + " A" +
                         (is_largest(e.i_rms, d.max_i_rms[slot]) ? "*" : " ") + " " +
                         fit_number(e.v_peak, 7, 1) + " V" +
                         (is_largest(e.v_peak, d.max_v_peak[slot]) ? "*" : " ");
      put_at(s, col, kFirstStressRow + static_cast<int>(k), cell);
    }
  }
  // The headings of the nodes and the elements, from any computed point (every
  // point sees the same elements).
  for (int p = 1; p <= kLoadPoints; ++p) {
    const PointDetails& pd = d.points[static_cast<std::size_t>(p)];
    if (!pd.computed) continue;
    for (std::size_t k = 0; k < pd.elements.size(); ++k) {
      put_at(s, 1, kFirstNodeRow + 1 + static_cast<int>(k),
             "after " + element_name(pd.elements[k]));
      put_at(s, 1, kFirstStressRow + static_cast<int>(k),
             element_part_name(m, pd.elements[k], utf8));
    }
    break;
  }

  put_at(s, 1, kGammaRow, std::string(1, glyph(kGamma, utf8)) + " at the input");
  put_at(s, 1, kReturnRow, "return loss");
  put_at(s, 1, kMismatchRow, "mismatch loss");
  put_at(s, 1, kVswrRow, "VSWR");
  if (m.z0 == 0) {
    put_at(s, details_column(1), kGammaRow, "  These need Z0, which is not set:");
    put_at(s, details_column(1), kReturnRow, "  L at the main menu, then S.");
  } else if (d.worst_point != 0) {
    put_at(s, 1, kWorstRow,
           "worst VSWR " + trimmed(fit_number(d.worst_vswr, 9, 2)) + " at load point " +
               std::to_string(d.worst_point));
  }

  put_at(s, 1, kStressHeadRow, "AT " + power_text(d.power_kw));
  if (!any_point(d)) {
    put_at(s, details_column(1), kFirstNodeRow, "  No load point yet: L at the main menu, then 1.");
  } else if (elements == 0) {
    put_at(s, 1, kFirstStressRow, "No elements: the load takes the power as it is.");
  }
  put_at(s, 1, kNoteRow,
         d.lossy ? std::string("* the largest over the load points.  With the parts' losses: ") +
                       "page 3 has them."
                 : "* the largest over the load points.  Lossless: all " + power_text(d.power_kw) +
                       " reaches the load.");
}

// A percentage of the ratings to one decimal, without a needless one: "125",
// "33.3"; at most 5 characters over the allowed 0 to 300.
std::string percent_text(double pct) {
  return con::format("%g", std::round(pct * 10) / 10);
}

std::string rating_head() {
  std::string head(kRatingNameWidth, ' ');
  head.replace(0, 4, "ELEM");
  for (const char* name :
       {"Q", "LOSS W", "I RMS", "I MOD", "I ORDER", "V PEAK", "V MOD", "V ORDER", "KVAR"}) {
    std::string text(name);
    head += " " + std::string(static_cast<std::size_t>(kRatingWidth) - text.size(), ' ') + text;
  }
  return head;
}

// The Q an element is worked with, "-" for none.
std::string q_text(double q, int width) {
  if (q > 0) return fit_number(q, width, 0);
  return std::string(static_cast<std::size_t>(width) - 1, ' ') + "-";
}

// A Q in at most four characters, for two of them in one cell: as it is
// below 1000, then as engineers mark resistors (2k5 for 2500), 25k, 1M.
std::string compact_q(double q) {
  if (!(q > 0)) return "-";
  const long long whole = std::llround(q);
  if (whole < 1000) return std::to_string(whole);
  const long long hundreds = std::llround(q / 100);
  if (hundreds < 100)
    return std::to_string(hundreds / 10) + "k" +
           (hundreds % 10 != 0 ? std::to_string(hundreds % 10) : std::string());
  const long long thousands = std::llround(q / 1000);
  if (thousands < 1000) return std::to_string(thousands) + "k";
  return std::to_string(std::llround(q / 1e6)) + "M";
}

// A tank's or a branch's Qs, its coil's and its capacitor's, in `width`
// right-aligned: one figure when they are the same, else "coil/capacitor"
// ("200/-": the capacitor lossless), each shortened when both do not fit,
// and "page 3", which has the room, when even that does not.
std::string two_q_text(double q_l, double q_c, int width) {
  if (q_l == q_c || (!(q_l > 0) && !(q_c > 0))) return q_text(q_l, width);
  auto side = [](double q) { return q > 0 ? trimmed(fit_number(q, 7, 0)) : std::string("-"); };
  std::string pair = side(q_l) + "/" + side(q_c);
  if (static_cast<int>(pair.size()) > width) pair = compact_q(q_l) + "/" + compact_q(q_c);
  if (static_cast<int>(pair.size()) > width) pair = "page 3";
  return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(pair.size()))),
                     ' ') +
         pair;
}

// The Q cell of part `p` on page 2: its own, or its two parts'.
std::string part_q_text(const Part& p, int width) {
  if (p.two.form != ElementForm::plain) return two_q_text(p.two.q_l, p.two.q_c, width);
  return q_text(p.q, width);
}

// The ratings, rows 8 to 15: each figure the largest over the load points.
void draw_ratings(con::Screen& s, const Model& m, const NetworkDetails& d,
                  const PointDetails& any) {
  put_at(s, 1, kRatingsRow,
         "RATINGS, the largest of the points   peak +" +
             percent_text(d.settings.modulation_peak_pct) + " %   margins V " +
             percent_text(d.settings.margin_voltage_pct) + " %, I " +
             percent_text(d.settings.margin_current_pct) + " %");
  put_at(s, 1, kRatingsHeadRow, rating_head());
  if (any.elements.empty()) {
    put_at(s, 1, kFirstRatingRow, "No elements: nothing to rate.");
    return;
  }
  std::vector<Part> parts = band::parts_of_network(m);
  for (std::size_t k = 0; k < any.elements.size() && k < d.ratings.size(); ++k) {
    const ElementStress& e = any.elements[k];
    const PartRating& rating = d.ratings[k];
    std::string row = std::to_string(e.slot) + (e.series ? " ser" : " par");
    auto figure = [&](double v, int decimals) {
      row += " " + fit_number(v, kRatingWidth, decimals);
    };
    row += " " + (d.lossy && k < parts.size() ? part_q_text(parts[k], kRatingWidth)
                                              : q_text(0, kRatingWidth));
    figure(rating.loss_w, 2);
    figure(rating.i_rms, 3);
    figure(rating.i_rms_mod, 3);
    figure(rating.i_rating, 3);
    figure(rating.v_peak, 1);
    figure(rating.v_peak_mod, 1);
    figure(rating.v_rating, 1);
    figure(rating.kvar, 3);
    put_at(s, 1, kFirstRatingRow + static_cast<int>(k), row);
  }
}

// Each point's efficiency, loss and the currents a station's meters read,
// rows 16 to 20.
void draw_point_currents(con::Screen& s, const NetworkDetails& d) {
  put_at(s, 1, kEfficiencyRow, "efficiency");
  put_at(s, 1, kLossRow, "loss, all parts");
  put_at(s, 1, kInputCurrentRow, "input current");
  put_at(s, 1, kLoadCurrentRow, "load current");
  put_at(s, 1, kLoadVoltageRow, "load voltage");
  for (int p = 1; p <= kLoadPoints; ++p) {
    const PointDetails& pd = d.points[static_cast<std::size_t>(p)];
    if (!pd.computed) continue;
    int col = details_column(p);
    put_at(s, col, kEfficiencyRow, "  " + fit_number(pd.efficiency_pct, 9, 2) + " %");
    put_at(s, col, kLossRow, "  " + fit_number(pd.loss_w, 9, 2) + " W");
    put_at(s, col, kInputCurrentRow, "  " + fit_number(std::abs(pd.i_in), 9, 3) + " A RMS");
    put_at(s, col, kLoadCurrentRow, "  " + fit_number(std::abs(pd.i_load), 9, 3) + " A RMS");
    put_at(s, col, kLoadVoltageRow, "  " + fit_number(std::abs(pd.v_load), 9, 1) + " V RMS");
  }
}

const PointDetails* first_point(const NetworkDetails& d) {
  for (int p = 1; p <= kLoadPoints; ++p)
    if (d.points[static_cast<std::size_t>(p)].computed)
      return &d.points[static_cast<std::size_t>(p)];
  return nullptr;
}

void draw_second_page(con::Screen& s, const Model& m, const NetworkDetails& d, bool utf8) {
  draw_heading(s, m, d, 2, "PHASE");
  put_at(s, 1, kClassicPhaseRow, "PHASE SHIFT");
  put_at(s, 1, kCurrentPhaseRow, "current phase");
  put_at(s, 1, kVoltagePhaseRow, "voltage phase");
  std::array<PointResult, 4> classic = calc_results(m);
  for (int p = 1; p <= kLoadPoints; ++p) {
    const PointDetails& pd = d.points[static_cast<std::size_t>(p)];
    if (!pd.computed) continue;
    int col = details_column(p);
    const PointResult& res = classic[static_cast<std::size_t>(p)];
    if (res.has_swr) put_at(s, col, kClassicPhaseRow, "  " + angle_text(res.del, 9, 2, utf8));
    put_at(s, col, kCurrentPhaseRow, "  " + angle_text(pd.current_phase_deg, 9, 2, utf8));
    put_at(s, col, kVoltagePhaseRow, "  " + angle_text(pd.voltage_phase_deg, 9, 2, utf8));
  }
  if (!any_point(d)) {
    put_at(s, details_column(1), kClassicPhaseRow,
           "  No load point yet: L at the main menu, then 1.");
  } else if (m.z0 == 0) {
    put_at(s, details_column(1), kClassicPhaseRow,
           "  needs Z0, which is not set: L at the main menu, then S.");
  }
  if (const PointDetails* any = first_point(d)) {
    draw_ratings(s, m, d, *any);
    draw_point_currents(s, d);
  }
  put_at(s, 1, kFirstDefinitionRow,
         "PHASE SHIFT      the data screen's column: a sum of node angles");
  put_at(s, 1, kFirstDefinitionRow + 1,
         "current phase    of the load current against the input current");
  put_at(s, 1, kFirstDefinitionRow + 2,
         "voltage phase    of the load voltage against the input voltage (< 0: it lags)");
}

void draw_third_page(con::Screen& s, const Model& m, const NetworkDetails& d) {
  draw_heading(s, m, d, 3, "LOSS");
  const PointDetails* any = first_point(d);
  if (any == nullptr) {
    put_at(s, details_column(1), kFirstLossRow, "  No load point yet: L at the main menu, then 1.");
    return;
  }
  std::vector<Part> parts = band::parts_of_network(m);
  for (std::size_t k = 0; k < any->elements.size(); ++k) {
    const ElementStress& e = any->elements[k];
    // A tank's or a branch's Qs in the nine columns left of the heading's 17.
    std::string q = k < parts.size() ? trimmed(part_q_text(parts[k], 9)) : "-";
    std::string name = std::to_string(e.slot) + (e.series ? " ser" : " par") +
                       (q != "-" ? " Q " + q : " lossless");
    put_at(s, 1, kFirstLossRow + static_cast<int>(k), name);
  }
  if (any->elements.empty())
    put_at(s, 1, kFirstLossRow, "No elements: the load takes the power as it is.");
  put_at(s, 1, kTotalLossRow, "all parts");
  put_at(s, 1, kLoadPowerRow, "into the load");
  put_at(s, 1, kLossEfficiencyRow, "efficiency");
  for (int p = 1; p <= kLoadPoints; ++p) {
    const PointDetails& pd = d.points[static_cast<std::size_t>(p)];
    if (!pd.computed) continue;
    int col = details_column(p);
    for (std::size_t k = 0; k < pd.elements.size(); ++k)
      put_at(s, col, kFirstLossRow + static_cast<int>(k),
             "  " + fit_number(pd.elements[k].loss_w, 9, 2) + " W");
    put_at(s, col, kTotalLossRow, "  " + fit_number(pd.loss_w, 9, 2) + " W");
    put_at(s, col, kLoadPowerRow, "  " + fit_number(pd.p_load_w, 9, 2) + " W");
    put_at(s, col, kLossEfficiencyRow, "  " + fit_number(pd.efficiency_pct, 9, 2) + " %");
  }
  put_at(s, 1, kLossNoteRow,
         d.lossy
             ? "A part of reactance X loses in |X|/Q, in series with it, at its frequency."
             : "Lossless: no part has a Q. Q sets every coil's and capacitor's, E one element's.");
  put_at(s, 1, kLossNoteRow + 1,
         "Efficiency: the power into the load over the power into the input.");
  put_at(s, 1, kLossNoteRow + 2,
         "The data screen and the chart stay lossless; this page and page 2 do not.");
}

// Page 4: each tank's and branch's coil and capacitor, a row each, and at
// each point its current, peak voltage and loss.
void draw_fourth_page(con::Screen& s, const Model& m, const NetworkDetails& d, bool utf8) {
  draw_heading(s, m, d, 4, "PART");
  for (int p = 1; p <= kLoadPoints; ++p)
    if (d.points[static_cast<std::size_t>(p)].computed)
      put_at(s, details_column(p), kFirstLossRow, "I rms A  V peak     W");
  const auto stress = two_part_stress(m);
  const std::vector<TwoPartStress>* any = nullptr;
  for (int p = 1; p <= kLoadPoints && any == nullptr; ++p)
    if (!stress[static_cast<std::size_t>(p)].empty()) any = &stress[static_cast<std::size_t>(p)];
  if (any == nullptr) {
    put_at(s, 1, kFirstLossRow + 1, "No tank or branch, or no load point yet.");
    return;
  }
  int row = kFirstLossRow + 1;
  for (std::size_t k = 0; k < any->size() && row + 1 <= kLossNoteRow; ++k, row += 2) {
    const TwoPartStress& e = (*any)[k];
    const double f = m.elements[static_cast<std::size_t>(e.slot - 1)].freq;
    const char* form = e.two.form == ElementForm::tank ? " tank " : " branch ";
    for (int part = 0; part < 2; ++part) {
      double x = part == 0 ? coil_reactance(e.two.l_uh, f) : capacitor_reactance(e.two.c_pf, f);
      PartValue v = part_value(x, f);
      std::string unit = v.unit;
      if (unit[0] == 'u') unit[0] = glyph(kMicro, utf8);
      std::string name = std::to_string(e.slot) + form + (part == 0 ? "L" : "C");
      name += std::string(static_cast<std::size_t>(std::max(1, 9 - static_cast<int>(name.size()))),
                          ' ');
      put_at(s, 1, row + part, name + trimmed(v.text) + unit);
    }
    for (int p = 1; p <= kLoadPoints; ++p) {
      const auto& at = stress[static_cast<std::size_t>(p)];
      if (k >= at.size()) continue;
      int col = details_column(p);
      for (int part = 0; part < 2; ++part) {
        const PartStress& ps = part == 0 ? at[k].coil : at[k].capacitor;
        put_at(
            s, col, row + part,
            fit_number(ps.i_rms, 7, 3) + fit_number(ps.v_peak, 8, 0) + fit_number(ps.loss_w, 6, 1));
      }
    }
  }
  put_at(s, 1, kLossNoteRow,
         "Each part of a tank (in parallel) or a branch (in series) at the power into the");
  put_at(s, 1, kLossNoteRow + 1,
         "input: its RMS current, the peak voltage of its reactance, its loss (|X|/Q).");
}

}  // namespace

int details_pages(const Model& m) {
  for (int j = 0; j < m.elem_count; ++j)
    if (m.elements[static_cast<std::size_t>(j)].two.form != ElementForm::plain)
      return kDetailsPages + 1;
  return kDetailsPages;
}

void draw_details_page(con::Screen& s, const Model& m, bool utf8, int page) {
  blank_screen(s);
  NetworkDetails d = compute_details(m);
  if (page == 4)
    draw_fourth_page(s, m, d, utf8);
  else if (page == 3)
    draw_third_page(s, m, d);
  else if (page == 2)
    draw_second_page(s, m, d, utf8);
  else
    draw_first_page(s, m, d, utf8);
}

}  // namespace vespad
