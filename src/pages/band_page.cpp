#include "pages/band_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "band/band.h"
#include "band/measured_load.h"
#include "band/model_band.h"
#include "console/console.h"
#include "pages/canvas.h"
#include "pages/chart_page.h"
#include "pages/page_text.h"
#include "text/screen_text.h"

namespace vespad {
namespace {

constexpr int kPlotLeft = 8, kPlotTop = 4, kPlotCols = 64, kPlotRows = 8;
constexpr int kLegendCol = kPlotLeft + kPlotCols + 1;
constexpr int kTableRow = 14;  // the groups' heads; the columns' heads below
constexpr int kNotesRow = 23;
constexpr std::uint8_t kCurveAttr = 0x03;  // cyan, as load point 1 on the chart
constexpr std::uint8_t kTxAttr = 0x0E;     // yellow: the transmitter's curve
constexpr std::uint8_t kLimitAttr = 0x0C;  // bright red: a limit, a failing mark
constexpr std::uint8_t kGuessAttr = 0x08;  // dim: from an extrapolated load
constexpr std::uint16_t kLimitBar = 196;   // the PC's horizontal line

std::string number(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string t = buf;
  // One that rounds to zero takes no minus sign.
  if (t[0] == '-' && t.find_first_of("123456789") == std::string::npos) t.erase(0, 1);
  return t;
}

std::string trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

// The smallest of a few round tops that holds the worst VSWR shown, at the
// network and at the transmitter, and every limit.
double plot_top(const std::vector<band::BandPoint>& curve, const band::Figures& f) {
  double worst = 1;
  for (const band::BandPoint& p : curve)
    if (p.load.has_value())
      for (double v : {p.vswr, p.vswr_tx})
        if (std::isfinite(v)) worst = std::max(worst, v);
  for (const band::BandPoint& p : f.points) worst = std::max(worst, p.limit_vswr);
  for (double top : {1.5, 2.0, 3.0, 5.0, 10.0})
    if (worst <= top) return top;
  return 20.0;
}

// A VSWR figure of the table: 3 decimals in at most 5 columns, a mark after
// one from an extrapolated load (e), a kept one (k) or one extrapolated from
// the kept points (K), "--" for none.
std::string vswr_cell(const Model& m, const band::BandPoint& p, double vswr) {
  if (!p.load.has_value()) return "--";
  std::string t = trimmed(fit_number(vswr, 5, 3));
  if (p.load.from == band::LoadFrom::extrapolated) t += " e";
  if (p.load.from == band::LoadFrom::kept) t += band::kept_and_extrapolated(m, p) ? " K" : " k";
  return t;
}

void draw_plot(con::Screen& s, const Model& m, const band::Figures& f,
               const std::vector<band::BandPoint>& curve, bool utf8) {
  BrailleCanvas canvas(kPlotCols, kPlotRows);
  double top = plot_top(curve, f);
  int w = canvas.dot_width(), h = canvas.dot_height();
  auto dot_row = [&](double v) {
    v = std::isfinite(v) ? std::min(v, top) : top;
    return static_cast<int>(std::lround((top - v) / (top - 1) * (h - 1)));
  };
  for (int dx = 0; dx < w; ++dx) canvas.set(dx, h - 1, kGridAttr, '_');  // VSWR 1
  // The network's curve, then the transmitter's over it where they meet.
  for (bool tx : {false, true}) {
    if (tx && !f.has_line) break;
    for (std::size_t k = 0; k < curve.size(); ++k) {
      const band::BandPoint& p = curve[k];
      if (!p.load.has_value()) continue;
      bool guess = p.load.from == band::LoadFrom::extrapolated || band::kept_and_extrapolated(m, p);
      std::uint8_t attr = guess ? kGuessAttr : tx ? kTxAttr : kCurveAttr;
      char ascii = tx ? (guess ? '.' : '+') : (guess ? ':' : '*');
      canvas.set(static_cast<int>(k), dot_row(tx ? p.vswr_tx : p.vswr), attr, ascii);
    }
  }

  // The carrier and each offset marked under the plot, with its kHz; each
  // limit a short bar at its height over its frequency.
  double widest = f.offsets_khz.empty() ? 0 : f.offsets_khz.back();
  double half = 1.5 * widest;
  int marks = kPlotTop + kPlotRows;
  auto dot_col = [&](double offset) {
    return static_cast<int>(std::lround((offset + half) / (2 * half) * (w - 1)));
  };
  for (const band::BandPoint& p : f.points) {
    if (!p.limited()) continue;
    int col = dot_col(p.offset_khz) / 2, row = dot_row(p.limit_vswr) / 4;
    for (int c = col - 1; c <= col + 1; ++c) canvas.put_char(c, row, kLimitBar, kLimitAttr);
  }
  canvas.draw(s, kPlotLeft, kPlotTop, utf8);
  put_at(s, 1, kPlotTop, fit_number(top, 5, 2));
  put_at(s, 1, kPlotTop + kPlotRows / 2, fit_number((top + 1) / 2, 5, 2));
  put_at(s, 1, kPlotTop + kPlotRows - 1, fit_number(1.0, 5, 2));
  for (int row = kPlotTop; row < kPlotTop + kPlotRows; ++row) put_at(s, kPlotLeft - 1, row, "|");

  int free_from = 1;
  for (const band::BandPoint& p : f.points) {
    double o = p.offset_khz;
    int col = kPlotLeft + dot_col(o) / 2;
    put_at(s, col, marks, "^");
    std::string t = o == 0 ? "0" : (o > 0 ? "+" : "") + trimmed(fit_number(o, 6, 1));
    if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) t.resize(t.size() - 2);
    int at = col - static_cast<int>(t.size()) / 2;
    if (at < free_from) continue;  // too close to the one before to be named
    free_from = put_at(s, at, marks + 1, t) + 1;
  }
  put_at(s, kLegendCol, marks + 1, "kHz");
  put_at(s, kLegendCol, kPlotTop, "VSWR");
  // Which curve is which, in their colours (and the ASCII form's marks).
  int legend = kPlotTop + 2;
  put_at(s, kLegendCol, legend++, utf8 ? "input" : "* in", kCurveAttr);
  if (f.has_line) put_at(s, kLegendCol, legend++, utf8 ? "at TX" : "+ TX", kTxAttr);
  if (f.has_limits) {
    std::string bar(1, static_cast<char>(kLimitBar));
    put_at(s, kLegendCol, legend, bar + " limit", kLimitAttr);
  }
}

// The columns of the table, by what the band has: the VSWR at the network
// always, at the transmitter with a line, the limits and their ratios with
// limits. The network's symmetry gives way to the rest when all are there.
struct Columns {
  int below = 9, above = 17, symmetry = 25;  // at the network (symmetry 0: not shown)
  int tx = 0;                                // the transmitter's group (0: none)
  int limits = 0;                            // the limits' group (0: none)
};

Columns columns_of(const band::Figures& f) {
  Columns c;
  int next = 34;
  if (f.has_line && f.has_limits) {
    c.symmetry = 0;
    next = 25;
  }
  if (f.has_line) {
    c.tx = next;
    next += 25;
  }
  if (f.has_limits) c.limits = next;
  return c;
}

// A side's limit ratio and its mark: "0.909 ok", "1.136 FAIL", "-- FAIL"
// without a value; empty where it has no limit.
std::string ratio_cell(const band::BandPoint& p) {
  if (!p.limited()) return "";
  std::string ratio = std::isfinite(p.ratio) && p.load.has_value()
                          ? trimmed(fit_number(p.ratio, 5, 3))
                          : std::string("--");
  return ratio + (p.pass ? " ok" : " FAIL");
}

void draw_table(con::Screen& s, const Model& m, const band::Figures& f) {
  Columns c = columns_of(f);
  int row = kTableRow;
  put_at(s, 1, row, "offset");
  // "at the input" alone where the transmitter's group follows close.
  put_at(s, c.below, row,
         c.tx == 25                   ? "at the input"
         : f.has_line || f.has_limits ? "VSWR at the input"
                                      : "VSWR");
  if (c.tx) put_at(s, c.tx, row, "at the transmitter");
  if (c.limits)
    put_at(s, c.limits, row,
           f.has_line ? "limit at TX, ratio <= 1 passes" : "limit, ratio <= 1 passes");
  ++row;
  put_at(s, 1, row, "kHz");
  put_at(s, c.below, row, "below");
  put_at(s, c.above, row, "above");
  if (c.symmetry) put_at(s, c.symmetry, row, "symmetry");
  if (c.tx) {
    put_at(s, c.tx, row, "below");
    put_at(s, c.tx + 8, row, "above");
    put_at(s, c.tx + 16, row, "symmetry");
  }
  if (c.limits) {
    put_at(s, c.limits, row, "limit");
    put_at(s, c.limits + 6, row, "below");
    put_at(s, c.limits + 17, row, "above");
  }
  ++row;

  // One side's figures: the VSWR at the network and the transmitter, and
  // the limit's ratio and mark.
  auto side = [&](int table_row, const band::BandPoint& p, int net_col, int tx_col, int ratio_col) {
    put_at(s, net_col, table_row, vswr_cell(m, p, p.vswr));
    if (c.tx) put_at(s, tx_col, table_row, vswr_cell(m, p, p.vswr_tx));
    if (c.limits && p.limited())
      put_at(s, ratio_col, table_row, ratio_cell(p), p.pass ? kGridAttr : kLimitAttr);
  };
  auto limit = [&](int table_row, double limit_vswr) {
    if (c.limits && limit_vswr > 0)
      put_at(s, c.limits, table_row, trimmed(fit_number(limit_vswr, 5, 3)));
  };

  const band::BandPoint* carrier = nullptr;
  for (const band::BandPoint& p : f.points)
    if (p.offset_khz == 0) carrier = &p;
  put_at(s, 1, row, "carrier");
  if (carrier) {
    side(row, *carrier, c.below, c.tx, c.limits + 6);
    limit(row, carrier->limit_vswr);
  }
  ++row;
  std::size_t n = f.offsets_khz.size();
  for (std::size_t k = 0; k < n; ++k, ++row) {
    const band::SymmetryRow& sym = f.symmetry[k];
    const band::BandPoint& below = f.points[n - 1 - k];
    const band::BandPoint& above = f.points[n + 1 + k];
    put_at(s, 1, row, trimmed(fit_number(sym.offset_khz, 7, 1)));
    side(row, below, c.below, c.tx, c.limits + 6);
    side(row, above, c.above, c.tx + 8, c.limits + 17);
    // Both sides hold to the same limit (the stricter of an offset listed
    // twice), which the points carry.
    limit(row, std::max(below.limit_vswr, above.limit_vswr));
    if (c.symmetry) put_at(s, c.symmetry, row, sym.has_value ? number(sym.symmetry, 4) : "--");
    if (c.tx) put_at(s, c.tx + 16, row, sym.has_value ? number(sym.symmetry_tx, 4) : "--");
  }
}

}  // namespace

