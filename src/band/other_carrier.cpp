/*
 * Drives the ladder from both ends: this station's power enters at the input, another carrier
 * arrives at the tower node, and the currents found each way become loads on the parts.
 * stations_of does the first itself, then calls other_carrier_figures for each carrier whose tower
 * impedance is known. The part rows are laid down first and each carrier then appends one load to
 * every row, so a load's place in a row is its carrier's place in the list. Ratings are combined
 * last, once the rows are full.
 */
#include "band/other_carrier.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "band/measured_load.h"
#include "band/model_band.h"

namespace vespad::band {
namespace {

// A Q of 0 or less means a lossless part. The sign of `x` does not matter: 2 A through -50 ohms
// with a Q of 100 gives 141.4 V peak and 2 W lost.
PartLoad load_of(Complex current, double x, double q) {
  double a = std::abs(current);
  return {a, std::numbers::sqrt2 * a * std::fabs(x), a * a * (q > 0 ? std::fabs(x) / q : 0.0)};
}

bool has_two_parts(std::span<const Part> elements) {
  return std::any_of(elements.begin(), elements.end(),
                     [](const Part& e) { return e.two.form != ElementForm::plain; });
}

}  // namespace

double rejection_db(std::span<const Arm> arms, Complex z_tower, Complex z_input) {
  // A source of 1 V behind the tower's impedance has 1 / (4 R) available.
  TowerDrive d = drive_from_tower(arms, z_input, 1, z_tower);
  // Written as a negation so that a power that is not a number also lands here; it keeps a zero
  // out of the division below. With a 50-ohm tower 5 mW is available, so 0.05 mW delivered is 20
  // dB.
  if (d.unbounded || !(d.p_input_w > 0)) return INFINITY;
  double available = 1 / (4 * z_tower.real());
  return 10 * std::log10(available / d.p_input_w);
}

std::vector<ElementLoads> element_loads(std::span<const Part> elements, std::span<const Arm> arms,
                                        const TowerDrive& drive, double f_mhz, Reactances how) {
  std::vector<ElementLoads> out(elements.size());
  // The early return leaves one empty list for each element, so a caller must check the inner size
  // before it indexes.
  if (drive.unbounded || drive.arms.size() != elements.size() || arms.size() != elements.size())
    return out;
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const Part& e = elements[k];
    const ArmFlow& f = drive.arms[k];
    if (e.two.form == ElementForm::plain) {
      out[k].push_back(load_of(f.current, reactance_at(e, f_mhz, how), e.q));
      continue;
    }
    // The arm's current and voltage are split between the coil and the capacitor. The coil goes in
    // first, and stations_of relies on that order when it matches loads to its L and C rows.
    PartsFlow pf = parts_flow(e.two, f_mhz, f.current, f.voltage);
    out[k].push_back(load_of(pf.i_l, coil_reactance(e.two.l_uh, f_mhz), e.two.q_l));
    out[k].push_back(load_of(pf.i_c, capacitor_reactance(e.two.c_pf, f_mhz), e.two.q_c));
  }
  return out;
}

OtherCarrierFigures other_carrier_figures(std::span<const Part> elements,
                                          const OtherStation& station,
                                          const std::function<Complex(double f_mhz)>& z_input,
                                          Reactances how) {
  OtherCarrierFigures out;
  double f = station.freq_mhz;
  out.freq_mhz = f;
  out.z_tower = station.tower(f);
  // The arms, the tower and the termination are all taken afresh at `at`, since each may change
  // with frequency.
  auto rejection_at = [&](std::span<const Part> es, double at) {
    std::vector<Arm> arms = arms_at(es, at, how);
    return rejection_db(arms, station.tower(at), z_input(at));
  };
  std::vector<Arm> arms = arms_at(elements, f, how);
  out.z_beside = tower_end_impedance(arms, z_input(f));
  out.rejection_db = rejection_at(elements, f);
  double step = kRejectionOffsetKhz / 1000;
  out.rejection_low_db = rejection_at(elements, f - step);
  out.rejection_high_db = rejection_at(elements, f + step);
  if (has_two_parts(elements)) {
    double worst = 0;
    for (double factor : {1.01, 0.99}) {
      // A fresh copy for each factor, so the two drifts do not compound.
      std::vector<Part> drifted(elements.begin(), elements.end());
      for (Part& e : drifted)
        if (e.two.form != ElementForm::plain) e.two.c_pf *= factor;
      double move = rejection_at(drifted, f) - out.rejection_db;
      // An infinite rejection moved by an infinite amount is no number: the
      // drift then costs it all, or nothing where both stay infinite.
      if (std::isnan(move)) move = 0;
      // The larger move wins and keeps its sign: -1.5 dB at +1 % and +2.0 dB at -1 % give +2.0,
      // and equal sizes keep the first. The second test lets a fall without limit replace an
      // infinite rise, which the comparison of sizes alone would not.
      if (std::fabs(move) > std::fabs(worst) || (std::isinf(move) && move < 0)) worst = move;
    }
    out.drift_db = worst;
  }
  out.has_power = station.power_kw > 0;
  if (out.has_power) {
    // The tower carries that station's power in its resistance: its current
    // √(P / R), its voltage that current times its impedance; this network
    // hangs on that node.
    double amps = std::sqrt(station.power_kw * 1000 / out.z_tower.real());
    // The source impedance is 0 here because the voltage is already the one at the tower node,
    // unlike in rejection_db. For 5 kW in a tower of 50 + j20 ohms the current is 10 A and the
    // node stands at 500 + j200 V RMS.
    TowerDrive d = drive_from_tower(arms, z_input(f), amps * out.z_tower, 0);
    out.unbounded = d.unbounded;
    out.loads = element_loads(elements, arms, d, f, how);
  }
  return out;
}

