/*
 * Fits the committed network to its load, from the question on row 24 to the kept or dropped
 * result. run_fit takes a draft, lets ask_over choose the points or the band, builds the problem
 * from the draft, and searches with the NLopt library while a callback draws progress and looks
 * for Esc. The fitted network is then shown uncommitted: Enter commits it, Esc redraws the
 * committed model. The efficiency floor is the exception, since ask_floor commits it before the
 * search starts and giving up the fit later leaves it set. The text functions build the lines for
 * row 25, which must stay within 79 columns.
 */
#include "screen/fit_prompt.h"

#include <algorithm>
#include <chrono>

#include "console/console.h"
#include "console/conversion.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "fit/model_fit.h"
#include "fit/nlopt_library.h"
#include "model/limits.h"
#include "model/model.h"
#include "nlopt/loader.h"
#include "screen/data_screen.h"
#include "screen/session.h"
#include "screen/status_line.h"
#include "text/escape.h"

namespace vespad {
namespace {

constexpr int kPromptRow = 24;

void clear_prompt_line() {
  con::go_to(1, kPromptRow);
  con::clear_eol();
}

// The network's floor as the prompt names it: "default", "off", "90.0%".
std::string floor_name(double pct) {
  // An exact comparison, made first: a typed number equal to the default is also named "default".
  if (pct == Model::kDefaultFloor) return "default";
  if (pct == 0) return "off";
  return con::format("%.1f%%", pct);
}

// Asks for the efficiency floor and sets it in `draft`, committed at once as
// one undo step; an empty entry leaves it as it was. A value out of its
// range rings, says what is allowed and asks again.
void ask_floor(Model& draft) {
  char entry[130];
  for (;;) {
    clear_prompt_line();
    con::put_text("FIT efficiency floor in % <0 (off) to 99.9, D the default>: ");
    read_entry(entry, 10);
    std::string typed(entry);
    // An entry of blanks only ends up empty here: the first erase removes everything, and in the
    // second npos + 1 wraps to 0, which is valid on an empty string.
    typed.erase(0, typed.find_first_not_of(' '));
    typed.erase(typed.find_last_not_of(' ') + 1);
    if (typed.empty()) return;
    double pct = Model::kDefaultFloor;
    if (typed != "d" && typed != "D") {
      pct = text_to_double(entry);
      if (std::string note = reading_note(entry); !note.empty()) show_notice(note);
      if (!kEfficiencyFloorLimit.allows(pct)) {
        beep();
        drop_rest_of_paste();
        show_notice(kEfficiencyFloorText);
        continue;
      }
    }
    // The caller's draft gets the floor as well as the committed model, so the fit that follows
    // uses it without taking a new draft.
    draft.fit_min_efficiency_pct = pct;
    commit(draft, "fit's efficiency floor " + floor_name(pct));
    return;
  }
}

// Asks over what to fit: the load points or the band (E sets the
// efficiency floor of `draft` first); false when given up.
bool ask_over(Model& draft, fit::Over& over) {
  for (;;) {
    clear_prompt_line();
    con::put_text(("FIT over <P> the points, <B> the band; <E> efficiency floor (" +
                   floor_name(draft.fit_min_efficiency_pct) + "): ")
                      .c_str());
    int key = con::read_key();
    if (key == con::key::kEnter || key == con::key::kEsc) return false;
    if (key == 'p' || key == 'P' || key == 'b' || key == 'B') {
      over = key == 'p' || key == 'P' ? fit::Over::points : fit::Over::band;
      return true;
    }
    if (key == 'e' || key == 'E') {
      ask_floor(draft);
      continue;
    }
    // An extended key arrives as two reads. Left unread, the second would be taken as an answer:
    // Down has the PC scan code 80, which is also 'P', and would start a fit over the points.
    if (key == con::key::kExtended) con::read_key();  // the scan code
    beep();
  }
}

constexpr std::size_t kWidth = con::kCols - 1;  // row 25 is never written past column 79

}  // namespace

std::string fit_refusal_text(fit::Refusal why, const outcome::Error& unloaded) {
  switch (why) {
    case fit::Refusal::none:
      break;
    case fit::Refusal::no_elements:
      return "Fit needs elements: enter some first (E, then E)";
    case fit::Refusal::no_z0:
      return "Fit matches to Z0: set Z0 first (L, then S)";
    case fit::Refusal::no_load_point:
      return "Fit needs load point 1: enter it first (L, then 1)";
    case fit::Refusal::no_carrier:
      return "Fit over the band needs the carrier, load point 1: enter it first (L, then 1)";
    case fit::Refusal::all_fixed:
      return "Fit: every element is fixed (F in tune unfixes)";
    case fit::Refusal::no_band:
      return "Fit over the band: no frequency of the band has a load";
    case fit::Refusal::no_limited_load:
      return "Fit over the band's limits: no limited frequency has a load";
    case fit::Refusal::nlopt_unloadable: {
      // The system's reason ("No such file or directory") fits on row 25
      // where the loader's whole line may not.
      std::string head = "Fit: NLopt (" + std::string(nlopt::soname()) + ") cannot be loaded: ";
      // Escaped before it is measured, so that the length compared with the row is that of the
      // text shown. The whole text stands in when the error has no separate cause.
      std::string reason = text::escaped(unloaded.cause.empty() ? unloaded.text : unloaded.cause);
      // Three columns are kept for the dots: a head of 50 leaves 26 for the reason, 79 in all. The
      // subtraction is unsigned, so the head must not exceed 76.
      if (head.size() + reason.size() > kWidth)
        reason = std::string(text::first_chars(reason, kWidth - head.size() - 3)) + "...";
      return head + reason;
    }
  }
  return "Fit: the network can be fitted";
}

std::string fit_progress_text(double best, bool limited) {
  return con::format(
      "FIT: best %s so far %s   Esc stops", limited ? "largest limit ratio" : "worst VSWR",
      best < 99.99995 ? con::format("%.4f", best).c_str() : fit::figure_text(best).c_str());
}

// The best efficiency is clamped for display, so -0.3 reads 0.0%. With a floor of 99.9 and a best
// of 100.0 the line takes 73 columns.
std::string fit_out_of_reach_text(double floor_pct, double best_pct) {
  return con::format("Fit: efficiency floor %.1f%% out of reach (best %.1f%%): network as it was",
                     floor_pct, std::clamp(best_pct, 0.0, 100.0));
}

// Returns the name of the undo step that holds the fitted network. The text is empty when no such
// step was made, even if a new floor was committed on the way.
std::string run_fit() {
  fit::Over over = fit::Over::points;
  Model draft = committed_model();
  if (!ask_over(draft, over)) {
    clear_prompt_line();
    return "";
  }
  fit::Problem problem = fit::problem_of_network(draft, over);
  // The problem is checked before the library is loaded, so a missing load point is reported ahead
  // of a missing NLopt. Past the refusal branch below, lib is not null.
  fit::Refusal why = fit::why_not(problem);
  outcome::Error unloaded;
  const fit::NloptLibrary* lib = nullptr;
  if (why == fit::Refusal::none) {
    const outcome::Expected<const fit::NloptLibrary*> loaded = nlopt::library();
    if (loaded) {
      lib = *loaded;
    } else {
      why = fit::Refusal::nlopt_unloadable;
      unloaded = loaded.error();
    }
  }
  if (why != fit::Refusal::none) {
    clear_prompt_line();
    beep();
    show_notice(fit_refusal_text(why, unloaded));
    return "";
  }
  clear_prompt_line();
  con::put_text("FIT running: Esc stops it and shows the best found so far");
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  bool first = true;
  const bool limited = fit::has_limits(problem);
  fit::Result result = fit::fit(problem, *lib, [&](double best) {
    // Drawn and asked at most every 50 ms: the display's pace, not the
    // search's, which stays the same whatever the terminal.
    Clock::time_point now = Clock::now();
    // The first call draws at once. With calls at 0, 20, 49 and 60 ms, those at 0 and 60 draw and
    // look for Esc; the others just let the search go on.
    if (!first && now - last < std::chrono::milliseconds(50)) return true;
    first = false;
    last = now;
    show_progress(fit_progress_text(best, limited));
    return !con::esc_arrived();
  });
  end_progress();
  // Handled before take_fit, so the data screen is not redrawn and nothing is committed.
  if (result.floor_out_of_reach) {
    clear_prompt_line();
    beep();
    show_notice(fit_out_of_reach_text(problem.min_efficiency_pct, result.best_efficiency_pct));
    return "";
  }

  // The draft itself stays unfitted, as it is compared with the result further down.
  const Model fitted = fit::take_fit(draft, result);
  show_data_screen(fitted);
  std::string over_text = fit::over_text(problem);
  std::string summary = fit::result_text(problem, result, "", kWidth);
  show_key_bar(Place::entry);
  for (;;) {
    clear_prompt_line();
    con::put_text_in_row(
        (std::string(result.stopped ? "FIT stopped: " : "FIT: ") + "Enter keep  Esc restore")
            .c_str());
    show_progress(summary);  // shown again after a wrong key, never queued
    int key = con::read_key();
    if (key == con::key::kEnter) break;
    if (key == con::key::kEsc) {
      end_progress();
      cancel();
      show_data_screen(committed_model());
      clear_prompt_line();
      show_notice(kFitCancelled);
      return "";
    }
    if (key == con::key::kExtended) con::read_key();
    beep();
  }
  end_progress();
  clear_prompt_line();
  show_notice(fit::result_text(problem, result, "fitted: ", kWidth));
  // A fit that changed nothing makes no undo step, though its result is still announced above.
  if (fitted == draft) {
    cancel();
    return "";
  }
  std::string what = "fit " + over_text;
  commit(fitted, what);
  return what;
}

}  // namespace vespad
