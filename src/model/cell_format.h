// The text of every number cell of the data screen. A cell is ten columns
// between two borders; its text is always exactly that wide, so a border is
// never overwritten and nothing of an earlier, longer text is left behind.
// A number is shown in the cell's fixed form (the program's classic printf
// format) whenever that fits; otherwise in a larger unit (component values)
// or in e-notation with as many digits as fit. A number is never cut, so no
// cell shows a smaller-looking number than the one it holds; -0 shows as 0
// and no cell shows "inf" or "nan".
#pragma once

#include <cstddef>
#include <string>

namespace vespad {

enum class CellKind {
  elem_react,   // element row 9: |X| in ohms, 2 decimals
  elem_freq,    // element row 11: f in MHz, 3 decimals
  capacitance,  // element row 13: C in pF; then nf, uf
  inductance,   // element row 13: L in uH; then mh
  load_freq,    // load cells: f in MHz, 3 decimals
  load_r,       // load cells: R in ohms, 2 decimals
  load_x,       // load cells: X in ohms, 2 decimals
  vswr,         // result: VSWR, 2 decimals; 100000 or more is **OVER**
  phase,        // result: phase shift in degrees, 2 decimals
  input_r,      // result: input R in ohms, 2 decimals
  input_x,      // result: input X in ohms, 2 decimals
};

inline constexpr std::size_t kCellWidth = 10;

// The kCellWidth characters shown between the borders of a cell of `kind`
// holding `value`. Number cells right-align the number in nine columns and
// end with a blank (" %8.2f " and "%9.2f " alike); component values take
// eight columns and a two-letter unit ("%8.3fpf"). A value that is not finite
// (or a VSWR of 100000 or more) shows the overflow text "**OVER**".
std::string cell_text(CellKind kind, double value);

}  // namespace vespad
