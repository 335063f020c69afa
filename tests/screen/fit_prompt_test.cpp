// F6's fit through the whole program: over the points or the band, Enter
// keeps the fitted values as one undo step, Esc restores the network
// exactly, and a network that cannot be fitted is refused with the reason.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"
#include "fit/from_model.h"
#include "model/snapshot.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "support/key_script.h"

namespace {

using namespace vespad;
using con::operator+;

Snapshot tower_network() {
  Snapshot s;
  s.elem_count = 5;
  const double x[] = {42.43, -42.43, 42.43, 450, -450};
  const integer t[] = {ser, par, ser, ser, ser};
  for (int k = 0; k < 5; ++k) s.elements[static_cast<std::size_t>(k)] = {t[k], x[k], 1.0};
  auto tower = [](double f) {
    double dk = (f - 1) * 1000;
    return LoadValue{f, 36 + 0.10 * dk, 0.72 * dk};
  };
  s.loads = {tower(1.0), tower(0.990), tower(1.010)};
  s.z0 = 50;
  s.follow_frequency = true;
  return s;
}

struct Outcome {
  Snapshot model;
  std::string row24, row25;
};

Outcome run_keys(const Snapshot& start, const std::vector<int>& k) {
  apply_snapshot(start);
  con::ScriptedBackend backend(k);
  try {
    run_from(backend, true, [] { begin_session(nullptr, ""); });
  } catch (const con::InputEnded&) {
  }
  Outcome o{take_snapshot(), con::screen().row_text(24), con::screen().row_text(25)};
  con::detach();
  end_session();
  return o;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(FitPrompt, EnterKeepsTheFitEscRestoresItExactly) {
  const std::vector<int> f6 = con::extended_key(con::key::kScanF6);
  const Snapshot start = tower_network();

  Outcome shown = run_keys(start, f6 + con::keys("FP"));
  EXPECT_EQ(trimmed(shown.row24), "FIT: Enter keep  Esc restore");
  EXPECT_EQ(trimmed(shown.row25).rfind("worst VSWR 1.098 -> 1.02", 0), 0u) << shown.row25;
  EXPECT_NE(shown.row25.find("over 3 load points"), std::string::npos);

  Outcome kept = run_keys(start, f6 + con::keys("FP\r"));
  apply_snapshot(kept.model);
  fit::Problem p = fit::problem_of_network(fit::Over::points);
  EXPECT_LT(fit::worst_vswr(p, p.parts), 1.026);
  for (int k = 0; k < 5; ++k)  // kinds and signs kept
    EXPECT_GT(kept.model.elements[k].react / start.elements[k].react, 0);

  Outcome undone = run_keys(start, f6 + con::keys("FP\r") + std::vector<int>{con::key::kCtrlU});
  EXPECT_EQ(undone.model, start);
  EXPECT_EQ(trimmed(undone.row25), "undone: fit over 3 load points");

  Outcome restored = run_keys(start, f6 + con::keys("FB") + std::vector<int>{con::key::kEsc});
  EXPECT_EQ(restored.model, start);
}

TEST(FitPrompt, FixedElementsStayAndANetworkThatCannotBeFittedIsRefused) {
  const std::vector<int> f6 = con::extended_key(con::key::kScanF6);
  Snapshot start = tower_network();
  start.elements[1].fixed = true;
  Outcome kept = run_keys(start, f6 + con::keys("FB\r"));
  EXPECT_EQ(kept.model.elements[1], start.elements[1]);
  EXPECT_NE(kept.model.elements[0].react, start.elements[0].react);

  for (int k = 0; k < start.elem_count; ++k)
    start.elements[static_cast<std::size_t>(k)].fixed = true;
  Outcome refused = run_keys(start, f6 + con::keys("FP"));
  EXPECT_EQ(refused.model, start);
  EXPECT_EQ(trimmed(refused.row25), "Fit: every element is fixed (F in tune unfixes)");
}

}  // namespace
