#include "band/measured.h"

#include <cmath>
#include <memory>
#include <utility>

#include "band/from_model.h"
#include "model/limits.h"
#include "model/snapshot.h"
#include "text/escape.h"

namespace vespad::band {
namespace {

std::shared_ptr<const measure::Sweep>& attached() {
  static std::shared_ptr<const measure::Sweep> sweep;
  return sweep;
}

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

}  // namespace

void attach_sweep(measure::Sweep sweep, const std::string& name) {
  auto shared = std::make_shared<const measure::Sweep>(std::move(sweep));
  attached() = shared;
  attach_measurement(
      [shared, name](double f) -> std::optional<Complex> {
        measure::Impedance z;
        std::string error;
        if (!measure::impedance_at(*shared, name, onto_sweep(*shared, f), z, error))
          return std::nullopt;
        return Complex(z.r, z.x);
      },
      name);
}

const measure::Sweep* attached_sweep() {
  // Detaching the measurement detaches its sweep too.
  return measurement_attached() ? attached().get() : nullptr;
}

bool measured_load(double freq_mhz, double& r, double& x, std::string& error) {
  const measure::Sweep* sweep = attached_sweep();
  if (!sweep) {
    error = "no measurement is attached";
    return false;
  }
  measure::Impedance z;
  if (!measure::impedance_at(*sweep, measurement_name(), freq_mhz, z, error)) return false;
  // The load table holds what a typed load point may: a sweep's R or X
  // beyond that is refused, not cut.
  for (auto [value, limit] : {std::pair{z.r, &kLoadRLimit}, std::pair{z.x, &kLoadXLimit}}) {
    if (!limit->allows(value)) {
      error = text::escaped(measurement_name()) + ": at " + measure::shown_number(freq_mhz) +
              " MHz the sweep's " + limit->name + " is " + measure::shown_number(value) + ": " +
              limit->describe();
      return false;
    }
  }
  r = z.r;
  x = z.x;
  return true;
}

bool fill_measured_points(Snapshot& s, std::string& error) {
  for (LoadValue& l : s.loads) {
    if (l.freq == 0) continue;
    if (!measured_load(l.freq, l.r, l.x, error)) return false;
  }
  return true;
}

}  // namespace vespad::band
