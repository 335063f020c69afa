// The allowed range of every value the user can give, in one table: the
// entry prompts, the network file reader and the tests all read it, so a
// value refused at a prompt is refused in a file too.
#pragma once

#include <string>

namespace vespad {

struct Limit {
  const char* name;  // as a notice names the value: "R", "Z0"
  const char* unit;  // "ohms", "MHz", "kW", "degrees"
  double low, high;
  bool low_open = false;     // low itself is not allowed (Z0 must exceed 0)
  bool zero_allowed = true;  // 0 lies in [low, high] but is refused (a reactance)

  bool allows(double v) const;
  // "R must be 0.01 to 10000 ohms", the text a refusal shows.
  std::string describe() const;
};

inline constexpr Limit kLoadFreqLimit{"frequency", "MHz", 0.5, 500};
inline constexpr Limit kLoadRLimit{"R", "ohms", 0.01, 10000};
inline constexpr Limit kLoadXLimit{"X", "ohms", -10000, 10000};
// Z0 0 means "not set"; a set Z0 lies above 0 and at most 1000.
inline constexpr Limit kZ0Limit{"Z0", "ohms", 0, 1000, true};
inline constexpr Limit kElemFreqLimit{"frequency", "MHz", 0.5, 500};
// Any finite reactance but 0: + inductive, - capacitive.
inline constexpr Limit kElemReactLimit{
    "reactance", "ohms", -1.7976931348623157e308, 1.7976931348623157e308, false, false};
inline constexpr Limit kPowerLimit{"power", "kW", 0.001, 1000};
inline constexpr Limit kPhaseLimit{"phase shift", "degrees", -170, 170, false, false};
// The band: each offset from the carrier, and the line to the transmitter
// (its impedance 0 means Z0, as z0 = 0 means "not set").
inline constexpr Limit kOffsetLimit{"offset", "kHz", 0, 100, true};
inline constexpr Limit kLineDegreesLimit{"line length", "degrees", 0, 360};
inline constexpr Limit kLineZ0Limit{"line Z0", "ohms", 0, 1000, true};
// A VSWR limit of the band, at the carrier or an offset (0 in a file or at
// the prompt means none): above 1, since a VSWR is never below 1, and at most
// 100, past which no transmitter states one.
inline constexpr Limit kVswrLimit{"VSWR limit", "", 1, 100, true};
// Real parts: a Q (0 in a file means lossless), the modulation's peak and
// the margins, in %.
inline constexpr Limit kQLimit{"Q", "", 1, 1000000};
// A two-part element's coil and capacitor.
inline constexpr Limit kCoilLimit{"L", "uH", 0.001, 100000};
inline constexpr Limit kCapacitorLimit{"C", "pF", 0.01, 10000000};
// Another station's carrier power at the tower (0 in a file: not known).
inline constexpr Limit kOtherPowerLimit{"power", "kW", 0.001, 1000};
// The fit's efficiency floor, in % (0: none).
inline constexpr Limit kEfficiencyFloorLimit{"efficiency floor", "%", 0, 99.9};
inline constexpr Limit kModulationLimit{"modulation peak", "%", 0, 300};
inline constexpr Limit kMarginLimit{"margin", "%", 0, 300};

}  // namespace vespad
