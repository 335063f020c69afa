// Touchstone one-port files, versions 1.x and 2.0.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "measure/sweep_text.h"
#include "model/mismatch.h"
#include "text/escape.h"

namespace measure::detail {

namespace {

// Turns the samples of a one-port file, or the S11 of a two-port file, into resistance and
// reactance against frequency in MHz. Two readers share the helpers: the option line becomes an
// Options, a sample's words become numbers with a Place each, and impedance_of turns the pair into
// ohms before the sink takes it. The version 1 reader goes line by line, one sample a line; the
// version 2 reader is steered by keywords and gathers a sample from words that may run over
// several lines. Samples are converted as they come, so the options must be settled before the
// first. Input a reader can't accept is thrown as a Refusal at its position.
enum class Parameter { s, y, z };
enum class Pair { ma, db, ri };
enum class FreqUnit { hz, khz, mhz, ghz };

// The defaults hold for each word the option line leaves out, and for a file with no option line
// at all: GHz, S, magnitude and angle, 50 ohms. So "# MHz DB" still means S parameters against 50
// ohms.
struct Options {
  FreqUnit unit = FreqUnit::ghz;
  Parameter parameter = Parameter::s;
  Pair pair = Pair::ma;
  double r = 50;
};

// 2.4 in GHz gives 2400. The smaller units divide by 1e6 or 1e3, which a double holds exactly;
// multiplying by 1e-6 would round twice.
inline double to_mhz(double f, FreqUnit unit) {
  switch (unit) {
    case FreqUnit::hz:
      return f / 1e6;
    case FreqUnit::khz:
      return f / 1e3;
    case FreqUnit::mhz:
      return f;
    case FreqUnit::ghz:
      return f * 1e3;
  }
  return f;
}

// The option line's words after '#'.
Options read_options(std::size_t number, std::string_view line, std::string_view body) {
  Options o;
  bool unit = false, parameter = false, pair = false, reference = false;
  // Skips the '#', so the body must begin with one. The words may then come in any order and any
  // case.
  std::string_view rest = body.substr(1), word;
  // Refuses a second word of the same kind, so "MHz GHz" is an error and not a silent choice of
  // the last. It holds `word` by reference and so points at the word being read when it is called.
  auto once = [&](bool& seen, const char* what) {
    if (seen)
      refuse(number, line, word.data(), std::string("a second ") + what + " in the option line");
    seen = true;
  };
  while (next_word(rest, word)) {
    const std::string w = lower(word);
    if (w == "hz" || w == "khz" || w == "mhz" || w == "ghz") {
      once(unit, "frequency unit");
      o.unit = w == "hz"    ? FreqUnit::hz
               : w == "khz" ? FreqUnit::khz
               : w == "mhz" ? FreqUnit::mhz
                            : FreqUnit::ghz;
    } else if (w == "s" || w == "y" || w == "z") {
      once(parameter, "parameter");
      o.parameter = w == "s" ? Parameter::s : w == "y" ? Parameter::y : Parameter::z;
    } else if (w == "h" || w == "g") {
      refuse(number, line, word.data(),
             "H and G parameters describe two-ports: a one-port sweep holds S, Y or Z");
    } else if (w == "ma" || w == "db" || w == "ri") {
      once(pair, "data format");
      o.pair = w == "ma" ? Pair::ma : w == "db" ? Pair::db : Pair::ri;
    } else if (w == "r") {
      once(reference, "reference resistance");
      // Starts just past the "R", so that a missing value is refused there; once a next word is
      // read the refusal moves to that word. next_word overwrites `word`, which is why the check
      // for a second R comes first.
      const char* at = word.data() + word.size();
      std::optional<double> r;
      if (next_word(rest, word)) {
        at = word.data();
        r = number_of(word);
      }
      // Zero and negative values are refused because the resistance later scales S and Z and
      // divides Y.
      if (!r || !(*r > 0))
        refuse(number, line, at, "R takes the reference resistance: a number of ohms above 0");
      o.r = *r;
    } else {
      refuse(number, line, word.data(),
             "unknown " + text::quoted(word) +
                 " in the option line (allowed: Hz, kHz, MHz, GHz; S, Y, Z; MA, DB, RI; "
                 "R and the reference resistance)");
    }
  }
  return o;
}

// Where a word of a sample stands.
struct Place {
  // While `column` is 0 the place is live: `line` and `at` point into the reader's text and hold
  // until the next line is taken. Columns count from 1, so 0 can't be a real one.
  std::size_t number = 0;
  std::string_view line;
  const char* at = nullptr;
  std::size_t column = 0;  // once its line is gone: where it stood

