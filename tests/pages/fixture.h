// Networks for the page tests: made as a model in one call (or put into the
// draft, for the tests of the screens that show them), and the stored
// expected pages next to this file.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>

#include "model/model.h"
#include "model/network.h"

namespace pages_test {

struct Element {
  bool series;
  double react;     // ohms at freq
  double freq = 1;  // MHz
};
struct Load {
  double freq, r, x;
};

// A model of the network, the load points (in order from point 1; a
// frequency of 0 leaves one empty) and Z0.
inline vespad::Model network_model(std::initializer_list<Element> elements,
                                   std::initializer_list<Load> loads, double z0,
                                   bool follow = false, double power_kw = 1) {
  vespad::Model s;
  for (const Element& e : elements)
    s.elements[static_cast<std::size_t>(s.elem_count++)] = {e.series ? vespad::ser : vespad::par,
                                                            e.react, e.freq};
  std::size_t p = 0;
  for (const Load& l : loads) s.loads[p++] = {l.freq, l.r, l.x};
  s.z0 = z0;
  s.follow_frequency = follow;
  s.power_kw = power_kw;
  return s;
}

// The draft reset and holding that model.
inline void set_network(std::initializer_list<Element> elements, std::initializer_list<Load> loads,
                        double z0, bool follow = false, double power_kw = 1) {
  vespad::reset_model();
  vespad::set_draft(network_model(elements, loads, z0, follow, power_kw));
}

// A random but valid network: 0 to 6 elements, 1 to 3 load points, values
// spread over the allowed ranges (log-uniform where they span decades).
inline vespad::Model random_network_model(std::mt19937& rng, bool follow) {
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<>(lo, hi)(rng);
  };
  auto log_uniform = [&](double lo, double hi) {
    return std::exp(uniform(std::log(lo), std::log(hi)));
  };
  vespad::Model s;
  s.elem_count = std::uniform_int_distribution<>(0, vespad::kMaxElements)(rng);
  for (int k = 0; k < s.elem_count; ++k) {
    double react = log_uniform(1, 5000) * (uniform(0, 1) < 0.5 ? -1 : 1);
    s.elements[static_cast<std::size_t>(k)] = {uniform(0, 1) < 0.5 ? vespad::ser : vespad::par,
                                               react, log_uniform(0.5, 500)};
  }
  int points = std::uniform_int_distribution<>(1, vespad::kLoadPoints)(rng);
  for (int p = 0; p < points; ++p)
    s.loads[static_cast<std::size_t>(p)] = {log_uniform(0.5, 500), log_uniform(0.5, 5000),
                                            uniform(-3000, 3000)};
  s.z0 = log_uniform(1, 1000);
  s.follow_frequency = follow;
  s.power_kw = log_uniform(0.001, 1000);
  return s;
}

inline void set_random_network(std::mt19937& rng, bool follow) {
  vespad::reset_model();
  vespad::set_draft(random_network_model(rng, follow));
}

// Load point p (1 to 3) and element j (1 to 6) of a model, numbered as the
// data screen numbers them.
inline vespad::LoadValue& load_point(vespad::Model& m, int p) {
  return m.loads[static_cast<std::size_t>(p - 1)];
}
inline const vespad::LoadValue& load_point(const vespad::Model& m, int p) {
  return m.loads[static_cast<std::size_t>(p - 1)];
}
inline vespad::ElementValue& element(vespad::Model& m, int j) {
  return m.elements[static_cast<std::size_t>(j - 1)];
}
inline const vespad::ElementValue& element(const vespad::Model& m, int j) {
  return m.elements[static_cast<std::size_t>(j - 1)];
}

inline std::filesystem::path data_path(const std::string& name) {
  return std::filesystem::path(__FILE__).parent_path() / "data" / name;
}

// The stored expected text `name`; with VESPAD_UPDATE_EXPECTED set in the
// environment it is first rewritten from `actual` (to review with git diff).
inline std::string expected_text(const std::string& name, const std::string& actual) {
  if (std::getenv("VESPAD_UPDATE_EXPECTED")) std::ofstream(data_path(name)) << actual;
  std::ifstream in(data_path(name));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace pages_test
