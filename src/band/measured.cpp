#include "band/measured.h"

#include <cmath>
#include <utility>

#include "model/limits.h"
#include "model/model.h"
#include "text/escape.h"

namespace vespad::band {
namespace {

// A frequency within a part in 10^9 of an end of the sweep is that end (the
// band's own tolerance for "the same frequency"): a sideband is the carrier
// plus an offset in binary, and 0.55 + 0.015 is 0.5650000000000001, beyond
// a sweep read as ending at 0.565.
double onto_sweep(const measure::Sweep& sweep, double f) {
  if (sweep.samples.empty()) return f;
  for (double end : {sweep.samples.front().freq_mhz, sweep.samples.back().freq_mhz})
    if (std::fabs(f - end) <= 1e-9 * std::fmax(std::fabs(f), std::fabs(end))) return end;
  return f;
}

// Kept R and X that differ from the sweep's by less than the screen's last
// decimal are the same.
bool same_ohms(double a, double b) {
  return std::fabs(a - b) < 0.005;
}

}  // namespace

MeasuredLoad measured_load_of(const AttachedSweep& attached) {
  if (!attached.samples) return {};
  return [shared = attached.samples](double f) -> std::optional<Complex> {
    const outcome::Expected<measure::Impedance> z =
        measure::impedance_at(*shared, "", onto_sweep(*shared, f));
    if (!z) return std::nullopt;
    return Complex(z->r, z->x);
  };
}

bool measured_load(const AttachedSweep& attached, double freq_mhz, double& r, double& x,
                   std::string& error) {
  const measure::Sweep* sweep = attached.samples.get();
  if (!sweep) {
    error = attached.why.empty() ? "no measurement is attached" : attached.why;
    return false;
  }
  const outcome::Expected<measure::Impedance> at =
      measure::impedance_at(*sweep, attached.name, freq_mhz);
  if (!at) {
    error = at.error().text;
    return false;
  }
  const measure::Impedance z = *at;
  // The load table holds what a typed load point may: a sweep's R or X
  // beyond that is refused, not cut.
  for (auto [value, limit] : {std::pair{z.r, &kLoadRLimit}, std::pair{z.x, &kLoadXLimit}}) {
    if (!limit->allows(value)) {
      error = text::escaped(attached.name) + ": at " + measure::shown_number(freq_mhz) +
              " MHz the sweep's " + limit->name + " is " + measure::shown_number(value) + ": " +
              limit->describe();
      return false;
    }
  }
  r = z.r;
  x = z.x;
  return true;
}

bool point_kept(const Model& m, int p) {
  if (m.measurement.empty() || p < 1 || p > kLoadPoints) return false;
  const double freq = m.loads[static_cast<std::size_t>(p - 1)].freq;
  if (freq == 0) return false;
  double sweep_r = 0, sweep_x = 0;
  std::string error;
  return !measured_load(m.sweep, freq, sweep_r, sweep_x, error);
}

int first_kept_point(const Model& m) {
  for (int p = 1; p <= kLoadPoints; ++p)
    if (point_kept(m, p)) return p;
  return 0;
}

bool fill_measured_points(Model& s, Filled& filled, std::string& error) {
  filled = {};
  for (int p = 1; p <= kLoadPoints; ++p) {
    LoadValue& l = s.loads[static_cast<std::size_t>(p - 1)];
    if (l.freq == 0) continue;
    double sweep_r = 0, sweep_x = 0;
    std::string why;
    if (measured_load(s.sweep, l.freq, sweep_r, sweep_x, why)) {
      // R is never 0 in a load point: 0 is none kept (a file of an earlier
      // vespad, or one given --measured).
      if (l.r != 0 && !(same_ohms(l.r, sweep_r) && same_ohms(l.x, sweep_x)) &&
          filled.differ++ == 0) {
        filled.first_differ = p;
        filled.was_r = l.r;
        filled.was_x = l.x;
      }
      l.r = sweep_r;
      l.x = sweep_x;
      continue;
    }
    if (l.r == 0) {
      error = why + "; load point " + std::to_string(p) + " has no R and X kept in the file";
      return false;
    }
    if (filled.kept++ == 0) filled.first_kept = p;
  }
  return true;
}

bool fill_measured_points(Model& s, std::string& error) {
  Filled filled;
  return fill_measured_points(s, filled, error);
}

}  // namespace vespad::band