  // Keeps where the word stands past its line's end (a sample wrapped
  // across lines).
  void freeze() {
    // The column must be worked out before the views are dropped. A place already frozen keeps its
    // column, so freezing again at the end of each further line of a long sample changes nothing.
    if (column == 0 && at) column = column_of(line, at);
    line = {};
    at = nullptr;
  }
  [[noreturn]] void refuse_here(std::string what) const {
    // A frozen place has no line left to measure in, so the stored column goes straight into the
    // Refusal.
    if (column != 0) throw Refusal{number, column, std::move(what)};
    refuse(number, line, at, std::move(what));
  }
};

// Reads a word that has to be a finite number, or refuses at its place. Callers also use it just
// for the check and drop the value.
double number_at(const Place& p, std::string_view word) {
  std::optional<double> v = number_of(word);
  if (!v) p.refuse_here(text::quoted(word) + " is not a number");
  return *v;
}

// A pair in the options' terms as R and X ohms (and |S|², or -1 when the
// file gives no S); false for a negative magnitude, which take_sample
// refuses. Version 1 normalises Z and Y to the reference resistance;
// version 2 does not.
inline bool impedance_of(const Options& o, bool normalised, double a, double b, double& r,
                         double& x, double& s11_squared) {
  // Taken as real and imaginary parts first; for MA and DB all three values are replaced below.
  double re = a, im = b, mag2 = a * a + b * b;
  if (o.pair != Pair::ri) {
    // Returns before r, x and s11_squared are written, so a caller must not use them after false.
    // DB needs no such check: its magnitude is a power of ten, as -20 gives 0.1.
    if (o.pair == Pair::ma && a < 0) return false;
    const double mag = o.pair == Pair::ma ? a : std::pow(10.0, a / 20);
    // The file's angles are in degrees, and cos and sin take radians.
    const double angle = b * (vespad::kPi / 180);
    re = mag * std::cos(angle);
    im = mag * std::sin(angle);
    mag2 = mag * mag;  // exact, so |S| = 1 gives R = 0, never a little below
  }
  // Stays below 0 for Z and Y, which tells the sink that the file gave no S.
  s11_squared = -1;
  switch (o.parameter) {
    case Parameter::s:
      // S is referred to o.r in both versions, so `normalised` plays no part. With S = 0.5 at
      // angle 0 and 50 ohms, r = (1 - 0.25) * 50 / 0.25 = 150 and x = 0.
      z_of_s(re, im, mag2, o.r, r, x);
      s11_squared = mag2;
      break;
    case Parameter::z:
      // A normalised z of 2 against 50 ohms is 100 ohms; in version 2 the 2 is already ohms.
      r = normalised ? re * o.r : re;
      x = normalised ? im * o.r : im;
      break;
    case Parameter::y: {
      // Y in siemens, from which Z = 1 / Y = (g - jb) / (g² + b²). A normalised y of 1 against 50
      // ohms gives g = 0.02, d = 0.0004 and r = 50. The reactance takes the opposite sign of the
      // susceptance.
      const double g = normalised ? re / o.r : re, susceptance = normalised ? im / o.r : im;
      const double d = g * g + susceptance * susceptance;
      // A zero admittance is an open circuit: both parts are set to infinity, where the division
      // would give 0 / 0.
      r = d == 0 ? INFINITY : g / d;
      x = d == 0 ? INFINITY : -susceptance / d;
      break;
    }
  }
  return true;
}

// One sample: its frequency and its pair in the options' terms. Version 1
// normalises Z and Y to the reference resistance; version 2 does not.
void take_sample(SampleSink& sink, const Options& o, bool normalised, double f, double a, double b,
                 const Place& freq_at, const Place& a_at) {
  // The refusal for a negative magnitude points at the pair's first number, the magnitude, while
  // the sink gets the frequency's place for its own refusals and notices.
  double r = 0, x = 0, s11_squared = -1;
  if (!impedance_of(o, normalised, a, b, r, x, s11_squared))
    a_at.refuse_here("a magnitude is not negative");
  sink.add(to_mhz(f, o.unit), r, x, freq_at.number, freq_at.line, freq_at.at, s11_squared,
           freq_at.column);
}

// A keyword line's name, lower case with single spaces ("number of ports"),
// and what follows its ']'.
std::string keyword(std::size_t number, std::string_view line, std::string_view body,
                    std::string_view& argument) {
  // The body must begin with '['. Without a ']' the refusal stands at the body's end, where the
  // bracket was due.
  std::size_t close = body.find(']');
  if (close == std::string_view::npos)
    refuse(number, line, body.data() + body.size(), "a keyword ends with ']'");
  std::string name;
  // Taking the name word by word folds spacing and case: "[Number  of Ports] 2" gives "number of
  // ports" and leaves " 2" as the argument.
  std::string_view inside = body.substr(1, close - 1), word;
  while (next_word(inside, word)) {
    if (!name.empty()) name += ' ';
    name += lower(word);
  }
  // A view into the same line, even when empty, so callers can work out columns from its data().
  argument = body.substr(close + 1);
  return name;
}

// Reads an argument that must be exactly one whole number above 0. Since 0 is refused, the version
// 2 reader can use 0 for "not given yet".
std::size_t count_of(std::size_t number, std::string_view line, std::string_view argument,
                     const char* what) {
  std::string_view rest = argument, word;
  // With no word at all the refusal stands at the argument's end.
  const char* at = argument.data() + argument.size();
  std::size_t n = 0;
  bool ok = false;
  if (next_word(rest, word)) {
    at = word.data();
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
    // The whole word has to be used up, so "2.0" fails at its point; "-1", "0" and a number too
    // large for size_t fail too. A second word is looked for only after a good number, so the
    // first error is the one told.
    ok = ec == std::errc() && end == word.data() + word.size() && n > 0;
    std::string_view extra;
    if (ok && next_word(rest, extra)) refuse(number, line, extra.data(), "one number only here");
  }
  if (!ok) refuse(number, line, at, std::string(what) + " takes a whole number above 0");
  return n;
}

}  // namespace

// Each turn of the loop takes one line: comments and blanks are skipped, then option line,
// keyword, noise and sample are told apart in that order. Once a one-port's first sample is read,
// plain lines take the short way at the top of the loop, and any other line falls through to the
// general code.
void read_touchstone1(Lines& lines, std::string_view name, Sweep& out) {
  SampleSink sink(name, out, &lines);
  Options o;
  std::size_t options_line = 0;
  int ports = 0;       // 1 or 2, by the first sample
  bool noise = false;  // in a two-port's noise data
  std::string_view line;
  while (true) {
    // Held back until the first sample has settled the port count, because a line of three numbers
    // in a two-port file must reach the checks below.
    if (ports == 1) {
      // The common line, three plain numbers, read straight from the text.
      double v[3];
      const char* at[3];
      // When next_numbers says false it has taken nothing, so lines.next() below reads that same
      // line in full, be it a comment, an option line, a faulty sample or the end.
      while (lines.next_numbers(v, at, line)) {
        const std::size_t n = lines.number();
        double r = 0, x = 0, s11_squared = -1;
        // On false, take_sample works the same pair out again just to refuse it at the magnitude.
        if (impedance_of(o, true, v[1], v[2], r, x, s11_squared))
          sink.add(to_mhz(v[0], o.unit), r, x, n, line, at[0], s11_squared);
        else
          take_sample(sink, o, true, v[0], v[1], v[2], {n, line, at[0]}, {n, line, at[1]});
      }
    }
    if (!lines.next(line)) break;
    const std::size_t n = lines.number();
    std::string_view body = before_comment(line, '!');
    if (body.empty()) continue;
    if (body[0] == '#') {
      // Asked before the check for samples: a second option line gets a notice wherever it stands,
      // and a first one after samples is refused, since those were already converted by the
      // defaults.
      if (options_line != 0) {
        sink.notice(n, column_of(line, body.data()),
                    "a second option line is ignored: the one on line " +
                        std::to_string(options_line) + " holds",
                    true);
      } else if (sink.written() > 0) {
        refuse(n, line, body.data(),
               "the option line comes after the first sample; it goes before");
      } else {
        o = read_options(n, line, body);
        options_line = n;
      }
      continue;
    }
    if (body[0] == '[')
      refuse(n, line, body.data(),
             "a keyword in a Touchstone 1.x file (a version 2.0 file begins with [Version] 2.0)");
    // Stands below the '#' and '[' checks, so those lines are still dealt with among the noise
    // data.
    if (noise) continue;
    // The array keeps the first nine words, and `count` runs on past them so that a refusal can
    // name the true number.
    std::string_view rest = body, word, words[9];
    std::size_t count = 0;
    const char* fourth = nullptr;
    while (next_word(rest, word)) {
      if (count < 9) words[count] = word;
      if (count == 3) fourth = word.data();
      ++count;
    }
    if (count < 3)
      refuse(
          n, line, body.data() + body.size(),
          "a sample is a frequency and two numbers; this line ends after " + std::to_string(count));
    // A first sample of nine numbers is a two-port's: S11, S21, S12, S22.
    if (ports == 0) ports = count == 9 ? 2 : 1;
    // The port count is fixed by the first sample and every later line is held to it. Two-port
    // checks come first; the S11 words are then read by the code both kinds share.
    if (ports == 2) {
      if (count == 5) {
        // Noise parameters follow a two-port's data, from a frequency not
        // above the last.
        const double f = number_at({n, line, words[0].data()}, words[0]);
        // Two-port state needs a first line of nine words, so a sample precedes any line of five
        // and last_freq() is set. With the last sample at 1000 MHz, five numbers beginning with 1
        // in GHz start the noise; beginning with 2 they are refused as a short sample.
        if (to_mhz(f, o.unit) <= sink.last_freq()) {
          noise = true;
          sink.notice(n, column_of(line, body.data()),
                      "two-port noise data from here on is ignored", true);
          continue;
        }
      }
      if (count != 9)
        refuse(n, line, count < 9 ? body.data() + body.size() : words[8].data() + words[8].size(),
               "a two-port sample is a frequency and four pairs (S11, S21, S12, S22); this line "
               "holds " +
                   std::to_string(count) + " numbers");
      if (o.parameter != Parameter::s)
        refuse(n, line, body.data(),
               "a two-port's Z or Y is no load: from a two-port file only S11 is read (port 2 "
               "terminated in the reference), so its option line says S");
      // The other three pairs aren't used, but a word among them that is no number still refuses
      // the file. The first three words are checked below.
      for (int i = 3; i < 9; ++i) number_at({n, line, words[i].data()}, words[i]);
      // No sample is written yet, so the notice comes once, ahead of the first.
      if (sink.written() == 0)
        sink.notice(n, column_of(line, body.data()),
                    "two-port data: S11 is read as the load, with port 2 terminated in " +
                        shown_number(o.r) + " ohms; port 2 is ignored",
                    true);
    } else if (count > 3) {
      // Walks the whole body again, because `words` stops at nine. The hint about more ports is
      // given just when every word is a number; otherwise the extra words are more likely a stray
      // remark.
      bool all_numbers = true;
      for (rest = body; next_word(rest, word);) all_numbers = all_numbers && number_of(word);
      refuse(n, line, fourth,
             "a one-port sample is a frequency and two numbers; this line holds " +
                 std::to_string(count) +
                 (all_numbers ? " (a file of three or more ports? only one-ports and the S11 "
                                "of two-ports are read)"
                              : ""));
    }
    Place at[3];
    double v[3];
    for (int i = 0; i < 3; ++i) {
      at[i] = {n, line, words[i].data()};
      v[i] = number_at(at[i], words[i]);
    }
    // `true`: Z and Y in version 1 are relative to the reference resistance.
    take_sample(sink, o, true, v[0], v[1], v[2], at[0], at[1]);
  }
  sink.finish(lines.end_line());
}

// A line passes through a fixed order of questions: is the version known, is it inside an
// information block, is it an option line, is it a keyword. What remains, or what follows
// [Reference] or [Network Data] on its own line, is read word by word by the loop at the end. The
// counts and the last sample are checked after the text is through.
void read_touchstone2(Lines& lines, std::string_view name, Sweep& out) {
  SampleSink sink(name, out, &lines);
  Options o;
  std::size_t options_line = 0, ports = 0, frequencies = 0;
  bool version = false, reference_wanted = false, in_information = false, in_data = false,
       ended = false, reference_given = false;
  double reference = 0;
  // The sample being gathered in [Network Data]: its frequency and S11
  // (or the one-port's pair), and how many of its numbers are read; a
  // two-port's sample holds `per_sample` (its matrix full, or a triangle).
  Place at[3], last;  // last: where the last number gathered stands
  double v[3];
  // `per_sample` counts the frequency too: 3 for a one-port, set anew at [Network Data] for a
  // two-port. `gathered` goes back to 0 with each full sample.
  std::size_t gathered = 0, per_sample = 3, references = 0;
  double port2_reference = 0;
  bool triangle = false;
  std::string_view line;
  // Stops at [End] or at a two-port's noise data; text after either isn't read.
  while (!ended && lines.next(line)) {
    const std::size_t n = lines.number();
    std::string_view body = before_comment(line, '!');
    if (body.empty()) continue;
    const char* start = body.data();
    if (!version) {
      std::string_view argument, word;
      if (body[0] == '#')
        refuse(n, line, start,
               "the option line comes after [Version] 2.0, which begins a Touchstone 2.0 file");
      // The bracket is tested first because keyword() takes it for granted.
      if (body[0] != '[' || keyword(n, line, body, argument) != "version")
        refuse(n, line, start, "a Touchstone 2.0 file begins with [Version] 2.0");
      std::string_view rest = argument;
      if (!next_word(rest, word) || (word != "2.0" && word != "2.1"))
        refuse(n, line, word.empty() ? argument.data() + argument.size() : word.data(),
               "the version read is 2.0 (or 1.x, which has no [Version])");
      version = true;
      continue;
    }
    if (in_information) {
      std::string_view argument;
      // Information is free text, so a '[' without its ']' is passed over; keyword() would refuse
      // it.
      if (body[0] == '[' && body.find(']') != std::string_view::npos &&
          keyword(n, line, body, argument) == "end information")
        in_information = false;
      continue;
    }
    if (body[0] == '#') {
      if (options_line != 0)
        sink.notice(n, column_of(line, start),
                    "a second option line is ignored: the one on line " +
                        std::to_string(options_line) + " holds",
                    true);
      else if (in_data)
        refuse(n, line, start, "the option line comes after [Network Data]; it goes before");
      else {
        o = read_options(n, line, body);
        options_line = n;
      }
      continue;
    }
    if (body[0] == '[') {
      // `reference_wanted` stays set until there is one resistance for each port, so a keyword
      // that comes early means some are missing.
      if (reference_wanted)
        refuse(n, line, start, "[Reference] gives the port's reference resistance first");
      std::string_view argument;
      const std::string key = keyword(n, line, body, argument);
      if (in_data) {
        // [End] is taken even in the middle of a sample; the check of `gathered` after the loop
        // refuses that.
        if (key == "end") {
          ended = true;
          continue;
        }
        if (key == "noise data" && ports == 2 && gathered == 0) {
          sink.notice(n, column_of(line, start), "two-port noise data from here on is ignored",
                      true);
          ended = true;
          continue;
        }
        if (key == "noise data")
          refuse(n, line, start, "noise data belongs to two-port files; this one has one port");
        refuse(n, line, start,
               text::quoted("[" + key + "]") + " inside [Network Data] (only [End] may follow it)");
      }
      if (key == "number of ports") {
        ports = count_of(n, line, argument, "[Number of Ports]");
        if (ports > 2)
          refuse(n, line, trimmed(argument).data(),
                 "a file of " + std::to_string(ports) +
                     " ports: only one-ports and the S11 of two-ports are read (one impedance "
                     "against frequency)");
      } else if (key == "number of frequencies") {
        frequencies = count_of(n, line, argument, "[Number of Frequencies]");
        // Checked before anything is reserved by this count.
        if (frequencies > kMaxSamples)
          refuse(
              n, line, trimmed(argument).data(),
              "more than " + std::to_string(kMaxSamples) + " samples: the most a sweep may hold");
      } else if (key == "reference") {
        // The port count says how many resistances to expect, so it has to be known first.
        if (ports == 0) refuse(n, line, start, "[Reference] comes after [Number of Ports]");
        reference_wanted = true;
        references = 0;
        // Lets the word loop below read resistances on the keyword's own line; any still wanted
        // are taken from the lines after it.
        body = argument;
      } else if (key == "begin information") {
        in_information = true;
        continue;
      } else if (key == "network data") {
        if (ports == 0) refuse(n, line, start, "[Number of Ports] must come before [Network Data]");
        if (frequencies == 0)
          refuse(n, line, start, "[Number of Frequencies] must come before [Network Data]");
        // [Reference] wins over the option line's R. It is applied here, and not where it is read,
        // because the option line may come after it and would overwrite it.
        if (reference_given) o.r = reference;
        if (ports == 2) {
          if (o.parameter != Parameter::s)
            refuse(n, line, start,
                   "a two-port's Z or Y is no load: from a two-port file only S11 is read (port 2 "
                   "terminated in the reference), so its option line says S");
          // A full matrix is a frequency and four pairs, 1 + 8 = 9 numbers; a triangle drops one
          // pair, 1 + 6 = 7.
          per_sample = triangle ? 7 : 9;
          sink.notice(n, column_of(line, start),
                      "two-port data: S11 is read as the load, with port 2 terminated in " +
                          shown_number(reference_given ? port2_reference : o.r) +
                          " ohms; port 2 is ignored",
                      true);
        }
        // The stated count is capped by what the text could hold at six bytes a sample, the length
        // of "1 0 0" and a line end. A 600-byte text reserves 101 at most, whatever it claims; an
        // unknown size, 0, reserves 1.
        out.samples.reserve(std::min(frequencies, lines.size_hint() / 6 + 1));
        in_data = true;
        // Numbers may follow on the keyword's own line, and the word loop takes them from here.
        body = argument;
      } else if (key == "two-port data order") {
        continue;  // S11 comes first in either order
      } else if (key == "matrix format") {
        // A two-port's matrix in full, or its lower or upper triangle (S11
        // first in each); nothing to a one-port.
        std::string_view rest = argument, word;
        // Any other argument, or none, means the full matrix.
        triangle = next_word(rest, word) && (lower(word) == "lower" || lower(word) == "upper");
        continue;
      } else if (ports == 2 && key == "number of noise frequencies") {
        continue;  // the noise data is not read
      } else if (key == "number of noise frequencies" || key == "noise data") {
        refuse(n, line, start, "noise data belongs to two-port files; this one has one port");
      } else if (key == "mixed-mode order") {
        refuse(n, line, start, "mixed-mode data needs more than one port; this file has one");
      } else if (key == "end") {
        refuse(n, line, start, "[End] before [Network Data]");
      } else if (key == "version") {
        refuse(n, line, start, "a second [Version]");
      } else {
        refuse(n, line, start,
               "unknown keyword " + text::quoted("[" + key + "]") +
                   " (a one-port file has [Version], [Number of Ports], "
                   "[Number of Frequencies], [Reference], [Network Data], [End])");
      }
      // Just [Reference] and [Network Data] go on to the word loop, with `body` now their
      // argument; the other keywords are finished here.
      if (!reference_wanted && !in_data) continue;
    }
    std::string_view rest = body, word;
    // Line ends mean nothing to this loop: a sample may be wrapped over lines, and one line may
    // hold several.
    while (next_word(rest, word)) {
      const Place place{n, line, word.data()};
      if (reference_wanted) {
        const double r = number_at(place, word);
        if (!(r > 0)) refuse(n, line, word.data(), "a reference resistance is a number above 0");
        // "[Reference] 50 75" in a two-port file leaves 50 for S11 and 75 for the notice about
        // port 2.
        if (references++ == 0) reference = r;  // port 1's, which S11 is referred to
        port2_reference = r;                   // the last given: port 2's
        reference_given = true;
        // Falls to false at the last resistance due, so one word more is refused below as out of
        // place.
        reference_wanted = references < ports;
        continue;
      }
      if (!in_data)
        refuse(n, line, word.data(),
               !reference_given ? "a sample before [Network Data]"
               : ports == 1     ? "[Reference] gives one resistance: this file has one port"
                                : "[Reference] gives one resistance a port: this file has two");
      // Tested before a word is gathered, so the refusal points at the first number beyond the
      // stated count.
      if (sink.written() == frequencies)
        refuse(
            n, line, word.data(),
            "more samples than [Number of Frequencies] says (" + std::to_string(frequencies) + ")");
      if (gathered < 3) {
        at[gathered] = place;
        v[gathered] = number_at(place, word);
      } else {
        number_at(place, word);  // port 2's, passed over
      }
      last = place;
      if (++gathered == per_sample) {
        // `false`: Z and Y in version 2 are already in ohms and siemens.
        take_sample(sink, o, false, v[0], v[1], v[2], at[0], at[1]);
        gathered = 0;
      }
    }
    // The next lines.next() may overwrite the text these places point into, so those of an
    // unfinished sample are turned into columns now. `gathered` can reach 8, but just three places
    // are kept.
    for (std::size_t i = 0; i < std::min<std::size_t>(gathered, 3); ++i) at[i].freeze();
    if (gathered > 0) last.freeze();
  }
  // From here the checks run from the earliest thing missing to the latest, so a file cut short is
  // refused for its first gap.
  if (reference_wanted) throw Refusal{lines.end_line(), 1, "[Reference] gives no resistance"};
  if (!in_data) throw Refusal{lines.end_line(), 1, "no [Network Data]: the sweep holds no data"};
  // Five numbers in a one-port file make one sample and leave two gathered, so the message says 1
  // number is lacking, at the fifth.
  if (gathered != 0)
    last.refuse_here("the last sample lacks " + std::to_string(per_sample - gathered) +
                     (per_sample - gathered == 1 ? " number" : " numbers") +
                     (per_sample == 3   ? " (a sample is a frequency and two)"
                      : per_sample == 9 ? " (a two-port sample is a frequency and four pairs)"
                                        : " (a two-port sample is a frequency and, in a "
                                          "triangle, three pairs)"));
  // Too many samples were refused in the loop, so a difference here means too few.
  if (sink.written() != frequencies)
    throw Refusal{lines.end_line(), 1,
                  "[Number of Frequencies] says " + std::to_string(frequencies) +
                      " but [Network Data] holds " + std::to_string(sink.written())};
  sink.finish(lines.end_line());
}

}  // namespace measure::detail
