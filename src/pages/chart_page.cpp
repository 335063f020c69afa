#include "pages/chart_page.h"

#include <cmath>
#include <string>

#include "band/model_band.h"
#include "pages/canvas.h"
#include "pages/page_text.h"
#include "pages/smith.h"
#include "pages/stress.h"

namespace vespad {
namespace {

constexpr int kChartCols = 48, kChartRows = 24;
constexpr int kPanelCol = 50;
constexpr double kRadius = 47.5;  // dots from the centre to the unit circle
// Samples half a dot apart look continuous at either resolution.
constexpr double kStep = 0.5 / kRadius;
constexpr double kTwoPi = 6.283185307179586;

void plot(BrailleCanvas& c, Complex g, std::uint8_t attr, char ascii) {
  if (!std::isfinite(g.real()) || !std::isfinite(g.imag())) return;
  Dot d = chart_dot(g.real(), g.imag());
  c.set(d.x, d.y, attr, ascii);
}

void circle(BrailleCanvas& c, double cx, double radius, std::uint8_t attr, char ascii) {
  int steps = static_cast<int>(std::ceil(kTwoPi * radius / kStep)) + 1;
  for (int k = 0; k < steps; ++k) {
    double a = kTwoPi * k / steps;
    plot(c, Complex(cx + radius * std::cos(a), radius * std::sin(a)), attr, ascii);
  }
}

struct CanvasPlace {
  int col, row;  // 0-based cell of the canvas
};

// The cell nearest (col, row) that holds no number yet, within the chart:
// two inputs in one cell put the later number beside the earlier (right,
// left, below, above, then further out), never off the chart, so a number
// at the rim is not lost. Three numbers always find a cell among the
// neighbours.
CanvasPlace free_cell_near(const BrailleCanvas& c, int col, int row) {
  auto is_free = [&](int cc, int rr) {
    return cc >= 0 && cc < kChartCols && rr >= 0 && rr < kChartRows && c.char_at(cc, rr) == 0;
  };
  for (int d = 0; d < kChartCols; ++d)
    for (int dy = 0; dy <= d; ++dy)
      for (int dx = dy == d ? 0 : d; dx <= d; ++dx)
        for (int sy : {1, -1})
          for (int sx : {1, -1}) {
            int cc = col + sx * dx, rr = row + sy * dy;
            if (is_free(cc, rr)) return {cc, rr};
          }
  return {col, row};  // no free cell at all: never with three numbers
}

std::string z0_text(double z0) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "Z0 = %.1f ohms", z0);
  return buf;
}

void point_block(con::Screen& s, const Model& m, int row, int p, const std::vector<Complex>& nodes,
                 bool utf8) {
  std::uint8_t attr = point_attr(p);
  int col = put_at(s, kPanelCol, row, "LOAD POINT " + std::to_string(p), attr);
  const LoadValue& load = m.loads[static_cast<std::size_t>(p - 1)];
  if (load.freq == 0) {
    put_at(s, col, row, "  empty");
    return;
  }
  col = put_at(s, col + 2, row, std::to_string(p), attr);
  if (utf8) {
    s.at(col + 1, row) = {static_cast<std::uint16_t>(0x2812), attr};  // a dash of dots
    s.at(col + 2, row) = {static_cast<std::uint16_t>(0x2812), attr};
  } else {
    put_at(s, col + 1, row, std::string(2, point_ascii(p)), attr);
  }
  put_at(s, col + 4, row, point_colour_name(p), attr);
  char buf[40];
  std::snprintf(buf, sizeof buf, " f      %s MHz", fit_number(load.freq, 9, 3).c_str());
  put_at(s, kPanelCol, row + 1, buf);
  put_at(s, kPanelCol, row + 2, " load  " + impedance_text(load.r, load.x, 9));
  Complex in = nodes.back();
  put_at(s, kPanelCol, row + 3, " input " + impedance_text(in.real(), in.imag(), 9));
  put_at(s, kPanelCol, row + 4, " VSWR  " + fit_number(mismatch_of(in, m.z0).vswr, 9, 2));
}

}  // namespace

std::uint8_t point_attr(int p) {
  static constexpr std::uint8_t attrs[] = {con::kDefaultAttr, 0x03, 0x02, 0x05};
  return attrs[p];
}

const char* point_colour_name(int p) {
  static constexpr const char* names[] = {"", "cyan", "green", "magenta"};
  return names[p];
}

