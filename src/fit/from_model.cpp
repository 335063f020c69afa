/*
 * Copies the global network's tables into a problem and writes fitted reactances back into them,
 * so the elements must keep their number and order between the two calls.
 */
#include "fit/from_model.h"

#include "band/from_model.h"
#include "model/network.h"

namespace vespad::fit {

// The floor comes last: default_floor_pct judges the start network from the fields of p already
// filled.
Problem problem_of_network(Over over) {
  Problem p;
  p.parts = band::parts_of_network();
  for (int j = 1; j <= network.elem_no; ++j) p.fixed.push_back(network.elem_fixed[j]);
  p.z0 = network.line_zo;
  p.over = over;
  p.points = band::load_points_of_network();
  p.how = network.follow_frequency ? Reactances::as_parts : Reactances::as_entered;
  p.band_load = band::load_model_of_network();
  p.carrier_mhz = network.freq[1];
  p.band = band::settings_of_network();
  p.min_efficiency_pct = network.fit_min_efficiency_pct == Network::kDefaultFloor
                             ? default_floor_pct(p)
                             : network.fit_min_efficiency_pct;
  return p;
}

// Stops at the shorter of result and table; slots past it keep their reactance.
void take_fit(const Result& result) {
  for (std::size_t k = 0; k < result.parts.size() && k < static_cast<std::size_t>(network.elem_no);
       ++k)
    network.elem_react[k + 1] = result.parts[k].react;
}

}  // namespace vespad::fit
