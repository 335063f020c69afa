/*
 * Works out the flow at each load point at carrier power, keeps that point's figures, and folds
 * each part's flow into a running maximum. Modulation and margins are applied after the last
 * point, to those maxima. A part's largest current and voltage may therefore come from different
 * points.
 */
#include "model/ratings.h"

#include <algorithm>
#include <cmath>

namespace vespad {

Ratings compute_ratings(std::span<const Part> parts, std::span<const LoadPointFigure> loads,
                        double z0, Reactances how, const RatingSettings& settings) {
  Ratings out;
  out.lossy = std::any_of(parts.begin(), parts.end(), [](const Part& p) { return has_loss(p); });
  out.parts.resize(parts.size());
  double peak = 1 + settings.modulation_peak_pct / 100;
  double v_margin = 1 + settings.margin_voltage_pct / 100;
  double i_margin = 1 + settings.margin_current_pct / 100;
  for (const LoadPointFigure& load : loads) {
    PointRating pr;
    pr.freq_mhz = load.freq_mhz;
    pr.flow = flow(parts, load.z_load, load.freq_mhz, how, settings.power_kw * 1000);
    const Flow& f = pr.flow;
    pr.z_in = f.nodes.back();
    pr.vswr = z0 > 0 ? vswr_of(pr.z_in, z0) : 0;
    pr.efficiency_pct = f.efficiency_pct();
    pr.loss_w = f.loss_w;
    pr.input_i_rms = std::abs(f.i_in);
    pr.load_i_rms = std::abs(f.i_load);
    pr.load_v_rms = std::abs(f.v_load);
    pr.current_phase_deg = f.current_phase_deg();
    pr.voltage_phase_deg = f.voltage_phase_deg();
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const PartFlow& pf = f.parts[k];
      PartRating& r = out.parts[k];
      // fmax drops a NaN operand, so one undefined figure cannot displace the maximum so far.
      r.loss_w = std::fmax(r.loss_w, pf.loss_w);
      r.i_rms = std::fmax(r.i_rms, pf.i_rms());
      r.v_peak = std::fmax(r.v_peak, pf.v_peak());
      r.kvar = std::fmax(r.kvar, pf.kvar());
    }
    // f refers into pr, so the move must follow its last use.
    out.points.push_back(std::move(pr));
  }
  for (PartRating& r : out.parts) {
    r.i_rms_mod = r.i_rms * kSineModulationCurrent;
    r.i_rating = r.i_rms_mod * i_margin;
    // 1000 V at 125 % becomes 2250 V, then 3150 V with a 40 % margin.
    r.v_peak_mod = r.v_peak * peak;
    r.v_rating = r.v_peak_mod * v_margin;
  }
  return out;
}

}  // namespace vespad