char point_ascii(int p) {
  static constexpr char chars[] = {' ', '*', '+', '#'};
  return chars[p];
}

Dot chart_dot(double re, double im) {
  return {static_cast<int>(std::lround(kRadius + kRadius * re)),
          static_cast<int>(std::lround(kRadius - kRadius * im))};
}

void draw_chart_page(con::Screen& s, const Model& m, bool utf8) {
  for (int row = 1; row <= con::kRows; ++row)
    for (int col = 1; col <= con::kCols; ++col) s.at(col, row) = con::Cell{};

  if (m.z0 == 0) {
    put_at(s, 5, 10, "SMITH CHART");
    put_at(s, 5, 12, "The chart is drawn normalised to Z0, and Z0 is not set.");
    put_at(s, 5, 13, "To set it: L at the main menu for the load menu, then S.");
    return;
  }

  BrailleCanvas canvas(kChartCols, kChartRows);
  circle(canvas, 0, 1, kGridAttr, '.');       // |Γ| = 1: the outer circle
  circle(canvas, 0.5, 0.5, kGridAttr, '.');   // r = 1
  circle(canvas, -0.5, 0.5, kGridAttr, '.');  // g = 1
  for (int dx = 0; dx < canvas.dot_width(); ++dx) canvas.set(dx, chart_dot(0, 0).y, kGridAttr, '-');

  std::vector<Complex> nodes[kLoadPoints + 1];
  int worst = 0;
  double worst_m = -1, worst_vswr = 0;
  for (int p = 1; p <= kLoadPoints; ++p) {
    if (m.loads[static_cast<std::size_t>(p - 1)].freq == 0) continue;
    nodes[p] = node_impedances(m, p);
    // By the VSWR, which tells apart mismatches whose |Γ| both round to 1.
    Mismatch mismatch = mismatch_of(nodes[p].back(), m.z0);
    if (worst == 0 || worse_vswr(mismatch.vswr, worst_vswr)) {
      worst_m = std::abs(mismatch.gamma);
      worst_vswr = mismatch.vswr;
      worst = p;
    }
  }
  if (worst != 0) circle(canvas, 0, worst_m, kVswrAttr, ':');
  for (int p = 1; p <= kLoadPoints; ++p) {
    if (m.loads[static_cast<std::size_t>(p - 1)].freq == 0) continue;
    for (Complex g : path_reflections(m, p, m.z0, kStep))
      plot(canvas, g, point_attr(p), point_ascii(p));
  }
  // The numbers last, so no path hides another's input end.
  for (int p = 1; p <= kLoadPoints; ++p) {
    if (m.loads[static_cast<std::size_t>(p - 1)].freq == 0) continue;
    Complex g = reflection(nodes[p].back() / m.z0);
    Dot d = chart_dot(g.real(), g.imag());
    CanvasPlace at = free_cell_near(canvas, d.x / 2, d.y / 4);
    canvas.put_char(at.col, at.row, static_cast<std::uint16_t>('0' + p), point_attr(p));
  }
  canvas.draw(s, 1, 1, utf8);

  put_at(s, kPanelCol, 1, "SMITH CHART  " + z0_text(m.z0));
  std::string text = m.label;
  if (text.size() > 31) text.resize(31);
  put_at(s, kPanelCol, 2, text);
  if (m.follow_frequency) put_at(s, kPanelCol, 3, "REACTANCES FOLLOW FREQUENCY");
  // The chart is the data screen's network: a Q set is left out of it.
  if (band::network_has_losses(m)) put_at(s, kPanelCol, 4, "LOSSLESS: losses on F3's pages");
  for (int p = 1; p <= kLoadPoints; ++p) point_block(s, m, 5 + 6 * (p - 1), p, nodes[p], utf8);
  if (worst != 0) {
    int col = kPanelCol;
    for (int k = 0; k < 2; ++k, ++col)
      s.at(col, 23) = {utf8 ? static_cast<std::uint16_t>(0x2809) : std::uint16_t{':'}, kVswrAttr};
    std::string v = fit_number(worst_vswr, 9, 2);
    v.erase(0, v.find_first_not_of(' '));
    put_at(s, col + 1, 23, "worst VSWR " + v + " (" + std::to_string(worst) + ")", kVswrAttr);
  } else {
    put_at(s, kPanelCol, 23, "No load point yet: L, then 1.");
  }
  put_at(s, kPanelCol, 24, "A number marks a path's input.");
}

}  // namespace vespad
