/*
 * Flattens a network model into a Subject, a snapshot with its own copies of the values, and works
 * out the frequencies a file can be written at. subject_of_network fills the Subject; the
 * functions that take one afterwards only read it, and no state is kept between calls. Frequencies
 * come either from parse_freq_span followed by span_frequencies, or from default_frequencies,
 * which merges near-equal ones. The writers ask why_not first, since the rest relies on parts and
 * a positive Z0. Numbers become text through number_text, so that what is written reads back
 * unchanged.
 */
#include "export/subject.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "band/model_band.h"
#include "measure/sweep.h"
#include "model/limits.h"
#include "text/escape.h"
#include "text/screen_text.h"

namespace vespad::exports {

Subject subject_of_network(const Model& m, std::string name) {
  Subject s;
  s.name = std::move(name);
  s.label = text::utf8_of_pc_text(m.label);
  s.parts = band::parts_of_network(m);
  for (int j = 1; j <= m.elem_count; ++j) {
    const ElementType type = m.elements[static_cast<std::size_t>(j - 1)].type;
    // Keeps element_of in step with s.parts: q_text reads both with one index, so this test has to
    // pick the same elements, in the same order, as parts_of_network.
    if (type == ser || type == par) s.element_of.push_back(j);
  }
  s.z0 = m.z0;
  // A frequency of 0 stands for no carrier; users of carrier_mhz test it for > 0 before they
  // divide by it or build the band.
  s.carrier_mhz = m.loads[0].freq;
  s.load = band::load_model_of_network(m);
  s.band = band::settings_of_network(m);
  // The sweep pointer may be null. An attached sweep with no samples still sets measured but
  // leaves sweep_mhz empty, and default_frequencies then falls back to the load points and the
  // band.
  if (const measure::Sweep* sweep = m.sweep.samples.get()) {
    s.measured = true;
    s.sweep_mhz.reserve(sweep->samples.size());
    for (const measure::Sample& sample : sweep->samples) s.sweep_mhz.push_back(sample.freq_mhz);
  }
  for (const LoadValue& l : m.loads)
    if (l.freq != 0) s.load_points_mhz.push_back(l.freq);
  return s;
}

std::string why_not(const Subject& s) {
  if (s.parts.empty()) return "the network has no elements (enter one at the element sub-menu)";
  // Written as !(z0 > 0) so that a NaN is refused along with zero and negative values.
  if (!(s.z0 > 0)) return "Z0 is not set (set it at the load sub-menu)";
  return "";
}

namespace {

// Within 1e-9 MHz: one frequency.
constexpr double kSameMhz = 1e-9;

struct Candidate {
  double f;
  bool own;  // a load point's or a sample's own frequency, kept over a computed one
};

std::vector<double> merged(std::vector<Candidate> all) {
  std::stable_sort(all.begin(), all.end(),
                   [](const Candidate& a, const Candidate& b) { return a.f < b.f; });
  std::vector<double> out;
  bool last_own = false;
  for (const Candidate& c : all) {
    // Within 1e-9 MHz of the last one kept: the same frequency, a load
    // point's or a sample's own taking the place of a computed one. The one
    // kept only moves up, away from the one before it, so that no two
    // written are within 1e-9 MHz however a chain of them falls.
    if (!out.empty() && c.f - out.back() <= kSameMhz) {
      if (c.own && !last_own) {
        out.back() = c.f;
        last_own = true;
      }
      continue;
    }
    out.push_back(c.f);
    last_own = c.own;
  }
  return out;
}

}  // namespace

std::vector<double> default_frequencies(const Subject& s) {
  std::vector<Candidate> all;
  // A sweep's samples are used alone: neither load points nor band offsets are added to them.
  if (!s.sweep_mhz.empty()) {
    for (double f : s.sweep_mhz) all.push_back({f, true});
    return merged(std::move(all));
  }
  for (double f : s.load_points_mhz) all.push_back({f, true});
  if (s.carrier_mhz > 0) {
    all.push_back({s.carrier_mhz, true});
    // As the band computes them, so that each is the band page's frequency.
    for (double offset : s.band.offsets_khz) {
      // Offsets are in kHz, so a carrier of 7.1 MHz with an offset of 50 gives 7.05 and 7.15. An
      // offset of 0 gives the carrier twice more, which merged folds into the carrier's own entry.
      all.push_back({s.carrier_mhz - offset / 1000, false});
      all.push_back({s.carrier_mhz + offset / 1000, false});
    }
  }
  return merged(std::move(all));
}

namespace {

bool number_in(std::string_view word, double& v) {
  if (word.empty() || word[0] == '+') return false;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  // The whole word must be used up, so "7x" fails, and isfinite turns away "inf" and "nan", which
  // from_chars accepts.
  return ec == std::errc() && end == word.data() + word.size() && std::isfinite(v);
}

// A number too large or too small for a double (1e400) is still a number.
bool beyond_double(std::string_view word) {
  double v = 0;
  if (word.empty() || word[0] == '+') return false;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  return ec == std::errc::result_out_of_range && end == word.data() + word.size();
}

}  // namespace

// Splits at the two colons, checks each word by itself, then how the three fit together. `out` is
// assigned only after the last check, so a failed call leaves it as it was.
bool parse_freq_span(std::string_view text, FreqSpan& out, std::string& error) {
  const std::string shape =
      "--freq is START:STOP:COUNT (MHz, both ends included), not " + text::quoted(text);
  std::size_t a = text.find(':');
  // With no first colon b is npos as well, so the next test covers text with no colon or only one;
  // its second half refuses a third.
  std::size_t b = a == std::string_view::npos ? a : text.find(':', a + 1);
  if (b == std::string_view::npos || text.find(':', b + 1) != std::string_view::npos) {
    error = shape;
    return false;
  }
  std::string_view start = text.substr(0, a), stop = text.substr(a + 1, b - a - 1),
                   count = text.substr(b + 1);
  FreqSpan span;
  const Limit& limit = kLoadFreqLimit;
  // A word that is no number is told so, not that its value is out of range.
  auto frequency = [&](const char* what, std::string_view word, double& v) {
    const bool number = number_in(word, v);
    if (!number && !beyond_double(word)) {
      error = std::string("--freq: ") + what + " " + text::quoted(word) + " is not a number (" +
              limit.describe() + ")";
      return false;
    }
    // Three outcomes: "7.1" passes here, "900" is a number outside the limit and "1e400" one
    // beyond a double, and both of these get the range message below. "abc" has already been told
    // it is no number.
    if (number && limit.allows(v)) return true;
    error = std::string("--freq: ") + what + " " + text::quoted(word) + ": " + limit.describe();
    return false;
  };
  if (!frequency("START", start, span.start) || !frequency("STOP", stop, span.stop)) return false;
  auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), span.count);
  if (count.empty() || ec != std::errc() || end != count.data() + count.size() || span.count < 1 ||
      span.count > kMaxFreqCount) {
    error = "--freq: COUNT " + text::quoted(count) + " must be a whole number from 1 to " +
            std::to_string(kMaxFreqCount);
    return false;
  }
  if (span.start > span.stop) {
    error = "--freq: START " + number_text(span.start) + " is above STOP " +
            number_text(span.stop) + " (frequencies go up)";
    return false;
  }
  // COUNT 1 is settled before the step is worked out, as the step divides by COUNT - 1.
  if (span.count == 1 && span.start != span.stop) {
    error = "--freq: COUNT 1 is one frequency: START and STOP must be the same";
    return false;
  }
  if (span.count > 1 && span.start == span.stop) {
    error = "--freq: START and STOP are the same frequency: COUNT must be 1";
    return false;
  }
  // Example: 7:7.000001:100000 has steps of about 1e-11 MHz and is refused; 7:7.3:4 has steps of
  // 0.1 and passes.
  if (span.count > 1 && (span.stop - span.start) / (span.count - 1) < kSameMhz) {
    error = "--freq: steps of less than 1e-9 MHz, frequencies vespad takes as one";
    return false;
  }
  out = span;
  return true;
}

