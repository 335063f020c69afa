// What the export tests check the written files against, sharing nothing
// with the code under test: the ladder as a chain of ABCD matrices in long
// double (each part's impedance worked out here), the S matrix from it, and
// a reader of Touchstone 1.1 written from the format's rules.
#pragma once

#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace test {

using lcx = std::complex<long double>;

// One part as the tests describe it: series or shunt, its reactance in ohms
// at its own frequency, its Q (0: lossless).
struct RefElement {
  bool series;
  long double x;
  long double f_mhz;
  long double q = 0;
};

// A coil's reactance grows with frequency, a capacitor's falls; |X|/Q in
// series with either.
inline lcx impedance_at(const RefElement& e, long double f_mhz) {
  long double x = e.x > 0 ? e.x * (f_mhz / e.f_mhz) : e.x * (e.f_mhz / f_mhz);
  return {e.q > 0 ? std::fabs(x) / e.q : 0.0L, x};
}

struct Abcd {
  lcx a = 1, b = 0, c = 0, d = 1;
};

inline Abcd operator*(const Abcd& m, const Abcd& n) {
  return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
          m.c * n.b + m.d * n.d};
}

// The chain matrix from port 1 (the input) to port 2 (the load's side):
// elements are listed load side first, so the input's comes first in the
// product. A line of impedance zc and `degrees` stands before port 1 when
// zc > 0.
inline Abcd chain(const std::vector<RefElement>& elements, long double f_mhz, long double zc = 0,
                  long double degrees = 0) {
  Abcd m;
  if (zc > 0) {
    long double t = degrees * std::numbers::pi_v<long double> / 180;
    m = {std::cos(t), lcx(0, zc * std::sin(t)), lcx(0, std::sin(t) / zc), std::cos(t)};
  }
  for (std::size_t k = elements.size(); k-- > 0;) {
    lcx z = impedance_at(elements[k], f_mhz);
    m = m * (elements[k].series ? Abcd{1, z, 0, 1} : Abcd{1, 0, 1.0L / z, 1});
  }
  return m;
}

struct RefS {
  lcx s11, s21, s12, s22;
};

inline RefS s_of(const Abcd& m, long double z0) {
  lcx den = m.a + m.b / z0 + m.c * z0 + m.d;
  return {(m.a + m.b / z0 - m.c * z0 - m.d) / den, 2.0L / den, 2.0L * (m.a * m.d - m.b * m.c) / den,
          (-m.a + m.b / z0 - m.c * z0 + m.d) / den};
}

// The impedance at port 1 with port 2 terminated in z_load.
inline lcx input_of(const Abcd& m, lcx z_load) {
  return (m.a * z_load + m.b) / (m.c * z_load + m.d);
}

// A two-port's S matrix terminated at port 2 in gamma_load: the reflection
// at port 1.
inline lcx terminated(lcx s11, lcx s21, lcx s12, lcx s22, lcx gamma_load) {
  return s11 + s12 * s21 * gamma_load / (1.0L - s22 * gamma_load);
}

inline lcx impedance_of_reflection(lcx gamma, long double z0) {
  return z0 * (1.0L + gamma) / (1.0L - gamma);
}

// A Touchstone 1.1 file as its rules have it: '!' begins a comment, one
// option line "# <unit> <parameter> <format> R <resistance>" before the
// data, then one line per frequency with 1 + 2 n² numbers for n ports (a
// two-port: N11 N21 N12 N22), frequencies strictly increasing.
struct Touchstone {
  std::vector<std::string> comments;
  std::string unit, parameter, format;
  long double r = 0;
  std::vector<long double> freq;
  std::vector<std::vector<lcx>> data;  // per frequency: S11 (S21 S12 S22)
};

// Empty when `text` holds a valid file of `ports` ports in "MHz S RI";
// otherwise what breaks the rules, with the line.
inline std::string read_touchstone(const std::string& text, int ports, Touchstone& out) {
  if (text.empty() || text.back() != '\n') return "the file does not end with a line end";
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  bool options = false;
  const std::size_t fields = 1 + 2 * static_cast<std::size_t>(ports * ports);
  while (std::getline(lines, line)) {
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line.find('\r') != std::string::npos) return where + "a carriage return";
    std::string body = line.substr(0, line.find('!'));
    if (line.find('!') != std::string::npos) out.comments.push_back(line.substr(line.find('!')));
    std::istringstream words(body);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    if (w[0] == "#") {
      if (options) return where + "a second option line";
      if (!out.freq.empty()) return where + "the option line after the data";
      if (w.size() != 6 || w[4] != "R") return where + "not '# unit parameter format R value'";
      out.unit = w[1];
      out.parameter = w[2];
      out.format = w[3];
      char* end = nullptr;
      out.r = std::strtold(w[5].c_str(), &end);
      if (*end != 0 || !(out.r > 0)) return where + "R is not a resistance";
      options = true;
      continue;
    }
    if (!options) return where + "data before the option line";
    if (w.size() != fields)
      return where + std::to_string(w.size()) + " numbers, not " + std::to_string(fields);
    std::vector<long double> v;
    for (const std::string& word : w) {
      // Each number is a double's.
      char* end = nullptr;
      long double x = std::strtod(word.c_str(), &end);
      if (*end != 0 || !std::isfinite(x)) return where + "'" + word + "' is not a number";
      v.push_back(x);
    }
    if (!out.freq.empty() && !(v[0] > out.freq.back()))
      return where + "the frequency does not increase";
    out.freq.push_back(v[0]);
    std::vector<lcx> row;
    for (std::size_t k = 1; k < v.size(); k += 2) row.emplace_back(v[k], v[k + 1]);
    out.data.push_back(row);
  }
  if (!options) return "no option line";
  if (out.unit != "MHz" || out.parameter != "S" || out.format != "RI")
    return "the option line is not MHz S RI";
  return "";
}

}  // namespace test
