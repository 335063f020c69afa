#include "pages/stress.h"

#include <cmath>
#include <numbers>
#include <span>

#include "band/model_band.h"
#include "model/ladder.h"
#include "model/two_part.h"

namespace vespad {
namespace {

// An angle in radians as degrees from -180 to 180.
double degrees(double radians) {
  return std::remainder(radians, 2 * kPi) * 180 / kPi;
}

// One load point's figures from the core's walk. The phases by angles of
// the node impedances rather than by the phasors, so that they hold where a
// current or a voltage is beyond a double: the load current is the input's
// times nodes[k+1] / nodes[k] for each parallel element k, the load voltage
// the input's times nodes[k] / nodes[k+1] for each series element k. Each is
// carried through the walk on its own, so a phase that no element turns
// (the voltage behind parallel elements alone) is exactly 0, not a rounding
// of either sign.
PointDetails point_details(const Flow& f, const std::vector<int>& slots,
                           std::span<const Part> parts, double z0) {
  PointDetails d;
  d.computed = true;
  d.nodes = f.nodes;
  d.i_in = f.i_in;
  d.v_in = f.v_in;
  d.v_load = f.v_load;
  d.i_load = f.i_load;
  d.p_in_w = f.p_in_w;
  d.p_load_w = f.p_load_w;
  d.loss_w = f.loss_w;
  d.efficiency_pct = f.efficiency_pct();
  double current_turn = 0, voltage_turn = 0;
  d.elements.resize(parts.size());
  // From the input to the load, the order the angles have always been
  // summed in.
  for (std::size_t k = parts.size(); k-- > 0;) {
    const PartFlow& pf = f.parts[k];
    ElementStress& s = d.elements[k];
    s.slot = slots[k];
    s.series = parts[k].series;
    s.react = pf.react;
    s.i_rms = pf.i_rms();
    s.v_peak = pf.v_peak();
    s.loss_w = pf.loss_w;
    if (s.series)
      voltage_turn += std::arg(d.nodes[k]) - std::arg(d.nodes[k + 1]);
    else
      current_turn += std::arg(d.nodes[k + 1]) - std::arg(d.nodes[k]);
  }
  Complex z_in = d.nodes.back();
  d.current_phase_deg = degrees(current_turn);
  d.voltage_phase_deg = degrees(voltage_turn);

  if (z0 != 0) {
    d.has_z0 = true;
    Mismatch m = mismatch_of(z_in, z0);
    d.gamma = m.gamma;
    d.return_loss_db = m.return_loss_db;
    d.mismatch_loss_db = m.mismatch_loss_db;
    d.vswr = m.vswr;
  }
  return d;
}

}  // namespace

NetworkDetails compute_details(const Model& m, bool with_losses) {
  NetworkDetails out;
  out.power_kw = m.power_kw;
  std::vector<Part> parts = band::parts_of_network(m);
  std::vector<int> slots;
  for (int j = 1; j <= m.elem_count; ++j) {
    const ElementType type = m.elements[static_cast<std::size_t>(j - 1)].type;
    if (type == ser || type == par) slots.push_back(j);
  }
  if (!with_losses)
    for (Part& part : parts) part.q = part.two.q_l = part.two.q_c = 0;
  std::vector<LoadPointFigure> loads;
  for (const LoadValue& l : m.loads)
    if (l.freq != 0) loads.push_back({l.freq, {l.r, l.x}});
  out.settings = {m.power_kw, m.modulation_peak_pct, m.margin_voltage_pct, m.margin_current_pct};
  Ratings ratings = compute_ratings(
      parts, loads, m.z0, m.follow_frequency ? Reactances::as_parts : Reactances::as_entered,
      out.settings);
  out.lossy = ratings.lossy;
  out.ratings = std::move(ratings.parts);
  std::size_t next = 0;
  for (int p = 1; p <= kLoadPoints; ++p) {
    if (m.loads[static_cast<std::size_t>(p - 1)].freq == 0) continue;
    PointDetails& d = out.points[static_cast<std::size_t>(p)] =
        point_details(ratings.points[next++].flow, slots, parts, m.z0);
    if (d.has_z0 && (out.worst_point == 0 || worse_vswr(d.vswr, out.worst_vswr))) {
      out.worst_point = p;
      out.worst_vswr = d.vswr;
    }
    for (const ElementStress& s : d.elements) {
      auto slot = static_cast<std::size_t>(s.slot);
      out.max_i_rms[slot] = std::fmax(out.max_i_rms[slot], s.i_rms);
      out.max_v_peak[slot] = std::fmax(out.max_v_peak[slot], s.v_peak);
    }
  }
  return out;
}

std::array<std::vector<TwoPartStress>, kLoadPoints + 1> two_part_stress(const Model& m) {
  std::array<std::vector<TwoPartStress>, kLoadPoints + 1> out{};
  const std::vector<Part> parts = band::parts_of_network(m);
  std::vector<int> slots;
  for (int j = 1; j <= m.elem_count; ++j) {
    const ElementType type = m.elements[static_cast<std::size_t>(j - 1)].type;
    if (type == ser || type == par) slots.push_back(j);
  }
  const Reactances how = m.follow_frequency ? Reactances::as_parts : Reactances::as_entered;
  for (int p = 1; p <= kLoadPoints; ++p) {
    const LoadValue& l = m.loads[static_cast<std::size_t>(p - 1)];
    if (l.freq == 0) continue;
    Flow f = flow(parts, {l.r, l.x}, l.freq, how, m.power_kw * 1000);
    for (std::size_t k = 0; k < parts.size() && k < slots.size(); ++k) {
      const TwoPart& two = parts[k].two;
      if (two.form == ElementForm::plain) continue;
      PartsFlow pf = parts_flow(two, l.freq, f.parts[k].current, f.parts[k].voltage);
      auto stress = [](Complex i, double x, double loss) {
        return PartStress{std::abs(i), std::numbers::sqrt2 * std::abs(i) * std::fabs(x), loss};
      };
      out[static_cast<std::size_t>(p)].push_back(
          {slots[k], two, stress(pf.i_l, coil_reactance(two.l_uh, l.freq), pf.loss_l_w),
           stress(pf.i_c, capacitor_reactance(two.c_pf, l.freq), pf.loss_c_w)});
    }
  }
  return out;
}

}  // namespace vespad