std::vector<double> span_frequencies(const FreqSpan& span) {
  std::vector<double> out;
  out.reserve(static_cast<std::size_t>(span.count));
  // Runs to COUNT - 2 and leaves the last point to STOP itself, so rounding cannot move the end of
  // the span. 7:7.3:4 gives 7, 7.1, 7.2 and then 7.3; with COUNT 1 the loop does nothing and STOP
  // is the only entry.
  for (int k = 0; k + 1 < span.count; ++k)
    out.push_back(span.start + (span.stop - span.start) * k / (span.count - 1));
  out.push_back(span.stop);
  return out;
}

bool has_line(const Subject& s) {
  return s.band.line_degrees > 0;
}

LineAhead line_at(const Subject& s, double f_mhz) {
  if (!has_line(s) || !(s.carrier_mhz > 0)) return {};
  // The length in degrees grows in proportion to frequency: 90 degrees at a 7 MHz carrier is 180
  // at 14 MHz. The test above keeps a missing carrier out of the division.
  return {s.band.line_z0 > 0 ? s.band.line_z0 : s.z0,
          s.band.line_degrees * (f_mhz / s.carrier_mhz)};
}

std::string number_text(double v) {
  v += 0.0;  // -0 becomes 0
  // The longest shortest-form double takes 24 characters, so 32 hold any value and the error code
  // of to_chars needs no look.
  char buf[32];
  auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::string(buf, end);
}

namespace {

// Gives for instance "element 2 coil Q 200, element 2 capacitor Q 1000". A Q of 0 means no loss
// and is passed over; an empty result makes network_lines say that there are no losses.
std::string q_text(const Subject& s) {
  std::string out;
  for (std::size_t k = 0; k < s.parts.size(); ++k) {
    const Part& p = s.parts[k];
    const std::string element = "element " + std::to_string(s.element_of[k]);
    if (p.two.form != ElementForm::plain) {
      // A tank's or a branch's coil and capacitor, each with its own.
      for (auto [part, q] : {std::pair{" coil", p.two.q_l}, std::pair{" capacitor", p.two.q_c}}) {
        if (!(q > 0)) continue;
        if (!out.empty()) out += ", ";
        out += element + part + " Q " + number_text(q);
      }
      continue;
    }
    if (!(p.q > 0)) continue;
    if (!out.empty()) out += ", ";
    out += element + " Q " + number_text(p.q);
  }
  return out;
}

}  // namespace

std::vector<std::string> network_lines(const Subject& s) {
  std::vector<std::string> out;
  // Each string returned becomes one comment line, and a raw line break in a file name would end
  // that comment early, so the name goes in through text::escaped.
  std::string name = s.name.empty() ? "standard input" : text::escaped(s.name);
  std::string first = "network: " + name;
  if (!s.label.empty()) first += ", labelled " + text::quoted(s.label, kLabelMax);
  out.push_back(first);
  out.push_back("Z0 " + number_text(s.z0) + " ohms; " + std::to_string(s.parts.size()) +
                " element" + (s.parts.size() == 1 ? "" : "s") + ", element 1 at the load's side");
  out.push_back(
      "parts: coils and capacitors across frequency (each has its reactance at its own "
      "frequency and follows frequency from there), as the band page has them");
  std::string q = q_text(s);
  out.push_back(q.empty() ? "losses: none (no part has a Q)"
                          : "losses: |X|/Q in series with each part that has a Q (" + q + ")");
  return out;
}

}  // namespace vespad::exports
