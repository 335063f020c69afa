#include "fit/model_fit.h"

#include "band/model_band.h"
#include "model/two_part.h"

namespace vespad::fit {

Problem problem_of_network(const Model& m, Over over) {
  Problem p;
  p.parts = band::parts_of_network(m);
  for (std::size_t k = 0; k < static_cast<std::size_t>(m.elem_count); ++k)
    p.fixed.push_back(m.elements[k].fixed);
  p.z0 = m.z0;
  p.over = over;
  p.points = band::load_points_of_network(m);
  p.how = m.follow_frequency ? Reactances::as_parts : Reactances::as_entered;
  p.band_load = band::load_model_of_network(m);
  p.carrier_mhz = m.loads[0].freq;
  p.band = band::settings_of_network(m);
  p.min_efficiency_pct = m.fit_min_efficiency_pct == ModelSettings::kDefaultFloor
                             ? default_floor_pct(p)
                             : m.fit_min_efficiency_pct;
  return p;
}

Model take_fit(const Model& m, const Result& result) {
  Model fitted = m;
  for (std::size_t k = 0; k < result.parts.size() && k < static_cast<std::size_t>(m.elem_count);
       ++k) {
    ElementValue& e = fitted.elements[k];
    e.react = result.parts[k].react;
    // A two-part element's coil and capacitor as fitted; its own Q stay.
    if (e.two.form != ElementForm::plain) {
      e.two.l_uh = result.parts[k].two.l_uh;
      e.two.c_pf = result.parts[k].two.c_pf;
      // A freed resonance fitted onto the element's own frequency would
      // leave it no reactance there: its capacitor moves by a part in 1e9,
      // which no figure shows.
      if (e.two.resonance_free && at_resonance(e.two, e.freq)) {
        e.two.c_pf *= 1 + 1e-9;
        e.react = walked_lossless_impedance(e.two, e.freq).imag();
      }
    }
  }
  return fitted;
}

}  // namespace vespad::fit
