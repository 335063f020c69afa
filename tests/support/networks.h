// Networks as the user types them, shared by the element tests.
#pragma once

#include <string>
#include <vector>

#include "support/key_script.h"

namespace test {

// One element as the user types it: type key, reactance and frequency texts.
struct Typed {
  char type;
  std::string react;
  std::string freq;
};

// The keys of one element entry, all three prompts accepted.
inline std::vector<int> entry(const Typed& e) {
  return con::keys(std::string(1, e.type) + e.react + "\r" + e.freq + "\r");
}

// Six elements: both types, each key in both cases, XL and XC, frequencies
// from 0.5 to 10 MHz, and component values on both sides of 1000 in both
// units.
inline const std::vector<Typed> kSixElements = {{'s', "50", "10"},  {'p', "-50", "10"},
                                                {'S', "-100", "1"}, {'P', "-1", "10"},
                                                {'s', "100", "1"},  {'p', "10000", ".5"}};

}  // namespace test
