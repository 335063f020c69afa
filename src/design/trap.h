// The trap that keeps another station's carrier out of this network while
// this station's carrier passes: pure functions of the pass frequency, the
// reject frequency and the trap's coil.
//
// (a) A tank resonant at the reject frequency, in series, with the series
//     capacitor (pass below reject: the tank is inductive there) or coil
//     (pass above: capacitive) that brings the pair to zero reactance at the
//     pass frequency.
// (b) A resonant branch to ground at the reject frequency, alone: at the pass
//     frequency it is a reactance across the line that detunes the match.
#pragma once

#include <string>
#include <vector>

#include "model/two_part.h"

namespace vespad::design {

// One element of an offer, tower side first: a two-part element (L and C)
// or a plain coil or capacitor of `react` ohms at `freq_mhz`.
struct TrapElement {
  bool series = true;
  ElementForm form = ElementForm::plain;
  double l_uh = 0, c_pf = 0;       // two-part: its parts
  double react = 0, freq_mhz = 0;  // plain: its reactance, where it holds
  bool operator==(const TrapElement&) const = default;
};

struct TrapOffer {
  std::vector<TrapElement> elements;  // tower side first
  double x_at_pass = 0;               // the offer's reactance at the pass frequency, ohms
};

struct TrapDesign {
  TrapOffer tank;       // (a)
  TrapOffer branch;     // (b)
  std::string why_not;  // not empty: no design, and why, as a notice says it
};

// Pass and reject frequencies in MHz (above 0, apart), the coil in µH (> 0).
TrapDesign design_trap(double pass_mhz, double reject_mhz, double coil_uh);

}  // namespace vespad::design