CombinedRating combine_carriers(const PartLoad& own, std::span<const PartLoad> others,
                                const RatingSettings& settings) {
  // A peak of 100 % doubles the voltage. Carriers of 100 V and 50 V then add to 300 V, which a 20
  // % margin makes 360 V; modulated currents of 3 A and 4 A combine to 5 A before their margin.
  double peak = 1 + settings.modulation_peak_pct / 100;
  CombinedRating out;
  double v_best = own.v_peak * peak, i_best = own.i_rms * kSineModulationCurrent;
  out.v_peak_mod = v_best;
  double i_sq = i_best * i_best;
  for (std::size_t k = 0; k < others.size(); ++k) {
    double v = others[k].v_peak * peak, i = others[k].i_rms * kSineModulationCurrent;
    out.v_peak_mod += v;
    i_sq += i * i;
    // Strictly greater, so a tie stays with this station or the earlier carrier. The index is one
    // up from `k` because 0 stands for this station.
    if (v > v_best) {
      v_best = v;
      out.dominant_v = static_cast<int>(k) + 1;
    }
    if (i > i_best) {
      i_best = i;
      out.dominant_i = static_cast<int>(k) + 1;
    }
  }
  out.i_rms_mod = std::sqrt(i_sq);
  out.v_rating = out.v_peak_mod * (1 + settings.margin_voltage_pct / 100);
  out.i_rating = out.i_rms_mod * (1 + settings.margin_current_pct / 100);
  return out;
}

bool carriers_close(double own_mhz, double other_mhz) {
  // A hair of rounding allowed: 1.12 - 1.0 is 0.12000000000000011.
  double apart = std::fabs(own_mhz - other_mhz) * (1 - 1e-12);
  // Either test is enough. 1.0 and 1.12 MHz fail the first (0.112 MHz) and pass the second; above
  // 1.2 MHz the 10 % is the wider of the two.
  return apart <= 0.10 * std::fmax(own_mhz, other_mhz) || apart <= 0.120;
}

double trap_loss_pct(std::span<const Part> elements, Complex z_load, double f_mhz, Reactances how) {
  if (!has_two_parts(elements)) return 0;
  std::vector<Arm> arms = arms_at(elements, f_mhz, how);
  constexpr double kWatt = 1;
  // The share does not depend on the power, so 1 W is put in and the watts lost are read as a
  // fraction: 0.03 W is 3 %.
  TowerDrive d = drive_from_input(arms, z_load, kWatt);
  if (d.unbounded) return 0;
  double lost = 0;
  for (std::size_t k = 0; k < elements.size(); ++k) {
    if (elements[k].two.form == ElementForm::plain) continue;
    PartsFlow pf = parts_flow(elements[k].two, f_mhz, d.arms[k].current, d.arms[k].voltage);
    lost += pf.loss_l_w + pf.loss_c_w;
  }
  return 100 * lost / kWatt;
}

