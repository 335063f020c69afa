#include "batch/csv.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "band/band.h"
#include "band/measured_load.h"
#include "band/model_band.h"
#include "console/console.h"
#include "model/calc.h"
#include "model/two_part.h"
#include "pages/part_value.h"
#include "pages/stress.h"
#include "store/network_file.h"

namespace vespad {
namespace {

// Below this size a figure is the calculation's rounding (a reactance left
// at 1e-14 ohm by an exact match), not a value: it is written as zero.
constexpr double kRoundingTrace = 1e-9;

// A CSV number: `decimals` decimals, those of its column on the screen; the
// sign kept however small the value (-0.00 for -1e-5), but a trace of
// rounding is zero itself, which has none; in e-notation, the shortest that
// reads back as the same double, where the fixed form would pass 17
// significant digits; empty when it is not finite.
std::string cell(int decimals, double v) {
  if (!std::isfinite(v)) return "";
  if (std::fabs(v) < kRoundingTrace) v = 0;  // -0 too
  std::string fixed = con::format("%.*f", decimals, v);
  std::size_t first = fixed.find_first_of("123456789");
  std::size_t digits = 0;
  if (first != std::string::npos)
    for (std::size_t k = first; k < fixed.size(); ++k) digits += fixed[k] != '.';
  if (digits <= 17) return fixed;
  char buf[32];
  auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
  return std::string(buf, end);
}

// A text field, quoted (RFC 4180: a quote inside doubled).
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// A list of numbers in one field, apart by blanks ("5.0 10.0 15.0"), each
// with `decimals`; empty for none.
std::string list_cell(int decimals, const std::vector<double>& values) {
  std::string t;
  for (double v : values) t += (t.empty() ? "" : " ") + cell(decimals, v);
  return t;
}

// The line to the transmitter: its length at the carrier in degrees (0.0
// for none) and its impedance in ohms (Z0's where it has none of its own;
// empty without a line, or without Z0 to take).
std::string line_cells(const Model& m) {
  if (m.line_degrees == 0) return "0.0,";
  double zc = m.tx_line_z0 > 0 ? m.tx_line_z0 : m.z0;
  return cell(1, m.line_degrees) + "," + (zc > 0 ? cell(1, zc) : "");
}

// A Q, empty for none (a lossless part).
std::string q_cell(double q) {
  return q > 0 ? cell(1, q) : "";
}

// A tank's or a branch's Qs: its coil's and its capacitor's apart by a
// blank (0.0 for a lossless part), empty when both are lossless.
std::string two_q_cell(const TwoPart& two) {
  if (!(two.q_l > 0) && !(two.q_c > 0)) return "";
  return cell(1, two.q_l > 0 ? two.q_l : 0) + " " + cell(1, two.q_c > 0 ? two.q_c : 0);
}

// Each element present as a part: its value, the Q it is worked with, and
// its loss and ratings, each the largest over the load points.
// "series", "parallel"; a two-part element adds its form: "series tank".
std::string kind_text(const ElementValue& e) {
  std::string kind = e.type == par ? "parallel" : "series";
  if (e.two.form == ElementForm::tank) kind += " tank";
  if (e.two.form == ElementForm::branch) kind += " branch";
  return kind;
}

std::string parts_block(const Model& m, const NetworkDetails& d) {
  std::string t =
      "\r\nelement,kind,value,unit,q,loss_w,i_rms_a,i_rms_mod_a,i_rating_a,v_peak_v,v_peak_mod_v,"
      "v_rating_v,kvar\r\n";
  std::vector<Part> parts = band::parts_of_network(m);
  std::size_t k = 0;
  for (int j = 1; j <= m.elem_count && k < parts.size(); ++j) {
    const ElementValue& e = m.elements[static_cast<std::size_t>(j - 1)];
    if (e.type != ser && e.type != par) continue;
    PartValue part = part_value(e.react, e.freq);
    PartRating rating = k < d.ratings.size() ? d.ratings[k] : PartRating{};
    // A tank or a branch as a whole: its parts are in the element block.
    const bool two = e.two.form != ElementForm::plain;
    t += std::to_string(j) + "," + kind_text(e) + "," +
         (two ? std::string(",") : cell(part.decimals, part.value) + "," + part.unit) + "," +
         (two ? two_q_cell(parts[k].two) : q_cell(parts[k].q)) + "," + cell(1, rating.loss_w) +
         "," + cell(3, rating.i_rms) + "," + cell(3, rating.i_rms_mod) + "," +
         cell(3, rating.i_rating) + "," + cell(1, rating.v_peak) + "," +
         cell(1, rating.v_peak_mod) + "," + cell(1, rating.v_rating) + "," + cell(3, rating.kvar) +
         "\r\n";
    ++k;
  }
  return t;
}

// Each load point as the details page has it, with the parts' losses: the
// input impedance and VSWR, the efficiency, the currents a station's meters
// read, and the current and voltage phases as its second page shows them.
std::string points_block(const Model& m, const NetworkDetails& d) {
  std::string t =
      "\r\npoint,freq_mhz,in_r_ohms,in_x_ohms,vswr,efficiency_pct,loss_w,input_i_rms_a,"
      "load_i_rms_a,load_v_rms_v,current_phase_deg,voltage_phase_deg\r\n";
  for (int p = 1; p <= kLoadPoints; ++p) {
    const PointDetails& pd = d.points[static_cast<std::size_t>(p)];
    if (!pd.computed) continue;
    Complex z_in = pd.nodes.back();
    t += std::to_string(p) + "," + cell(3, m.loads[static_cast<std::size_t>(p - 1)].freq) + "," +
         cell(2, z_in.real()) + "," + cell(2, z_in.imag()) + "," +
         (pd.has_z0 ? cell(2, pd.vswr) : "") + "," + cell(2, pd.efficiency_pct) + "," +
         cell(1, pd.loss_w) + "," + cell(3, std::abs(pd.i_in)) + "," +
         cell(3, std::abs(pd.i_load)) + "," + cell(1, std::abs(pd.v_load)) + "," +
         cell(2, pd.current_phase_deg) + "," + cell(2, pd.voltage_phase_deg) + "\r\n";
  }
  return t;
}

// Where load point p's R and X come from: typed, the sweep's, or those
// the file kept where the sweep gives none.
std::string load_from(const Model& m, int p) {
  if (band::point_kept(m, p)) return "kept";
  return m.measurement.empty() ? "typed" : "measured";
}

}  // namespace

namespace {

// The band about load point 1 and its symmetry, when load point 1 and Z0
// are set: a row for the carrier and each offset below and above it; an
// offset outside a sweep (or an extrapolation to R <= 0) has empty figures.
std::string band_blocks(const Model& m) {
  const double carrier = m.loads[0].freq;
  if (carrier == 0 || m.z0 == 0) return "";
  band::Figures f = band::compute(band::parts_of_network(m), band::load_model_of_network(m),
                                  carrier, m.z0, band::settings_of_network(m));
  std::string t =
      "\r\noffset_khz,freq_mhz,load_r_ohms,load_x_ohms,in_r_ohms,in_x_ohms,vswr,load_from,"
      "vswr_tx,limit_vswr,limit_ratio,pass\r\n";
  for (const band::BandPoint& p : f.points) {
    t += cell(3, p.offset_khz) + "," + cell(6, p.f_mhz) + ",";
    if (p.load.has_value())
      t += cell(2, p.load.z.real()) + "," + cell(2, p.load.z.imag()) + "," +
           cell(2, p.z_in.real()) + "," + cell(2, p.z_in.imag()) + "," + cell(3, p.vswr) + ",";
    else
      t += ",,,,,";
    // A kept load beyond the kept points is an extrapolation of them.
    t += std::string(band::load_from_name(p.load.from)) +
         (band::kept_and_extrapolated(m, p) ? " extrapolated," : ",");
    // The VSWR where the transmitter is (the input's without a line), and
    // the limit held there: its ratio empty where it has no value.
    t += (p.load.has_value() ? cell(3, p.vswr_tx) : "") + ",";
    if (p.limited())
      t += cell(3, p.limit_vswr) + "," + cell(3, p.ratio) + "," + (p.pass ? "true" : "false");
    else
      t += ",,";
    t += "\r\n";
  }
  t += "\r\noffset_khz,vswr_below,vswr_above,symmetry,symmetry_tx\r\n";
  for (const band::SymmetryRow& row : f.symmetry) {
    t += cell(3, row.offset_khz) + ",";
    if (row.has_value)
      t += cell(3, row.vswr_below) + "," + cell(3, row.vswr_above) + "," + cell(4, row.symmetry) +
           "," + (f.has_line ? cell(4, row.symmetry_tx) : "");
    else
      t += ",,,";
    t += "\r\n";
  }
  return t;
}

}  // namespace

std::string csv_text(const Model& m) {
  std::array<PointResult, 4> results = calc_results(m);
  NetworkDetails d = compute_details(m);
  // The first block is the data screen's: the lossless network, whatever Q.
  NetworkDetails classic = d.lossy ? compute_details(m, false) : d;
  std::string t =
      "point,freq_mhz,r_ohms,x_ohms,vswr,phase_deg,r_in_ohms,x_in_ohms,current_phase_deg,"
      "voltage_phase_deg,load_from\r\n";
  for (int p = 1; p <= kLoadPoints; ++p) {
    const LoadValue& load = m.loads[static_cast<std::size_t>(p - 1)];
    if (load.freq == 0) continue;
    const PointResult& res = results[static_cast<std::size_t>(p)];
    const PointDetails& pd = classic.points[static_cast<std::size_t>(p)];
    // Results only where the screen shows them: while Z0 is set. The VSWR
    // is the details page's, which keeps its digits at any mismatch.
    std::string shown = res.has_swr ? cell(2, pd.vswr) + "," + cell(2, res.del) + "," +
                                          cell(2, res.r_in) + "," + cell(2, res.x_in)
                                    : ",,,";
    t += std::to_string(p) + "," + cell(3, load.freq) + "," + cell(2, load.r) + "," +
         cell(2, load.x) + "," + shown + "," + cell(2, pd.current_phase_deg) + "," +
         cell(2, pd.voltage_phase_deg) + "," + load_from(m, p) + "\r\n";
  }
  t += "\r\nelement,kind,x_ohms,freq_mhz,value,unit\r\n";
  for (int j = 1; j <= m.elem_count; ++j) {
    const ElementValue& e = m.elements[static_cast<std::size_t>(j - 1)];
    // A tank or a branch: a row for its coil and one for its capacitor,
    // each with the element's reactance at its frequency.
    std::vector<double> reacts{e.react};
    if (e.two.form != ElementForm::plain)
      reacts = {coil_reactance(e.two.l_uh, e.freq), capacitor_reactance(e.two.c_pf, e.freq)};
    for (double x : reacts) {
      PartValue part = part_value(x, e.freq);
      t += std::to_string(j) + "," + kind_text(e) + "," + cell(2, e.react) + "," + cell(3, e.freq) +
           "," + cell(part.decimals, part.value) + "," + part.unit + "\r\n";
    }
  }
  // The details page's nodes and stress: node 0 is the load, node k the
  // impedance after element k, whose current and voltage share its row.
  t += "\r\npoint,node,kind,r_ohms,x_ohms,i_rms_a,v_peak_v,power_kw\r\n";
  for (int p = 1; p <= kLoadPoints; ++p) {
    const PointDetails& pd = d.points[static_cast<std::size_t>(p)];
    if (!pd.computed) continue;
    for (std::size_t k = 0; k < pd.nodes.size(); ++k) {
      std::string kind, stress = ",";
      if (k > 0 && k <= pd.elements.size()) {
        const ElementStress& e = pd.elements[k - 1];
        kind = e.series ? "series" : "parallel";
        stress = cell(3, e.i_rms) + "," + cell(1, e.v_peak);
      }
      t += std::to_string(p) + "," + std::to_string(k) + "," + kind + "," +
           cell(2, pd.nodes[k].real()) + "," + cell(2, pd.nodes[k].imag()) + "," + stress + "," +
           cell(3, d.power_kw) + "\r\n";
    }
  }
  t += band_blocks(m);
  t += parts_block(m, d) + points_block(m, d);
  // The network's own settings, last, so that the blocks above keep their
  // places for the scripts that read them.
  t += "\r\nlabel,z0_ohms,reactance_mode,power_kw,q_inductor,q_capacitor,modulation_peak_pct,"
       "margin_voltage_pct,margin_current_pct,line_degrees,line_z0_ohms,band_offsets_khz,"
       "measurement,carrier_limit_vswr,band_limits_vswr\r\n";
  t += quoted(store::label_to_utf8(m.label)) + "," + (m.z0 == 0 ? "" : cell(1, m.z0)) + "," +
       (m.follow_frequency ? "follow_frequency" : "as_entered") + "," + cell(3, m.power_kw) + "," +
       q_cell(m.q_inductor) + "," + q_cell(m.q_capacitor) + "," + cell(1, m.modulation_peak_pct) +
       "," + cell(1, m.margin_voltage_pct) + "," + cell(1, m.margin_current_pct) + "," +
       line_cells(m) + "," + list_cell(1, m.band_offsets_khz) + "," +
       (m.measurement.empty() ? "" : quoted(m.measurement)) + "," +
       (m.carrier_limit_vswr > 0 ? cell(3, m.carrier_limit_vswr) : "") + "," +
       list_cell(3, m.band_limits_vswr) + "\r\n";
  return t;
}

}  // namespace vespad
