#include "batch/check.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "band/band.h"
#include "band/from_model.h"
#include "model/network.h"
#include "text/escape.h"

namespace vespad {
namespace {

// `v` with `decimals` decimals.
std::string number(int decimals, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// An offset as the verdict names it: "+10.0 kHz", "-15.0 kHz", "the
// carrier".
std::string offset_text(double offset_khz) {
  if (offset_khz == 0) return "the carrier";
  return (offset_khz > 0 ? "+" : "") + number(1, offset_khz) + " kHz";
}

// A figure of a column: right-aligned, "--" for none.
std::string column(const std::string& text, int width) {
  std::string t = text.empty() ? "--" : text;
  if (static_cast<int>(t.size()) < width)
    t.insert(0, static_cast<std::size_t>(width) - t.size(), ' ');
  return t;
}

}  // namespace

CheckOutcome check_band(const Snapshot& model, const std::string& name) {
  apply_snapshot(model);
  CheckOutcome out;
  const std::string shown = text::escaped(name);
  if (freq[1] == 0) {
    out.why_not = "no band: load point 1, the carrier, is empty";
    return out;
  }
  if (line_zo == 0) {
    out.why_not = "no band: Z0 is not set, and the band's VSWR is against it";
    return out;
  }
  band::Settings settings = band::settings_of_network();
  band::Figures f = band::compute(band::parts_of_network(), band::load_model_of_network(), freq[1],
                                  line_zo, settings);

  std::string t = shown + ": carrier " + number(4, freq[1]) + " MHz (load point 1), Z0 " +
                  number(1, line_zo) + " ohms; ";
  // Where the limits hold: where the transmitter is.
  if (f.has_line)
    t += "the transmitter at the end of " + number(1, settings.line_degrees) + " degrees of " +
         number(1, settings.line_z0 > 0 ? settings.line_z0 : line_zo) + "-ohm line\n";
  else
    t += "the transmitter at the network's input (no line)\n";
  t += "offset_khz  freq_mhz   vswr_in  vswr_tx    limit     ratio  result\n";

  int limited = 0, failing = 0, judged_extrapolated = 0;
  const band::BandPoint* worst = nullptr;
  const band::BandPoint* missing = nullptr;
  for (const band::BandPoint& p : f.points) {
    bool value = p.load.has_value();
    bool extrapolated = p.load.from == band::LoadFrom::extrapolated;
    t += column(number(1, p.offset_khz), 10) + column(number(6, p.f_mhz), 10) +
         column(value ? number(3, p.vswr) : "", 10) + column(value ? number(3, p.vswr_tx) : "", 9);
    if (p.limited()) {
      ++limited;
      t += column(number(3, p.limit_vswr), 9) + column(value ? number(3, p.ratio) : "", 10);
      if (!value) {
        t += "  none";
        if (!missing) missing = &p;
      } else {
        t += p.pass ? "  pass" : "  FAIL";
        failing += !p.pass;
        judged_extrapolated += extrapolated;
        if (!worst || p.ratio > worst->ratio) worst = &p;
      }
    } else {
      t += column("", 9) + column("", 10) + "  --";
    }
    if (extrapolated) t += "  extrapolated";
    t += "\n";
  }

  if (limited == 0) {
    out.status = 2;
    out.why_not =
        "no VSWR limits are set (carrier_limit_vswr, band_limits_vswr; V on the band page)";
    t += "cannot say: " + out.why_not + "\n";
  } else if (failing > 0 || !missing) {
    out.status = failing > 0 ? 1 : 0;
    t += failing > 0 ? "FAIL: " + std::to_string(failing) + " of " + std::to_string(limited) +
                           " limited frequencies fail"
                     : std::string("pass: every limit holds");
    t += "; largest ratio " + number(3, worst->ratio) + " at " + offset_text(worst->offset_khz);
    if (missing) t += "; no value at " + offset_text(missing->offset_khz);
    if (judged_extrapolated > 0)
      t += "; " + std::to_string(judged_extrapolated) + " judged on an extrapolated load";
    t += "\n";
  } else {
    out.status = 2;
    out.why_not = "no value at " + offset_text(missing->offset_khz) +
                  (band::measurement_attached() ? ", outside the sweep"
                                                : ", where the load points give no load");
    t += "cannot say: " + out.why_not + "\n";
  }
  out.table = t;
  return out;
}

}  // namespace vespad