StationsView stations_of(const Model& m) {
  StationsView out;
  const LoadValue& p1 = m.loads[0];
  if (p1.freq == 0) {
    out.why_not = "No load point 1: its frequency is this station's carrier (L, then 1)";
    return out;
  }
  if (m.z0 == 0) {
    out.why_not = "No Z0: this station's input is terminated in it (L, then S)";
    return out;
  }
  const double f1 = p1.freq;
  out.own_mhz = f1;
  const std::vector<Part> parts = parts_of_network(m);
  const double z0 = m.z0;
  const double zc = m.tx_line_z0 > 0 ? m.tx_line_z0 : z0;
  const double line = m.line_degrees;
  auto z_input = [z0, zc, line, f1](double f) {
    // The line's degrees are stated at this station's carrier and grow with frequency: 90 degrees
    // at 1.0 MHz is 108 degrees at 1.2 MHz.
    return line > 0 ? through_line(Complex(z0, 0), zc, line * (f / f1)) : Complex(z0, 0);
  };
  LoadAt own_load = load_model_of_network(m).at(f1);
  // Without a load value at the carrier, the R and X held in load point 1 stand in.
  Complex z_load = own_load.has_value() ? own_load.z : Complex(p1.r, p1.x);
  out.trap_loss_pct = trap_loss_pct(parts, z_load, f1, Reactances::as_parts);

  // This station's carrier: the power into the input.
  Flow own = flow(parts, z_load, f1, Reactances::as_parts, m.power_kw * 1000);
  // Rows are made in ladder order, one for a plain element and two for any other; the loop that
  // hands out the carriers' loads counts rows the same way, so the two must change together.
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const Part& e = parts[k];
    const PartFlow& pf = own.parts[k];
    if (e.two.form == ElementForm::plain) {
      out.parts.push_back(
          {static_cast<int>(k) + 1, 'X', load_of(pf.current, pf.react, e.q), {}, {}});
      continue;
    }
    PartsFlow f = parts_flow(e.two, f1, pf.current, pf.voltage);
    out.parts.push_back({static_cast<int>(k) + 1,
                         'L',
                         load_of(f.i_l, coil_reactance(e.two.l_uh, f1), e.two.q_l),
                         {},
                         {}});
    out.parts.push_back({static_cast<int>(k) + 1,
                         'C',
                         load_of(f.i_c, capacitor_reactance(e.two.c_pf, f1), e.two.q_c),
                         {},
                         {}});
  }

  MeasuredLoad measured = measured_load_of(m.sweep);
  for (const OtherCarrierValue& c : m.other_carriers) {
    StationFigures sf;
    sf.value = c;
    sf.close = carriers_close(f1, c.freq_mhz);
    std::optional<Complex> swept = measured ? measured(c.freq_mhz) : std::nullopt;
    // A swept value counts only with a resistance above 0, since the rejection and the tower
    // current both divide by it.
    sf.has_tower = c.tower_given || (swept && swept->real() > 0);
    sf.from_sweep = !c.tower_given && sf.has_tower;
    if (sf.has_tower) {
      // The tower near the carrier: the sweep's where it reaches, else the
      // impedance given (or the carrier's from the sweep) taken as it is.
      Complex at_carrier = c.tower_given ? Complex(c.r, c.x) : *swept;
      // A given impedance wins over the sweep and is held constant across the offsets. A swept
      // tower is looked up at each frequency, and falls back to its value at the carrier where the
      // sweep ends or its resistance is not above 0. The function refers to the local `measured`,
      // so it must not outlive this call.
      OtherStation station{c.freq_mhz,
                           [&measured, c, at_carrier](double f) {
                             if (c.tower_given || !measured) return at_carrier;
                             std::optional<Complex> z = measured(f);
                             return z && z->real() > 0 ? *z : at_carrier;
                           },
                           c.power_kw};
      sf.fig = other_carrier_figures(parts, station, z_input, Reactances::as_parts);
    }
    // Each part's load from this carrier, in the rows' order.
    std::size_t row = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const std::size_t n = parts[k].two.form == ElementForm::plain ? 1 : 2;
      for (std::size_t p = 0; p < n; ++p, ++row) {
        PartLoad load;
        if (sf.has_tower && sf.fig.has_power && !sf.fig.unbounded && k < sf.fig.loads.size() &&
            p < sf.fig.loads[k].size())
          load = sf.fig.loads[k][p];
        // A zero load is appended even when there are no figures; skipping it would shift later
        // carriers and make the dominant carrier's number point at the wrong one.
        out.parts[row].others.push_back(load);
      }
    }
    out.carriers.push_back(std::move(sf));
  }
  RatingSettings settings{m.power_kw, m.modulation_peak_pct, m.margin_voltage_pct,
                          m.margin_current_pct};
  for (PartRow& r : out.parts) r.rating = combine_carriers(r.own, r.others, settings);
  return out;
}

}  // namespace vespad::band
