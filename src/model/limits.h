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

// What a prompt does with an entry beside its limit: each prompt's own
// rules, one row a prompt (screen/number_prompt.h asks by them). An empty
// entry reads as 0 unless `empty_keeps`.
enum class ZeroEntry {
  is_value,    // 0 is a value like any other, for the limit to allow or refuse
  ends_entry,  // 0 ends the entry (given up, the point abandoned, the value cleared)
  means_none,  // 0 means none (or not set) and is taken whatever the limit says
};

struct EntryRule {
  const Limit* limit;
  ZeroEntry zero = ZeroEntry::is_value;
  bool end_rings = true;      // an entry that 0 ended rings
  bool empty_keeps = false;   // a blank entry keeps the value as it was
  bool one_number = false;    // the text must be one number (and blanks); else
                              // the number it begins with is read, the rest
                              // ignored and said so when notes_reading
  bool notes_reading = true;  // row 25 says what of an odd text was read
};

// An empty or 0 reactance or frequency gives the element up with the bell;
// 1e400 (beyond a double) is refused and asked again.
inline constexpr EntryRule kElemReactEntry{&kElemReactLimit, ZeroEntry::ends_entry};
inline constexpr EntryRule kElemFreqEntry{&kElemFreqLimit, ZeroEntry::ends_entry};
// An empty load frequency or R abandons the point; an empty X is 0.
inline constexpr EntryRule kLoadFreqEntry{&kLoadFreqLimit, ZeroEntry::ends_entry};
inline constexpr EntryRule kLoadREntry{&kLoadRLimit, ZeroEntry::ends_entry};
inline constexpr EntryRule kLoadXEntry{&kLoadXLimit, ZeroEntry::is_value};
// An empty or 0 Z0 clears it, with the bell.
inline constexpr EntryRule kZ0Entry{&kZ0Limit, ZeroEntry::ends_entry};
// The details page's power: empty keeps it.
inline constexpr EntryRule kPowerEntry{&kPowerLimit, ZeroEntry::is_value, true, true};
// The pages' settings: one number, empty keeps it, nothing of an odd text
// read; a Q and a VSWR limit take 0 for none.
inline constexpr EntryRule kQEntry{&kQLimit, ZeroEntry::means_none, true, true, true, false};
inline constexpr EntryRule kVswrEntry{&kVswrLimit, ZeroEntry::means_none, true, true, true, false};
inline constexpr EntryRule kModulationEntry{
    &kModulationLimit, ZeroEntry::is_value, true, true, true, false};
inline constexpr EntryRule kMarginEntry{&kMarginLimit, ZeroEntry::is_value, true, true, true,
                                        false};

// The other stations page: a blank entry leaves each as it is (or none);
// a carrier's frequency of 0 removes it, a tower's X and a power of 0 are
// none; a new carrier's frequency and a tower's R take no 0.
inline constexpr EntryRule kOtherFreqEntry{&kLoadFreqLimit, ZeroEntry::means_none, true, true};
inline constexpr EntryRule kNewOtherFreqEntry{&kLoadFreqLimit, ZeroEntry::is_value, true, true};
inline constexpr EntryRule kTowerREntry{&kLoadRLimit, ZeroEntry::is_value, true, true};
inline constexpr EntryRule kTowerXEntry{&kLoadXLimit, ZeroEntry::means_none, true, true};
inline constexpr EntryRule kOtherPowerEntry{&kOtherPowerLimit, ZeroEntry::means_none, true, true};
// The trap design: an empty or 0 reject frequency or coil gives it up, in
// silence.
inline constexpr EntryRule kTrapRejectEntry{&kElemFreqLimit, ZeroEntry::ends_entry, false, true};
inline constexpr EntryRule kTrapCoilEntry{&kCoilLimit, ZeroEntry::ends_entry, false, true};

}  // namespace vespad
