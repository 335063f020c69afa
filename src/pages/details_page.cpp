#include "pages/details_page.h"

#include <cmath>
#include <string>

#include "console/cp437.h"
#include "pages/page_text.h"
#include "pages/stress.h"

namespace vespad {
namespace {

// Rows of the layout. Up to 7 nodes (the load and six elements), the four
// figures of the input, the worst VSWR; up to 6 elements of stress; the
// notes. Rows 24 and 25 stay for the prompt and the key legend.
constexpr int kTitleRow = 1, kLabelRow = 2, kHeadRow = 3, kFirstNodeRow = 4;
constexpr int kGammaRow = 11, kReturnRow = 12, kMismatchRow = 13, kVswrRow = 14, kWorstRow = 15;
constexpr int kStressHeadRow = 16, kFirstStressRow = 17, kNoteRow = 23;

constexpr unsigned char kGamma = 0xE2;   // Γ in the PC's character set
constexpr unsigned char kDegree = 0xF8;  // °

// A PC glyph, or where the terminal has no UTF-8 the ASCII stand-in it
// would show for it (G, o), so that --print writes what the screen shows.
char glyph(unsigned char code, bool utf8) {
  return utf8 ? static_cast<char>(code) : con::cp437_ascii(code);
}

std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::string element_name(const ElementStress& e) {
  return std::to_string(e.slot) + (e.series ? " series" : " parallel");
}

std::string power_text(double kw) {
  return trimmed(fit_number(kw, 8, 3)) + " kW";
}

}  // namespace

void draw_details_page(con::Screen& s, bool utf8) {
  blank_screen(s);
  NetworkDetails d = compute_details();

  std::string title = "DETAILS";
  if (line_zo != 0) title += "   Z0 = " + trimmed(fit_number(line_zo, 7, 1)) + " ohms";
  title += "   " + power_text(d.power_kw) + " into the input";
  put_at(s, 1, kTitleRow, title);
  std::string text(label);
  if (follow_frequency) {
    const std::string marker = "REACTANCES FOLLOW FREQUENCY";
    if (text.size() > 50) text.resize(50);
    put_at(s, con::kCols + 1 - static_cast<int>(marker.size()), kLabelRow, marker);
  }
  put_at(s, 1, kLabelRow, text);

  put_at(s, 1, kHeadRow, "NODE");
  put_at(s, 1, kFirstNodeRow, "load");
  int elements = 0;
  for (int p = 1; p <= kLoadPoints; ++p) {
    const PointDetails& pd = d.points[static_cast<std::size_t>(p)];
    int col = details_column(p);
    std::string head = " POINT " + std::to_string(p);
    head += pd.computed ? std::string(" ").append(fit_number(freq[p], 8, 3)) + " MHz" : "   empty";
    put_at(s, col, kHeadRow, head);
    if (!pd.computed) continue;
    elements = static_cast<int>(pd.elements.size());
    for (std::size_t k = 0; k < pd.nodes.size(); ++k)
      put_at(s, col, kFirstNodeRow + static_cast<int>(k),
             std::string(" ").append(impedance_text(pd.nodes[k].real(), pd.nodes[k].imag(), 8)));
    if (pd.has_z0) {
      double m = std::abs(pd.gamma);
      double angle = m < 0.00005 ? 0.0 : std::arg(pd.gamma) * 180 / 3.14159265358979323846;
      put_at(s, col, kGammaRow,
             "  " + fit_number(m, 8, 4) + " at " + fit_number(angle, 6, 1) + glyph(kDegree, utf8));
      put_at(
          s, col, kReturnRow,
          "  " +
              (m < kMatchedGamma ? std::string("    >120") : fit_number(pd.return_loss_db, 8, 2)) +
              " dB");
      put_at(s, col, kMismatchRow, "  " + fit_number(pd.mismatch_loss_db, 8, 3) + " dB");
      put_at(s, col, kVswrRow, "  " + fit_number(pd.vswr, 8, 2));
    }
    put_at(s, col, kStressHeadRow, "    I RMS     V PEAK");
    for (std::size_t k = 0; k < pd.elements.size(); ++k) {
      const ElementStress& e = pd.elements[k];
      auto slot = static_cast<std::size_t>(e.slot);
      std::string cell = fit_number(e.i_rms, 7, 3) + " A" +
                         (is_largest(e.i_rms, d.max_i_rms[slot]) ? "*" : " ") +
                         fit_number(e.v_peak, 8, 1) + " V" +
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
      put_at(s, 1, kFirstStressRow + static_cast<int>(k), element_name(pd.elements[k]));
    }
    break;
  }

  put_at(s, 1, kGammaRow, std::string(1, glyph(kGamma, utf8)) + " at the input");
  put_at(s, 1, kReturnRow, "return loss");
  put_at(s, 1, kMismatchRow, "mismatch loss");
  put_at(s, 1, kVswrRow, "VSWR");
  if (line_zo == 0) {
    put_at(s, details_column(1), kGammaRow, "  These need Z0, which is not set:");
    put_at(s, details_column(1), kReturnRow, "  L at the main menu, then S.");
  } else if (d.worst_point != 0) {
    put_at(s, 1, kWorstRow,
           "worst VSWR " + trimmed(fit_number(d.worst_vswr, 9, 2)) + " at load point " +
               std::to_string(d.worst_point));
  }

  put_at(s, 1, kStressHeadRow, "AT " + power_text(d.power_kw));
  bool any = false;
  for (int p = 1; p <= kLoadPoints; ++p)
    any = any || d.points[static_cast<std::size_t>(p)].computed;
  if (!any) {
    put_at(s, details_column(1), kFirstNodeRow, "  No load point yet: L at the main menu, then 1.");
  } else if (elements == 0) {
    put_at(s, 1, kFirstStressRow, "No elements: the load takes the power as it is.");
  }
  put_at(s, 1, kNoteRow,
         "* the largest over the load points.  Lossless: all " + power_text(d.power_kw) +
             " reaches the load.");
}

}  // namespace vespad
