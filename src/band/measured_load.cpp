#include "band/measured_load.h"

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

outcome::Expected<measure::Impedance> measured_load(const AttachedSweep& attached,
                                                    double freq_mhz) {
  const measure::Sweep* sweep = attached.samples.get();
  if (!sweep) {
    if (attached.missing()) return attached.why;
    return outcome::Error{outcome::ErrorCode::not_found, "no measurement is attached"};
  }
  outcome::Expected<measure::Impedance> at = measure::impedance_at(*sweep, attached.name, freq_mhz);
  if (!at) return at;
  // The load table holds what a typed load point may: a sweep's R or X
  // beyond that is refused, not cut.
  for (auto [value, limit] : {std::pair{at->r, &kLoadRLimit}, std::pair{at->x, &kLoadXLimit}}) {
    if (!limit->allows(value))
      return outcome::Error::at(outcome::ErrorCode::out_of_range, text::escaped(attached.name),
                                ": at " + measure::shown_number(freq_mhz) + " MHz the sweep's " +
                                    limit->name + " is " + measure::shown_number(value) + ": " +
                                    limit->describe());
  }
  return at;
}

bool point_kept(const Model& m, int p) {
  if (m.measurement.empty() || p < 1 || p > kLoadPoints) return false;
  const double freq = m.loads[static_cast<std::size_t>(p - 1)].freq;
  if (freq == 0) return false;
  return !measured_load(m.sweep, freq);
}

int first_kept_point(const Model& m) {
  for (int p = 1; p <= kLoadPoints; ++p)
    if (point_kept(m, p)) return p;
  return 0;
}

outcome::Expected<Filled> fill_measured_points(Model& s) {
  Filled filled;
  for (int p = 1; p <= kLoadPoints; ++p) {
    LoadValue& l = s.loads[static_cast<std::size_t>(p - 1)];
    if (l.freq == 0) continue;
    const outcome::Expected<measure::Impedance> z = measured_load(s.sweep, l.freq);
    if (z) {
      const double sweep_r = z->r, sweep_x = z->x;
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
      const outcome::Error& why = z.error();
      return outcome::Error::at(why.code, why.where,
                                std::string(why.after_where()) + "; load point " +
                                    std::to_string(p) + " has no R and X kept in the file");
    }
    if (filled.kept++ == 0) filled.first_kept = p;
  }
  return filled;
}

}  // namespace vespad::band
