#include "batch/check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "band/band.h"
#include "band/model_band.h"
#include "text/escape.h"

namespace vespad {
namespace {

// `v` with `decimals` decimals; one that rounds to zero takes no minus sign.
std::string number(int decimals, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string t = buf;
  if (t[0] == '-' && t.find_first_of("123456789") == std::string::npos) t.erase(0, 1);
  return t;
}

// An offset as the verdict names it: "+10.0 kHz", "-15.0 kHz", "the
// carrier".
std::string offset_text(double offset_khz) {
  if (offset_khz == 0) return "the carrier";
  return (offset_khz > 0 ? "+" : "") + number(1, offset_khz) + " kHz";
}

// A figure of a column: right-aligned, "--" for none, and always a blank
// before it, so that a row splits into its fields at blanks however wide
// a figure is.
std::string column(const std::string& text, int width) {
  std::string t = text.empty() ? "--" : text;
  std::size_t pad =
      static_cast<int>(t.size()) < width ? static_cast<std::size_t>(width) - t.size() : 1;
  t.insert(0, pad, ' ');
  return t;
}

// A figure for a column `width` wide: `decimals` decimals where that leaves
// the blank before it, else three significant digits in e-notation (a VSWR
// of 1.88e+17 from a load with almost no resistance).
std::string figure(int decimals, double v, int width) {
  std::string t = number(decimals, v);
  if (static_cast<int>(t.size()) < width || !std::isfinite(v)) return t;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2e", v);
  return buf;
}

}  // namespace

CheckOutcome check_band(const Model& model, const std::string& name) {
  CheckOutcome out;
  const std::string shown = text::escaped(name);
  const double carrier = model.loads[0].freq;
  if (carrier == 0) {
    out.why_not = "no band: load point 1, the carrier, is empty";
    return out;
  }
  if (model.z0 == 0) {
    out.why_not = "no band: Z0 is not set, and the band's VSWR is against it";
    return out;
  }
  band::Settings settings = band::settings_of_network(model);
  band::Figures f = band::compute(band::parts_of_network(model), band::load_model_of_network(model),
                                  carrier, model.z0, settings);

  std::string t = shown + ": carrier " + number(4, carrier) + " MHz (load point 1), Z0 " +
                  number(1, model.z0) + " ohms; ";
  // Where the limits hold: where the transmitter is.
  if (f.has_line)
    t += "the transmitter at the end of " + number(1, settings.line_degrees) + " degrees of " +
         number(1, settings.line_z0 > 0 ? settings.line_z0 : model.z0) + "-ohm line\n";
  else
    t += "the transmitter at the network's input (no line)\n";
  // The frequencies' column as wide as the widest needs (from 100 MHz, 10
  // characters and the blank before them).
  int freq_width = 10;
  for (const band::BandPoint& p : f.points)
    freq_width = std::max(freq_width, static_cast<int>(number(6, p.f_mhz).size()) + 1);
  t += "offset_khz" + column("freq_mhz", freq_width) + column("vswr_in", 10) +
       column("vswr_tx", 9) + column("limit", 9) + column("ratio", 10) + "  result\n";

  int limited = 0, failing = 0, judged_extrapolated = 0, judged_kept = 0;
  const band::BandPoint* worst = nullptr;
  const band::BandPoint* missing = nullptr;
  const band::BandPoint* first_kept = nullptr;  // a limited one judged on a kept load
  for (const band::BandPoint& p : f.points) {
    bool value = p.load.has_value();
    // A load the file kept (the sweep missing or not reaching) is said to
    // be, and so is one beyond the kept points.
    bool kept = p.load.from == band::LoadFrom::kept;
    bool extrapolated =
        p.load.from == band::LoadFrom::extrapolated || band::kept_and_extrapolated(model, p);
    t += column(number(1, p.offset_khz), 10) + column(number(6, p.f_mhz), freq_width) +
         column(value ? figure(3, p.vswr, 10) : "", 10) +
         column(value ? figure(3, p.vswr_tx, 9) : "", 9);
    if (p.limited()) {
      ++limited;
      t += column(number(3, p.limit_vswr), 9) + column(value ? figure(3, p.ratio, 10) : "", 10);
      if (!value) {
        t += "  none";
        if (!missing) missing = &p;
      } else {
        t += p.pass ? "  pass" : "  FAIL";
        failing += !p.pass;
        judged_extrapolated += extrapolated;
        judged_kept += kept;
        if (kept && !first_kept) first_kept = &p;
        if (!worst || p.ratio > worst->ratio) worst = &p;
      }
    } else {
      t += column("", 9) + column("", 10) + "  --";
    }
    if (kept) t += "  kept";
    if (extrapolated) t += "  extrapolated";
    t += "\n";
  }

  if (limited == 0) {
    out.status = 2;
    out.why_not =
        "no VSWR limits are set (carrier_limit_vswr, band_limits_vswr; V on the band page)";
    t += "cannot say: " + out.why_not + "\n";
  } else if (failing > 0 || (!missing && !first_kept)) {
    out.status = failing > 0 ? 1 : 0;
    t += failing > 0 ? "FAIL: " + std::to_string(failing) + " of " + std::to_string(limited) +
                           " limited frequencies fail"
                     : std::string("pass: every limit holds");
    t += "; largest ratio " + figure(3, worst->ratio, 10) + " at " + offset_text(worst->offset_khz);
    if (missing) t += "; no value at " + offset_text(missing->offset_khz);
    if (judged_extrapolated > 0)
      t += "; " + std::to_string(judged_extrapolated) + " judged on an extrapolated load";
    if (judged_kept > 0)
      t += "; " + std::to_string(judged_kept) + " judged on a load kept in the file, not the sweep";
    t += "\n";
  } else if (missing) {
    out.status = 2;
    out.why_not =
        "no value at " + offset_text(missing->offset_khz) +
        (model.sweep.attached() ? ", outside the sweep" : ", where the load points give no load");
    t += "cannot say: " + out.why_not + "\n";
  } else {
    // Every limit holds on the loads the file kept, but the sweep that
    // would say is missing, or does not reach there: no pass on that.
    const outcome::Error& why = model.sweep.why;
    out.status = 2;
    out.why_not = "no measured value at " + offset_text(first_kept->offset_khz) +
                  (why ? " (" + text::escaped(why.text) + ")" : ", outside the sweep") +
                  "; on the loads the file kept every limit holds";
    t += "cannot say: " + out.why_not + "\n";
  }
  out.table = t;
  return out;
}

}  // namespace vespad
