#include "model/network.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "model/model.h"

namespace {

using namespace vespad;

// Each member of the network, set away from its value at start through the
// name the code uses for it.
struct Change {
  const char* member;
  std::function<void()> apply;
};

const Change kChanges[] = {
    {"elem_no", [] { network.elem_no = 3; }},
    {"elem_type", [] { network.elem_type[6] = par; }},
    {"elem_react", [] { network.elem_react[1] = -40; }},
    {"elem_freq", [] { network.elem_freq[2] = 7.1; }},
    {"freq", [] { network.freq[3] = 14; }},
    {"r", [] { network.r[1] = 50; }},
    {"x", [] { network.x[4] = -3; }},
    {"line_zo", [] { network.line_zo = 50; }},
    {"label", [] { std::strcpy(network.label, "antenna"); }},
    {"follow_frequency", [] { network.follow_frequency = true; }},
    {"power_kw", [] { network.power_kw = 5; }},
    {"elem_q", [] { network.elem_q[1] = 200; }},
    {"elem_fixed", [] { network.elem_fixed[4] = true; }},
    {"band_offsets_khz", [] { network.band_offsets_khz.push_back(20); }},
    {"line_degrees", [] { network.line_degrees = 90; }},
    {"tx_line_z0", [] { network.tx_line_z0 = 75; }},
    {"q_inductor", [] { network.q_inductor = 150; }},
    {"q_capacitor", [] { network.q_capacitor = 1000; }},
    {"modulation_peak_pct", [] { network.modulation_peak_pct = 100; }},
    {"margin_voltage_pct", [] { network.margin_voltage_pct = 0; }},
    {"margin_current_pct", [] { network.margin_current_pct = 0; }},
    {"measurement", [] { network.measurement = "sweep.s1p"; }},
    {"sweep",
     [] {
       network.sweep.why = outcome::Error::at(outcome::ErrorCode::not_found, "sweep.s1p",
                                              ": No such file or directory");
     }},
};

TEST(NetworkTest, EachNameIsTheNetworksMemberAndResetRestoresItWhole) {
  const Network fresh;
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.member);
    reset_model();
    c.apply();
    EXPECT_FALSE(network == fresh) << "the change reaches the network object";
    reset_model();
    EXPECT_TRUE(network == fresh);
  }
  // All at once, as a run leaves them.
  for (const Change& c : kChanges) c.apply();
  reset_model();
  EXPECT_TRUE(network == fresh);
}

TEST(NetworkTest, AFreshNetworkIsAnEmptySnapshotThatKeepsTheInvariants) {
  // The model at start and an empty Model agree on every default (the
  // power, the band's offsets, the percentages), so a new run is no change.
  reset_model();
  EXPECT_EQ(draft_model(), Model{});
  EXPECT_EQ(check_invariants(), "");
  set_draft(Model{});
  EXPECT_TRUE(network == Network{});
}

}  // namespace
