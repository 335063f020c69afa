// F6's fit through the whole program: over the points or the band, Enter
// keeps the fitted values as one undo step, Esc restores the network
// exactly, and a network that cannot be fitted is refused with the reason.
#include "screen/fit_prompt.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/scripted_backend.h"
#include "fit/model_fit.h"
#include "model/model.h"
#include "nlopt/loader.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "screen/status_line.h"
#include "support/key_script.h"
#include "support/run_program.h"

namespace {

using namespace vespad;
using con::operator+;

Model tower_network() {
  Model s;
  s.elem_count = 5;
  const double x[] = {42.43, -42.43, 42.43, 450, -450};
  const ElementType t[] = {ser, par, ser, ser, ser};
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
  Model model;
  std::string row24, row25;
};

Outcome run_keys(const Model& start, const std::vector<int>& k) {
  const test::ProgramRun run(k, start);
  return Outcome{run.model(), run.row(24), run.row(25)};
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(FitPrompt, EnterKeepsTheFitEscRestoresItExactly) {
  const std::vector<int> f6 = con::extended_key(con::key::kScanF6);
  const Model start = tower_network();

  Outcome shown = run_keys(start, f6 + con::keys("FP"));
  EXPECT_EQ(trimmed(shown.row24), "FIT: Enter keep  Esc restore");
  EXPECT_EQ(trimmed(shown.row25).rfind("worst VSWR 1.098 -> 1.02", 0), 0u) << shown.row25;
  EXPECT_NE(shown.row25.find("over 3 load points"), std::string::npos);

  Outcome kept = run_keys(start, f6 + con::keys("FP\r"));
  set_draft(kept.model);
  fit::Problem p = fit::problem_of_network(vespad::draft_model(), fit::Over::points);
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
  Model start = tower_network();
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

TEST(FitPrompt, ItsNoticesLeaveWithTheFit) {
  const std::vector<int> f6 = con::extended_key(con::key::kScanF6);
  const Model start = tower_network();
  const std::string bar = key_bar_text(Place::main_menu);

  // Kept: the result, and at the next key the bar, no progress queued.
  Outcome kept = run_keys(start, f6 + con::keys("FP\r"));
  EXPECT_EQ(trimmed(kept.row25).rfind("fitted: worst VSWR 1.098 -> 1.02", 0), 0u) << kept.row25;
  EXPECT_EQ(trimmed(run_keys(start, f6 + con::keys("FP\rz")).row25), bar);

  // Restored: said so, and the bar at the next key.
  Outcome cancelled = run_keys(start, f6 + con::keys("FB") + std::vector<int>{con::key::kEsc});
  EXPECT_EQ(cancelled.model, start);
  EXPECT_EQ(trimmed(cancelled.row25), kFitCancelled);
  EXPECT_EQ(trimmed(run_keys(start, f6 + con::keys("FB") + std::vector<int>{con::key::kEsc} +
                                        con::keys("z"))
                        .row25),
            bar);
}

// E at the fit's first prompt sets the efficiency floor: one undo step, the
// prompt naming it; a value out of range is refused with what is allowed,
// an empty entry changes nothing, D brings the default back.
TEST(FitPrompt, EfficiencyFloorIsSetWhereTheFitStarts) {
  const std::vector<int> f6 = con::extended_key(con::key::kScanF6);
  const std::vector<int> esc{con::key::kEsc};
  const Model start = tower_network();
  struct Case {
    std::string name;
    std::vector<int> keys;
    double floor;
    std::string row24, row25;
  };
  const std::string asked = "FIT efficiency floor in % <0 (off) to 99.9, D the default>:";
  const Case cases[] = {
      {"a floor", f6 + con::keys("FE90\r"), 90,
       "FIT over <P> the points, <B> the band; <E> efficiency floor (90.0%):", ""},
      {"off", f6 + con::keys("FE0\r"), 0,
       "FIT over <P> the points, <B> the band; <E> efficiency floor (off):", ""},
      {"out of range, asked again", f6 + con::keys("FE100\r"), Network::kDefaultFloor, asked,
       kEfficiencyFloorText},
      {"empty: as it was", f6 + con::keys("FE\r"), Network::kDefaultFloor,
       "FIT over <P> the points, <B> the band; <E> efficiency floor (default):", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = run_keys(start, c.keys);
    EXPECT_EQ(o.model.fit_min_efficiency_pct, c.floor);
    EXPECT_EQ(trimmed(o.row24), c.row24);
    if (!c.row25.empty()) {
      EXPECT_EQ(trimmed(o.row25), c.row25);
    }
  }
  // One undo step of its own, kept when the fit is then given up.
  Outcome undone =
      run_keys(start, f6 + con::keys("FE87.5\r") + esc + std::vector<int>{con::key::kCtrlU});
  EXPECT_EQ(undone.model, start);
  EXPECT_EQ(trimmed(undone.row25), "undone: fit's efficiency floor 87.5%");
  Model set = start;
  set.fit_min_efficiency_pct = 50;
  EXPECT_EQ(run_keys(set, f6 + con::keys("FED\r") + esc).model.fit_min_efficiency_pct,
            Network::kDefaultFloor);
}

// With limits the band fit shows the largest limit ratio before and after:
// the whole line is wider than row 25, so the figures in short.
TEST(FitPrompt, WithLimitsTheRatioIsShownBeforeAndAfter) {
  const std::vector<int> f6 = con::extended_key(con::key::kScanF6);
  Model start = tower_network();
  start.carrier_limit_vswr = 1.05;
  start.band_limits_vswr = {0, 1.2, 1.4};
  Outcome shown = run_keys(start, f6 + con::keys("FB"));
  const std::string row = trimmed(shown.row25);
  EXPECT_EQ(row.rfind("VSWR 1.186->", 0), 0u) << row;
  EXPECT_NE(row.find(", ratio 0.489->0.24"), std::string::npos) << row;
}

// A floor no values within the bounds reach: said, with the best found, and
// the network as it was.
TEST(FitPrompt, AFloorOutOfReachLeavesTheNetworkAsItWas) {
  const std::vector<int> f6 = con::extended_key(con::key::kScanF6);
  Model start = tower_network();
  start.q_inductor = 20;  // 1 ohm of loss in every 20 of a coil's reactance
  start.fit_min_efficiency_pct = 99.9;
  Outcome o = run_keys(start, f6 + con::keys("FP"));
  EXPECT_EQ(o.model, start);
  EXPECT_EQ(trimmed(o.row25).rfind("Fit: efficiency floor 99.9% out of reach (best ", 0), 0u)
      << o.row25;
}

// Every notice of the fit, its variable parts at their longest, fits row 25:
// nothing is cut at column 80.
TEST(FitPrompt, EveryNoticeFitsRow25AtItsLongest) {
  fit::Problem band;
  band.over = fit::Over::band;
  fit::Problem points;  // "over 10 load points"
  for (int k = 0; k < 10; ++k) points.points.push_back({1.0 + k, {50, 0}});

  fit::Result longest;
  longest.worst_before = 12345.6;
  longest.worst_after = 99.996;
  longest.lossy = true;
  longest.limited = true;
  longest.ratio_before = 54321.2;
  longest.ratio_after = 99.996;
  longest.efficiency_before = 100;
  longest.efficiency_after = 99.96;
  for (std::size_t k = 0; k < 6; ++k) longest.held.push_back({k, k % 2 == 0});
  fit::Result one_held = longest;
  one_held.held.resize(1);
  one_held.held[0].above = false;  // "1/20", the longer
  fit::Result lossless;
  lossless.worst_before = 1e300;
  lossless.worst_after = std::numeric_limits<double>::infinity();

  struct Case {
    std::string name, text;
  };
  std::vector<Case> cases = {
      {"cancelled", kFitCancelled},
      {"floor refused", kEfficiencyFloorText},
      {"floor out of reach", fit_out_of_reach_text(99.9, 100)},
      {"progress, huge", fit_progress_text(1e300)},
      {"progress, infinite", fit_progress_text(std::numeric_limits<double>::infinity())},
      {"progress, ordinary", fit_progress_text(99.9999)},
      {"progress, a ratio", fit_progress_text(99.9999, true)},
      {"progress, a huge ratio", fit_progress_text(1e150, true)},
      {"NLopt, a long reason",
       fit_refusal_text(fit::Refusal::nlopt_unloadable,
                        outcome::Error::at(outcome::ErrorCode::not_found, "libnlopt.so.0",
                                           ": " + std::string(200, 'x'), std::string(200, 'x')))},
  };
  const outcome::Error loader_reason = outcome::Error::at(
      outcome::ErrorCode::not_found, "libnlopt.so.0",
      ": cannot open shared object file: No such file or directory", "No such file or directory");
  for (fit::Refusal why :
       {fit::Refusal::no_elements, fit::Refusal::no_z0, fit::Refusal::no_load_point,
        fit::Refusal::no_carrier, fit::Refusal::all_fixed, fit::Refusal::no_band,
        fit::Refusal::no_limited_load, fit::Refusal::nlopt_unloadable})
    cases.push_back({"refused: " + std::to_string(static_cast<int>(why)),
                     fit_refusal_text(why, loader_reason)});
  for (const fit::Problem* p : {&band, &points})
    for (const fit::Result* r : {&longest, &one_held, &lossless})
      for (const char* lead : {"", "fitted: "})
        cases.push_back({std::string("result ") + lead + fit::over_text(*p),
                         fit::result_text(*p, *r, lead, 79)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.text);
    EXPECT_LE(c.text.size(), 79u);
    EXPECT_EQ(c.text.find('\n'), std::string::npos);
  }
  // The whole line names every element held; the short form keeps the figures.
  EXPECT_NE(fit::result_text(band, longest).find("element 6 held at 1/20 its start"),
            std::string::npos);
  EXPECT_EQ(fit::result_text(band, longest, "", 79),
            "VSWR 12346->100.0, ratio 54321->100.0, eff 100.0->100.0%, 6 held");
  EXPECT_EQ(fit::result_text(band, lossless, "fitted: ", 79),
            "fitted: worst VSWR >1e5 -> inf over the band (0 frequencies)");
}

// NLopt that will not load: row 25 gives the system's reason where the
// loader's words end with one, else the loader's words whole; the library
// it would load is named once, as the build found it.
TEST(FitPrompt, AnUnloadableNloptIsRefusedWithTheLoadersReason) {
  const std::string head = "Fit: NLopt (" + std::string(nlopt::soname()) + ") cannot be loaded: ";
  struct Case {
    const char* name;
    outcome::Error unloaded;
    std::string shown;
  } cases[] = {
      {"not there",
       outcome::Error::at(outcome::ErrorCode::not_found, "libnlopt.so.0",
                          ": cannot open shared object file: No such file or directory",
                          "No such file or directory"),
       "No such file or directory"},
      {"not NLopt",
       outcome::Error::at(outcome::ErrorCode::invalid, "libnlopt.so.0", " has no nlopt_create"),
       "libnlopt.so.0 has no nlopt_create"},
      {"a control character in the reason",
       outcome::Error::at(outcome::ErrorCode::not_found, "libnlopt.so.0", ": bad\x1b[2J",
                          "bad\x1b[2J"),
       "bad\\u001B[2J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fit_refusal_text(fit::Refusal::nlopt_unloadable, c.unloaded), head + c.shown);
  }
}

}  // namespace