void draw_band_page(con::Screen& s, const Model& m, bool utf8) {
  blank_screen(s);
  const double carrier = m.loads[0].freq;
  if (carrier == 0 || m.z0 == 0) {
    put_at(s, 5, 10, "BAND");
    put_at(s, 5, 12,
           carrier == 0 ? "The carrier is load point 1's frequency, and it is empty."
                        : "The band's VSWR is against Z0, and Z0 is not set.");
    put_at(s, 5, 13, "To set it: L at the main menu for the load menu, then 1 or S.");
    return;
  }
  std::vector<Part> parts = band::parts_of_network(m);
  band::LoadModel load = band::load_model_of_network(m);
  band::Settings settings = band::settings_of_network(m);
  band::Figures f = band::compute(parts, load, carrier, m.z0, settings);
  std::vector<band::BandPoint> curve =
      band::curve(parts, load, carrier, m.z0, settings, 2 * kPlotCols);

  int end = put_at(s, 1, 1,
                   "BAND  carrier " + trimmed(fit_number(carrier, 9, 4)) +
                       " MHz (load point 1)  Z0 " + trimmed(fit_number(m.z0, 9, 1)) + " ohms");
  if (f.has_limits) {
    int failing = 0;
    for (const band::BandPoint& p : f.points) failing += p.limited() && !p.pass;
    std::string verdict =
        failing == 0 ? "limits: all pass" : "limits: " + std::to_string(failing) + " FAIL";
    put_at(s, end + 2, 1, verdict, failing == 0 ? kGridAttr : kLimitAttr);
  }
  put_at(s, 1, 2,
         std::string("Parts as coils and capacitors at each frequency; ") +
             (band::network_has_losses(m) ? "with their losses (Q)" : "lossless"));
  // A sweep missing, or one that does not reach a load point: the points'
  // R and X as the file kept them stand in where it has no value.
  const bool kept = band::first_kept_point(m) != 0;
  // The names are text from outside (UTF-8): shown a character a cell, so
  // that the cut below counts characters.
  const std::string sweep_name =
      text::pc_text_of_utf8(m.measurement.substr(m.measurement.find_last_of('/') + 1), '?');
  const std::string attached_name = text::pc_text_of_utf8(m.sweep.name, '?');
  std::string source = kept && !m.sweep.attached()
                           ? "Load kept in the file (" + sweep_name + " missing)"
                       : kept               ? "Load measured: " + attached_name + ", else kept"
                       : m.sweep.attached() ? "Load measured: " + attached_name
                                            : "Load from the load points";
  const measure::Sweep* sweep = m.sweep.samples.get();
  const std::string left_out =
      sweep && sweep->left_out > 0 ? " (" + std::to_string(sweep->left_out) + " left out)" : "";
  if (source.size() + left_out.size() > 44) source = source.substr(0, 41 - left_out.size()) + "...";
  source += left_out;
  std::string line_text =
      settings.line_degrees > 0
          ? "line " + number(settings.line_degrees, 1) + (utf8 ? "\xf8" : " deg") + " of " +
                number(settings.line_z0 > 0 ? settings.line_z0 : m.z0, 1) + " ohms"
          : "no line to the transmitter";
  put_at(s, 1, 3, source + "; " + line_text);
  draw_plot(s, m, f, curve, utf8);
  draw_table(s, m, f);

  bool guessed = false, outside = false, from_kept = false, kept_beyond = false;
  for (const band::BandPoint& p : f.points) {
    guessed = guessed || p.load.from == band::LoadFrom::extrapolated;
    from_kept = from_kept || p.load.from == band::LoadFrom::kept;
    kept_beyond = kept_beyond || band::kept_and_extrapolated(m, p);
    outside = outside || !p.load.has_value();
  }
  std::string notes = "symmetry |G(f0+d) - conj G(f0-d)|";
  if (utf8) notes = "symmetry |\xe2(f0+\xeb) - conj \xe2(f0-\xeb)|";
  // The marks' keys: an "e" and a "k" never meet (a kept load stands in
  // for an extrapolation too: "K"). The row fits the 80 columns whole: the
  // symmetry's reading gives way to the keys when all of them are there.
  std::string keys;
  if (guessed) keys += "; e: extrapolated";
  if (from_kept) keys += kept_beyond ? "; k: kept, K: kept extrapolated" : "; k: kept load";
  if (outside) keys += "; --: no load";
  const std::string reading = ": 0 is symmetric";
  if (notes.size() + reading.size() + keys.size() <= 80) notes += reading;
  put_at(s, 1, kNotesRow, notes + keys);
}

}  // namespace vespad
