#include "design/trap.h"

#include <cmath>

namespace vespad::design {

TrapDesign design_trap(double pass_mhz, double reject_mhz, double coil_uh) {
  TrapDesign out;
  if (!(pass_mhz > 0) || !(reject_mhz > 0) || !std::isfinite(pass_mhz) ||
      !std::isfinite(reject_mhz)) {
    out.why_not = "Both frequencies must be above 0 MHz";
    return out;
  }
  if (!(coil_uh > 0) || !std::isfinite(coil_uh)) {
    out.why_not = "The trap's coil must be above 0 uH";
    return out;
  }
  // Closer than a part in 1e6, the tank's reactance at the pass frequency
  // is its resonance's: no finite capacitor cancels it.
  if (std::fabs(pass_mhz - reject_mhz) <= 1e-6 * std::fmax(pass_mhz, reject_mhz)) {
    out.why_not = "The pass and reject frequencies must differ";
    return out;
  }
  double c_pf = resonant_capacitance_pf(coil_uh, reject_mhz);
  double xl = coil_reactance(coil_uh, pass_mhz), xc = capacitor_reactance(c_pf, pass_mhz);
  // The tank: jXl jXc / j(Xl + Xc); the branch: j(Xl + Xc).
  double x_tank = xl * xc / (xl + xc);
  TrapElement tank{true, ElementForm::tank, coil_uh, c_pf, 0, 0};
  TrapElement cancel{true, ElementForm::plain, 0, 0, -x_tank, pass_mhz};
  out.tank.elements = {tank, cancel};
  out.tank.x_at_pass = 0;
  out.branch.elements = {TrapElement{false, ElementForm::branch, coil_uh, c_pf, 0, 0}};
  out.branch.x_at_pass = xl + xc;
  return out;
}

}  // namespace vespad::design
