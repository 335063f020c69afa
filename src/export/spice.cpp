/*
 * Turns a matching network into ngspice text: a bare subcircuit, or a deck that also holds the
 * load, a current source and a one-point AC analysis at the carrier. spice_text walks the parts
 * from the load towards the input, naming nodes as it goes, and collects their lines in a body
 * that is then wrapped in header comments and .subckt/.ends. Each inductance, capacitance and
 * resistance passes through holdable before its line is written. A refusal sets `error` and leaves
 * the caller's `out` as it was.
 */
#include "export/spice.h"

#include <cmath>

#include "model/mismatch.h"
#include "model/two_part.h"

namespace vespad::exports {
namespace {

// Angular frequency in radians per second from MHz: 1 MHz gives about 6.283e6.
double omega(double f_mhz) {
  return 2 * kPi * f_mhz * 1e6;
}

// A value SPICE can hold, or the refusal that says why not.
bool holdable(double v, const std::string& what, const char* unit, std::string& error) {
  if (std::isfinite(v) && v >= kSpiceSmallest && v <= kSpiceLargest) return true;
  error = what + " " + number_text(v) + " " + unit + " is beyond what SPICE computes with (" +
          number_text(kSpiceSmallest) + " to " + number_text(kSpiceLargest) + " " + unit + ")";
  return false;
}

struct Lines {
  std::string text;
  void add(const std::string& line) { text += line + "\n"; }
};

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// Keeps the last path component without its final extension, and makes an identifier of it that
// starts with a letter. For example, "nets/40m-tee.txt" becomes "40m-tee", then "40m_tee", then
// "n_40m_tee". Input with nothing after the last slash, or just "-", gives "network".
std::string spice_name(std::string_view file_name) {
  std::size_t slash = file_name.find_last_of('/');
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  std::size_t dot = file_name.find_last_of('.');
  // A dot in first place does not count as an extension: ".tee" stays whole and ends as "n__tee"
  // instead of being cut to nothing.
  if (dot != std::string_view::npos && dot > 0) file_name = file_name.substr(0, dot);
  if (file_name.empty() || file_name == "-") return "network";
  std::string out;
  for (char c : file_name) out += is_name_char(c) ? c : '_';
  // Words ngspice reads as something else, in any case: gnd for the ground
  // node (the subcircuit so named is then unknown), temper for the
  // temperature (a deck with a subcircuit so named stops ngspice).
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::string folded;
  for (char c : out) folded += lower(c);
  // out[0] exists here because an empty name has already returned.
  if (!((out[0] >= 'a' && out[0] <= 'z') || (out[0] >= 'A' && out[0] <= 'Z')) || folded == "gnd" ||
      folded == "temper")
    out = "n_" + out;
  return out;
}

bool spice_text(const Subject& s, bool deck, std::string& out, std::string& error) {
  if (std::string why = why_not(s); !why.empty()) {
    error = why;
    return false;
  }
  bool lossy = false;
  for (const Part& p : s.parts) lossy = lossy || has_loss(p);
  const double f0 = s.carrier_mhz;
  // A lossless subcircuit needs no carrier, since its coils and capacitors do not depend on it.
  // Written as !(f0 > 0), the test also refuses NaN.
  if ((lossy || deck) && !(f0 > 0)) {
    error = std::string(deck ? "the deck runs at the carrier"
                             : "a Q becomes a resistance valued "
                               "at the carrier") +
            ", and load point 1 has no frequency";
    return false;
  }
  const std::string name = spice_name(s.name);

  Lines body;
  // Node k is the node after element k (0 the load), as the details page
  // numbers them; a shunt part leaves the node as it is, so only series
  // parts make new ones, the last of them the input.
  std::size_t series_left = 0;
  // Counts the series parts so that the walk knows which is the last and can end it on the port
  // "in". In a series, shunt, series network numbered 1 to 3, the nodes run out to n1, 2 hangs
  // from n1 to ground, and 3 runs n1 to in.
  for (const Part& p : s.parts) series_left += p.series;
  std::string node = "out";
  for (std::size_t k = 0; k < s.parts.size(); ++k) {
    const Part& p = s.parts[k];
    const std::string j = std::to_string(s.element_of[k]);
    if (p.two.form != ElementForm::plain) {
      // A tank's coil and capacitor side by side between the nodes; a
      // branch's one after the other through a node of its own. Each
      // part's loss is a resistance in series with it, valued at the carrier.
      std::string far = p.series ? (--series_left == 0 ? "in" : "n" + j) : "0";
      const bool tank = p.two.form == ElementForm::tank;
      const std::string mid = "m" + j;
      struct Piece {
        char kind;
        double value, q, x_carrier;
        std::string from, to;
      };
      const Piece pieces[2] = {{'L', p.two.l_uh * 1e-6, p.two.q_l, coil_reactance(p.two.l_uh, f0),
                                node, tank ? far : mid},
                               {'C', p.two.c_pf * 1e-12, p.two.q_c,
                                capacitor_reactance(p.two.c_pf, f0), tank ? node : mid, far}};
      body.add(std::string("* element ") + j + ": a " + (tank ? "tank" : "resonant branch") +
               ", its coil and capacitor " + (tank ? "in parallel" : "in series"));
      for (const Piece& piece : pieces) {
        const std::string what =
            "element " + j + ": its " + (piece.kind == 'L' ? "inductance" : "capacitance");
        if (!holdable(piece.value, what, piece.kind == 'L' ? "H" : "F", error)) return false;
        // A Q of 0 means no loss, so the carrier reactance, which may have been worked out without
        // a valid carrier, is then not used.
        double loss = piece.q > 0 ? std::fabs(piece.x_carrier) / piece.q : 0;
        if (loss > 0 &&
            !holdable(loss, "element " + j + ": a part's loss resistance", "ohms", error))
          return false;
        // The piece's letter keeps the two loss nodes and resistors of one element apart: element
        // 2 can have e2L with R2L and e2C with R2C.
        std::string between = loss > 0 ? "e" + j + piece.kind : piece.to;
        body.add(std::string(1, piece.kind) + j + " " + piece.from + " " + between + " " +
                 number_text(piece.value));
        if (loss > 0)
          body.add("R" + j + piece.kind + " " + between + " " + piece.to + " " + number_text(loss));
      }
      if (p.series) node = far;
      continue;
    }
    const bool coil = p.react > 0;
    // L = X / omega or C = 1 / (omega |X|), at the part's own frequency: at 1 MHz, 50 ohms gives
    // about 7.96 uH and -50 ohms about 3.18 nF. A reactance or frequency of 0 gives an infinite
    // value, which holdable refuses.
    const double value = coil ? p.react / omega(p.freq_mhz) : 1 / (omega(p.freq_mhz) * -p.react);
    if (!holdable(value, "element " + j + ": its " + (coil ? "inductance" : "capacitance"),
                  coil ? "H" : "F", error))
      return false;
    std::string far = p.series ? (--series_left == 0 ? "in" : "n" + j) : "0";
    std::string near = node;
    double loss = 0;
    if (p.q > 0) {
      // Valued at the carrier, not at the part's own frequency: 100 ohms there with a Q of 200
      // gives 0.5 ohm.
      loss = std::fabs(reactance_at(p, f0, Reactances::as_parts)) / p.q;
      if (!holdable(loss, "element " + j + ": its loss resistance", "ohms", error)) return false;
    }
    // With a loss, the part stops at an extra node and its resistor carries on to `far`; without
    // one it reaches `far` directly.
    std::string between = loss > 0 ? "e" + j : far;
    body.add(std::string(coil ? "L" : "C") + j + " " + near + " " + between + " " +
             number_text(value));
    if (loss > 0) {
      body.add("* element " + j + ": Q " + number_text(p.q) + " as |X|/Q at the carrier, " +
               number_text(f0) + " MHz (SPICE's R does not follow frequency)");
      body.add("R" + j + " " + between + " " + far + " " + number_text(loss));
    }
    if (p.series) node = far;
  }
  // The walk reaches "in" only through a series part, so here the node is still "out". The
  // zero-volt source acts as a short; without it the port "in" would be connected to nothing
  // inside the subcircuit.
  if (node != "in") {
    body.add("* no series element: the input and the load's side are one node");
    body.add("Vlink in out 0");
  }

  Lines t;
  // SPICE takes the first line of a deck as its title, so this line has to stay ahead of the rest.
  if (deck)
    t.add("* vespad " VESPAD_VERSION ": a deck of the network " + name + " at the carrier, " +
          number_text(f0) + " MHz (ngspice -b FILE)");
  else
    t.add("* vespad " VESPAD_VERSION ": the network as a subcircuit for ngspice");
  for (const std::string& line : network_lines(s)) t.add("* " + line);
  t.add("* in: the input (the transmitter's side); out: the load's side; 0: ground");
  t.add("* coils in H, capacitors in F, from each part's reactance at its own frequency");
  t.add(".subckt " + name + " in out");
  t.text += body.text;
  t.add(".ends " + name);
  if (deck) {
    band::LoadAt load = s.load.at(f0);
    if (!load.has_value()) {
      error = "the load has no value at the carrier, " + number_text(f0) + " MHz";
      return false;
    }
    double r = load.z.real(), x = load.z.imag();
    if (!holdable(r, "the load's R at the carrier", "ohms", error)) return false;
    t.add("Xnetwork in out " + name);
    t.add("* the load at the carrier: " + number_text(r) + " ohms and " + number_text(x) +
          " ohms of reactance, in series");
    // A purely resistive load goes straight to ground: a reactance of 0 would otherwise fall to
    // the capacitor formula and divide by zero.
    if (x == 0) {
      t.add("Rload out 0 " + number_text(r));
    } else {
      double value = x > 0 ? x / omega(f0) : 1 / (omega(f0) * -x);
      if (!holdable(value, x > 0 ? "the load's inductance" : "the load's capacitance",
                    x > 0 ? "H" : "F", error))
        return false;
      t.add("Rload out load " + number_text(r));
      t.add(std::string(x > 0 ? "Lload" : "Cload") + " load 0 " + number_text(value));
    }
    t.add("* 1 A into the input: its voltage is the input impedance");
    // Current flows from the first node through the source to the second, so "0 in" drives it into
    // the input; swapping them would flip the sign of the printed impedance.
    t.add("Iin 0 in dc 0 ac 1");
    t.add("* a network of R, L and C alone needs no operating point");
    // A node reached only through capacitors has no DC path to ground, which can make the
    // operating point unsolvable.
    t.add(".options noopac");
    const std::string hz = number_text(f0 * 1e6);
    // Start and stop are equal, so the sweep is the carrier alone, in Hz.
    t.add(".ac lin 1 " + hz + " " + hz);
    t.add(".print ac real(v(in)) imag(v(in))");
    t.add("* all the digits of a double in the printed table");
    t.add(".control");
    t.add("set numdgt=17");
    t.add(".endc");
    t.add(".end");
  }
  out = std::move(t.text);
  return true;
}

}  // namespace vespad::exports
