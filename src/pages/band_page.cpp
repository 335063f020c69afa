#include "pages/band_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "band/band.h"
#include "band/from_model.h"
#include "band/measured.h"
#include "console/console.h"
#include "model/network.h"
#include "pages/canvas.h"
#include "pages/chart_page.h"
#include "pages/page_text.h"

namespace vespad {
namespace {

constexpr int kPlotLeft = 8, kPlotTop = 4, kPlotCols = 64, kPlotRows = 9;
constexpr int kTableRow = 15;
constexpr int kPromptRow = 24;
constexpr std::uint8_t kCurveAttr = 0x03;  // cyan, as load point 1 on the chart
constexpr std::uint8_t kGuessAttr = 0x08;  // dim: from an extrapolated load

std::string number(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

// The smallest of a few round tops that holds the worst VSWR shown.
double plot_top(const std::vector<band::BandPoint>& curve) {
  double worst = 1;
  for (const band::BandPoint& p : curve)
    if (p.load.has_value() && std::isfinite(p.vswr)) worst = std::max(worst, p.vswr);
  for (double top : {1.5, 2.0, 3.0, 5.0, 10.0})
    if (worst <= top) return top;
  return 20.0;
}

// A VSWR figure of the table: 3 decimals, a mark after one from an
// extrapolated load, "--" for none.
std::string vswr_cell(const band::BandPoint& p) {
  if (!p.load.has_value()) return "--";
  std::string t = trimmed(fit_number(p.vswr, 9, 3));
  if (p.load.from == band::LoadFrom::extrapolated) t += " e";
  return t;
}

void draw_plot(con::Screen& s, const band::Figures& f, const std::vector<band::BandPoint>& curve,
               bool utf8) {
  BrailleCanvas canvas(kPlotCols, kPlotRows);
  double top = plot_top(curve);
  int w = canvas.dot_width(), h = canvas.dot_height();
  for (int dx = 0; dx < w; ++dx) canvas.set(dx, h - 1, kGridAttr, '_');  // VSWR 1
  for (std::size_t k = 0; k < curve.size(); ++k) {
    const band::BandPoint& p = curve[k];
    if (!p.load.has_value()) continue;
    double v = std::isfinite(p.vswr) ? std::min(p.vswr, top) : top;
    int dy = static_cast<int>(std::lround((top - v) / (top - 1) * (h - 1)));
    bool guess = p.load.from == band::LoadFrom::extrapolated;
    canvas.set(static_cast<int>(k), dy, guess ? kGuessAttr : kCurveAttr, guess ? ':' : '*');
  }
  canvas.draw(s, kPlotLeft, kPlotTop, utf8);
  put_at(s, 1, kPlotTop, fit_number(top, 5, 2));
  put_at(s, 1, kPlotTop + kPlotRows / 2, fit_number((top + 1) / 2, 5, 2));
  put_at(s, 1, kPlotTop + kPlotRows - 1, fit_number(1.0, 5, 2));
  for (int row = kPlotTop; row < kPlotTop + kPlotRows; ++row) put_at(s, kPlotLeft - 1, row, "|");

  // The carrier and each offset marked under the plot, with its kHz.
  double widest = f.offsets_khz.empty() ? 0 : f.offsets_khz.back();
  double half = 1.5 * widest;
  int marks = kPlotTop + kPlotRows;
  auto column_of = [&](double offset) {
    int dx = static_cast<int>(std::lround((offset + half) / (2 * half) * (w - 1)));
    return kPlotLeft + dx / 2;
  };
  std::vector<double> all;
  for (const band::BandPoint& p : f.points) all.push_back(p.offset_khz);
  int free_from = 1;
  for (double o : all) {
    int col = column_of(o);
    put_at(s, col, marks, "^");
    std::string t = o == 0 ? "0" : (o > 0 ? "+" : "") + trimmed(fit_number(o, 6, 1));
    if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) t.resize(t.size() - 2);
    int at = col - static_cast<int>(t.size()) / 2;
    if (at < free_from) continue;  // too close to the one before to be named
    free_from = put_at(s, at, marks + 1, t) + 1;
  }
  put_at(s, kPlotLeft + kPlotCols + 1, marks + 1, "kHz");
  put_at(s, kPlotLeft + kPlotCols + 1, kPlotTop, "VSWR");
}

}  // namespace

void draw_band_page(con::Screen& s, bool utf8) {
  blank_screen(s);
  if (freq[1] == 0 || line_zo == 0) {
    put_at(s, 5, 10, "BAND");
    put_at(s, 5, 12,
           freq[1] == 0 ? "The carrier is load point 1's frequency, and it is empty."
                        : "The band's VSWR is against Z0, and Z0 is not set.");
    put_at(s, 5, 13, "To set it: L at the main menu for the load menu, then 1 or S.");
    return;
  }
  std::vector<Part> parts = band::parts_of_network();
  band::LoadModel load = band::load_model_of_network();
  band::Settings settings = band::settings_of_network();
  band::Figures f = band::compute(parts, load, freq[1], line_zo, settings);
  std::vector<band::BandPoint> curve =
      band::curve(parts, load, freq[1], line_zo, settings, 2 * kPlotCols);

  put_at(s, 1, 1,
         "BAND  carrier " + trimmed(fit_number(freq[1], 9, 4)) + " MHz (load point 1)  Z0 " +
             trimmed(fit_number(line_zo, 9, 1)) + " ohms");
  put_at(s, 1, 2,
         std::string("Parts as coils and capacitors at each frequency; ") +
             (band::network_has_losses() ? "with their losses (Q)" : "lossless"));
  std::string source = band::measurement_attached() ? "Load measured: " + band::measurement_name()
                                                    : "Load from the load points";
  const measure::Sweep* sweep = band::attached_sweep();
  const std::string left_out =
      sweep && sweep->left_out > 0 ? " (" + std::to_string(sweep->left_out) + " left out)" : "";
  if (source.size() + left_out.size() > 44) source = source.substr(0, 41 - left_out.size()) + "...";
  source += left_out;
  std::string line_text =
      settings.line_degrees > 0
          ? "line " + number(settings.line_degrees, 1) + (utf8 ? "\xf8" : " deg") + " of " +
                number(settings.line_z0 > 0 ? settings.line_z0 : line_zo, 1) + " ohms"
          : "no line to the transmitter";
  put_at(s, 1, 3, source + "; " + line_text);
  draw_plot(s, f, curve, utf8);

  int row = kTableRow;
  put_at(s, 1, row++, "offset kHz  VSWR below  VSWR above  symmetry  at the TX");
  const band::BandPoint* carrier = nullptr;
  for (const band::BandPoint& p : f.points)
    if (p.offset_khz == 0) carrier = &p;
  put_at(s, 1, row, "carrier");
  put_at(s, 13, row++, carrier ? vswr_cell(*carrier) : "--");
  bool guessed = false, outside = false;
  std::size_t n = f.offsets_khz.size();
  for (std::size_t k = 0; k < n; ++k) {
    const band::SymmetryRow& sym = f.symmetry[k];
    const band::BandPoint& below = f.points[n - 1 - k];
    const band::BandPoint& above = f.points[n + 1 + k];
    for (const band::BandPoint* p : {&below, &above}) {
      guessed = guessed || p->load.from == band::LoadFrom::extrapolated;
      outside = outside || !p->load.has_value();
    }
    put_at(s, 1, row, trimmed(fit_number(sym.offset_khz, 9, 1)));
    put_at(s, 13, row, vswr_cell(below));
    put_at(s, 25, row, vswr_cell(above));
    if (sym.has_value) {
      put_at(s, 37, row, number(sym.symmetry, 4));
      put_at(s, 47, row, f.has_line ? number(sym.symmetry_tx, 4) : "no line");
    } else {
      put_at(s, 37, row, "--");
    }
    ++row;
  }
  std::string notes = "symmetry |G(f0+d) - conj G(f0-d)|: 0 is symmetric";
  if (utf8) notes = "symmetry |\xe2(f0+\xeb) - conj \xe2(f0-\xeb)|: 0 is symmetric";
  if (guessed) notes += "; e: load extrapolated";
  if (outside) notes += "; --: outside";
  put_at(s, 1, 23, notes);
}

}  // namespace vespad
