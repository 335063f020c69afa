/*
 * Writes a network as Touchstone text, either the two-port alone or the reflection the transmitter
 * sees with the load attached. Both writers first refuse what cannot be written, then build a
 * header, then add a row for each frequency whose figures are usable and collect the others for
 * notices. The one-port also passes its finished text through the sweep reader and drops the rows
 * that do not come back. `out` is filled only on success; on failure the reasons go into `error`.
 */
#include "export/touchstone.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "measure/sweep.h"

namespace vespad::exports {
namespace {

// At most this many frequencies named in one notice; the rest counted.
constexpr std::size_t kNamedMax = 10;

// Real then imaginary part, as the RI in the header's option line declares. The one-port's
// read-back compares frequencies exactly, which relies on number_text giving text that reads back
// as the same double.
std::string pair_text(Complex v) {
  return number_text(v.real()) + " " + number_text(v.imag());
}

bool finite(Complex v) {
  return std::isfinite(v.real()) && std::isfinite(v.imag());
}

// Twelve frequencies give the first ten, then " MHz and 2 more". An empty list would give a bare "
// MHz", so callers build a notice only when there is something to name.
std::string frequencies_text(const std::vector<double>& f) {
  std::string out;
  for (std::size_t k = 0; k < f.size() && k < kNamedMax; ++k)
    out += (k == 0 ? "" : ", ") + number_text(f[k]);
  out += " MHz";
  if (f.size() > kNamedMax) out += " and " + std::to_string(f.size() - kNamedMax) + " more";
  return out;
}

std::string count_text(std::size_t n) {
  return n == 1 ? "1 frequency" : std::to_string(n) + " frequencies";
}

// Marks only the start of the text, so `line` must hold no line break: what followed one would be
// read as data.
std::string comment(const std::string& line) {
  return "! " + line + "\n";
}

// Needs a line and a carrier, which both callers check before: without them line_at returns an
// empty LineAhead and the impedance told here would mean nothing.
std::string line_text(const Subject& s) {
  LineAhead at_carrier = line_at(s, s.carrier_mhz);
  return "the line to the transmitter: " + number_text(s.band.line_degrees) + " degrees at " +
         number_text(s.carrier_mhz) + " MHz (its length follows frequency), " +
         number_text(at_carrier.zc) + " ohms, lossless";
}

// Comments first, the option line last, so that callers can append data rows straight away. The
// option line fixes how those rows are read: frequencies in MHz, real and imaginary parts,
// referred to Z0.
std::string header(const Subject& s, const std::string& what,
                   const std::vector<std::string>& more) {
  std::string t = comment("vespad " VESPAD_VERSION ": " + what);
  for (const std::string& line : more) t += comment(line);
  for (const std::string& line : network_lines(s)) t += comment(line);
  t += "# MHz S RI R " + number_text(s.z0) + "\n";
  return t;
}

}  // namespace

bool s2p_text(const Subject& s, std::span<const double> freqs_mhz, bool with_line, Written& out,
              std::string& error) {
  if (std::string why = why_not(s); !why.empty()) {
    error = why;
    return false;
  }
  if (with_line && !has_line(s)) {
    error = "--with-line: the network has no line to the transmitter (its length is 0)";
    return false;
  }
  // line_at would quietly give no line without a carrier, and the file would then hold the network
  // alone while its header speaks of the line.
  if (with_line && !(s.carrier_mhz > 0)) {
    error =
        "--with-line: the line's length is given at the carrier, and load point 1 has no "
        "frequency";
    return false;
  }
  std::vector<std::string> more = {
      "the network alone as a two-port: port 1 the input (the transmitter's side), port 2 the "
      "load's side; S11 S21 S12 S22 as real and imaginary parts, Z0 at both ports",
      with_line ? "terminated at port 2 in the load, it gives the band page's reflection at the "
                  "transmitter, losses included"
                : "terminated at port 2 in the load, it gives the band page's input impedance, "
                  "losses included"};
  if (with_line) more.push_back("port 1 is at the transmitter's end of " + line_text(s));
  std::string t = header(s, "a Touchstone two-port", more);
  std::vector<double> not_finite;
  for (double f : freqs_mhz) {
    // The line is worked out anew at each frequency because its length in degrees changes with it.
    SMatrix m =
        s_matrix(s.parts, f, Reactances::as_parts, s.z0, with_line ? line_at(s, f) : LineAhead{});
    // A reactance too large for the arithmetic there, or two capacitors in
    // series at a sweep's 0 Hz, open circuits whose ratio is no number.
    if (!finite(m.s11) || !finite(m.s21) || !finite(m.s22)) {
      not_finite.push_back(f);
      continue;
    }
    t += number_text(f) + " " + pair_text(m.s11) + " " + pair_text(m.s21) + " " + pair_text(m.s12) +
         " " + pair_text(m.s22) + "\n";
  }
  std::vector<std::string> notices;
  if (!not_finite.empty())
    notices.push_back(
        "left out " + count_text(not_finite.size()) +
        " where the two-port's figures are not finite: " + frequencies_text(not_finite));
  // Also true for an empty list of frequencies, where 0 equals 0; there is then no notice to add
  // to the error.
  if (not_finite.size() == freqs_mhz.size()) {
    error = "no frequency to write" + (notices.empty() ? std::string() : "; " + notices[0]);
    return false;
  }
  out.text = std::move(t);
  out.notices = std::move(notices);
  return true;
}

bool s1p_text(const Subject& s, std::span<const double> freqs_mhz, Written& out,
              std::string& error) {
  if (std::string why = why_not(s); !why.empty()) {
    error = why;
    return false;
  }
  if (has_line(s) && !(s.carrier_mhz > 0)) {
    error =
        "the line to the transmitter has its length at the carrier, and load point 1 has no "
        "frequency";
    return false;
  }
  std::vector<std::string> more = {
      std::string("what the transmitter sees: the input reflection of the network with its "
                  "load (") +
      (s.measured ? "the attached sweep's" : "from the load points") + "), against Z0"};
  if (has_line(s)) more.push_back("seen through " + line_text(s));
  const std::string head = header(s, "a Touchstone one-port", more);

  // Keeps the frequency beside its text, so that a row can be matched with the sample read back
  // and named in a notice if it goes.
  struct Row {
    double f;
    std::string text;
  };
  std::vector<Row> rows;
  std::vector<double> no_load, too_large, beyond_size;
  // Starts from the header because the limit is on the whole file, not on the rows alone.
  std::size_t size = head.size();
  for (double f : freqs_mhz) {
    band::LoadAt load = s.load.at(f);
    if (!load.has_value()) {
      no_load.push_back(f);
      continue;
    }
    // The order matters: first the impedance at the network's input with the load, then its change
    // along the line, and only then the reflection against Z0.
    Complex z = input_impedance(s.parts, load.z, f, Reactances::as_parts);
    if (LineAhead line = line_at(s, f); line.zc > 0) z = through_line(z, line.zc, line.degrees);
    Complex gamma = reflection_of(z, s.z0);
    if (!finite(gamma)) {
      too_large.push_back(f);
      continue;
    }
    std::string row = number_text(f) + " " + pair_text(gamma) + "\n";
    // Once one row does not fit, the later ones are turned away too, even a shorter one that would
    // fit. The file thus stops at one frequency instead of having gaps, and the notice can say
    // "from" that frequency on.
    if (!beyond_size.empty() || size + row.size() > measure::kMaxSweepBytes) {
      beyond_size.push_back(f);
      continue;
    }
    size += row.size();
    rows.push_back({f, std::move(row)});
  }

  // Read back as a measurement: a sample the reader leaves out (|Γ| that
  // comes out at 1 or above: a negative resistance, or an open circuit) is
  // left out here too.
  std::string t = head;
  for (const Row& row : rows) t += row.text;
  std::vector<double> unreadable;
  measure::Sweep back;
  // Stays true when there are no rows: nothing is read back, and the empty result is reported at
  // the end.
  bool readable = true;
  if (!rows.empty()) {
    outcome::Expected<measure::Sweep> read = measure::read_sweep(t, "written");
    readable = read.has_value();
    if (readable) back = std::move(read).value();
  }
  // The reader refused the text as a whole and so gives no samples to compare, and each row counts
  // as unreadable.
  if (!readable) {
    for (const Row& row : rows) unreadable.push_back(row.f);
    rows.clear();
  } else if (back.samples.size() != rows.size()) {
    std::vector<Row> kept;
    std::size_t k = 0;
    // Walks both lists together, which needs the samples in the order of the rows. With rows at 7,
    // 8 and 9 MHz and samples at 7 and 9, k is still 1 when 8 comes: 8 does not match 9 and is
    // left out, then 9 matches and is kept.
    for (Row& row : rows) {
      if (k < back.samples.size() && back.samples[k].freq_mhz == row.f) {
        kept.push_back(std::move(row));
        ++k;
      } else {
        unreadable.push_back(row.f);
      }
    }
    rows = std::move(kept);
    // The text still holds the dropped rows, so it is built again from the header and the rows
    // kept.
    t = head;
    for (const Row& row : rows) t += row.text;
  }

  std::vector<std::string> notices;
  if (!no_load.empty())
    notices.push_back("left out " + count_text(no_load.size()) + " where the load has no value " +
                      (s.measured                  ? "(outside the sweep)"
                       : s.load_points_mhz.empty() ? "(no load point is set)"
                                                   : "(an extrapolation to R <= 0)") +
                      ": " + frequencies_text(no_load));
  if (!too_large.empty())
    notices.push_back("left out " + count_text(too_large.size()) +
                      " where the reflection is not finite: " + frequencies_text(too_large));
  if (!unreadable.empty())
    notices.push_back("left out " + count_text(unreadable.size()) +
                      " where the reflection reads back as no measurement (|S11| 1 or more: a "
                      "lossless open or a negative resistance): " +
                      frequencies_text(unreadable));
  // The shift by 20 turns bytes into MiB. The first entry is the lowest frequency turned away when
  // the frequencies come in ascending order.
  if (!beyond_size.empty())
    notices.push_back("left out " + count_text(beyond_size.size()) + " from " +
                      number_text(beyond_size.front()) + " MHz on: the file would pass the " +
                      std::to_string(measure::kMaxSweepBytes >> 20) + " MiB a sweep may hold");
  // Rows may be missing for several reasons at once, so the error carries each notice; `out` is
  // left untouched.
  if (rows.empty()) {
    error = "no frequency to write";
    for (const std::string& notice : notices) error += "; " + notice;
    return false;
  }
  out.text = std::move(t);
  out.notices = std::move(notices);
  return true;
}

}  // namespace vespad::exports
