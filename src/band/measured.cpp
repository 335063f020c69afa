#include "band/measured.h"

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

}  // namespace

void attach_sweep(measure::Sweep sweep, const std::string& name) {
  auto shared = std::make_shared<const measure::Sweep>(std::move(sweep));
  attached() = shared;
  attach_measurement(
      [shared, name](double f) -> std::optional<Complex> {
        measure::Impedance z;
        std::string error;
        if (!measure::impedance_at(*shared, name, f, z, error)) return std::nullopt;
        return Complex(z.r, z.x);
      },
      name);
}

const measure::Sweep* attached_sweep() {
  return attached().get();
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
