#include "screen/site_run.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "array/site_design.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "help/help_pages.h"
#include "model/limits.h"
#include "model/model.h"
#include "pages/array_page.h"
#include "screen/data_screen.h"
#include "screen/help_screen.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "screen/status_line.h"
#include "store/document.h"
#include "store/site_file.h"

namespace vespad {
namespace {

constexpr int kPromptRow = 24;
constexpr int kFirstTowerRow = 7;  // as the array page draws them
constexpr const char* kDesignPrompt =
    "DESIGNED  <Enter> takes it, any other key leaves the site as it was: < >";
constexpr const char* kArrayKeyBar =
    "F1 Help  F6 Design  PgDn PgUp Up Dn Move  ^U Undo  ^R Redo  ^P Print  Esc Quit";

struct SiteRun {
  std::string path;
  array::Site site;
  std::vector<array::Site> undo, redo;
  std::size_t tower = 0;  // the tower chosen, from 0
  int page = 1;
  store::SiteHold* hold = nullptr;
  int first = 0;            // the first line of the page's list shown
  ArrayPageList list = {};  // the page's list as last drawn
};

std::string joined(const std::string& folder, const std::string& rel) {
  return folder == "." ? rel : folder + "/" + rel;
}

std::string stem_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".toml") == 0)
    stem.resize(stem.size() - 5);
  return stem;
}

void draw(SiteRun& run) {
  con::Screen& s = con::screen();
  run.list = draw_array_page(s, run.site, run.page, run.first);
  // Never further than the window that ends at the list's last line.
  const int last = std::max(0, run.list.lines - run.list.window);
  if (run.list.first > last) run.list = draw_array_page(s, run.site, run.page, last);
  run.first = run.list.first;
  // Row 2: the site file's name.
  set_document_name(run.path);
  std::vector<std::uint16_t> name = file_name_cells(run.path, con::kCols - 1);
  for (std::size_t k = 0; k < name.size(); ++k)
    s.at(static_cast<int>(k) + 1, 2) = con::Cell{name[k], con::kDefaultAttr};
  if (run.page == 1)
    s.at(1, kFirstTowerRow + static_cast<int>(run.tower)) = con::Cell{'>', con::kDefaultAttr};
  con::move_cursor(s, 1, kPromptRow);
  con::clear_to_eol(s);
  const std::string prompt = array_prompt(run.site.towers.size());
  con::put_text(s, prompt);
  if (notice_showing()) {
    show_notice_again();
  } else {
    con::move_cursor(s, 1, con::kRows);
    con::clear_to_eol(s);
    con::put_text(s, kArrayKeyBar);
  }
  con::go_to(static_cast<int>(prompt.size()) - 1, kPromptRow);
}

// Writes the site and its networks; a failure is said on row 25.
bool save(SiteRun& run) {
  std::string error;
  if (store::write_site(run.path, run.site, error, run.hold)) return true;
  show_notice("NOT SAVED: " + error);
  return false;
}

void change(SiteRun& run, array::Site next, const std::string& what) {
  if (next == run.site) return;
  run.undo.push_back(run.site);
  run.redo.clear();
  run.site = std::move(next);
  if (save(run)) show_notice(what);
}

// A network's load point 1 as the site as built gives it (the carrier,
// and the impedance the network works into), where the tables can hold it;
// otherwise the network's own.
Model with_load_as_built(Model m, double freq_mhz, Complex load) {
  if (kLoadFreqLimit.allows(freq_mhz) && kLoadRLimit.allows(load.real()) &&
      kLoadXLimit.allows(load.imag()))
    m.loads[0] = {freq_mhz, load.real(), load.imag()};
  return m;
}

// Edits one network with the classic screens, in its own file, until the
// user quits the main menu; a network not yet named is given its file. Its
// load point 1 shows the load the site as built gives it (`load`, when
// `load_known`), which is saved with the network's next change.
void edit(SiteRun& run, Model& model, std::string& file, const std::string& default_name,
          const std::string& what, bool load_known, Complex load) {
  array::Site before = run.site;
  if (file.empty()) file = default_name;
  const std::string full = joined(store::folder_of(run.path), file);
  std::string error = store::network_path_problem(file);
  if (error.empty()) error = store::network_file_problem(store::folder_of(run.path), file);
  if (!error.empty()) {
    run.site = before;
    show_notice(full + ": " + error);
    return;
  }
  Model opened;
  std::unique_ptr<store::Document> doc = store::Document::open(full, opened, error);
  if (!doc) {
    run.site = before;
    show_notice(error);
    return;
  }
  if (!doc->exists()) opened = model;  // a network the site holds, not yet on disk
  if (load_known) opened = with_load_as_built(opened, run.site.freq_mhz, load);
  begin_session(std::move(doc), full, opened);
  show_data_screen(opened);
  show_file_name();
  show_notice("editing " + what + ": Q at the main menu goes back to the array page");
  main_menu();
  RunEnd end = finish_run();
  model = committed_model();
  end_session();
  if (!end.line.empty()) show_notice(end.line);
  array::Site after = run.site;
  run.site = before;
  change(run, after, "kept: " + what);
}

// Shows the site designed, as the page would with it, and asks: Enter
// takes it, any other key leaves the site as it was.
bool offer_taken(SiteRun& run, const array::Site& designed) {
  SiteRun preview{run.path, designed, {}, {}, run.tower, 1, nullptr, 0, {}};
  draw(preview);
  con::Screen& s = con::screen();
  con::move_cursor(s, 1, kPromptRow);
  con::clear_to_eol(s);
  con::put_text(s, kDesignPrompt);
  con::go_to(static_cast<int>(std::strlen(kDesignPrompt)) - 1, kPromptRow);
  const int code = con::read_key();
  if (code == con::key::kExtended) con::read_key();  // a function key's scan code goes too
  return code == con::key::kEnter;
}

// A key the page does not take: the bell, and what it does take, in one
// row of 80 columns.
void refuse_key(std::size_t towers) {
  beep();
  show_notice("the site's towers are 1 to " + std::to_string(towers) +
              "; T, P, C edit one's networks, F6 designs, F1 help");
}

// Up and Down move a page's list by a line; PgDn and PgUp by a window of
// it, and from its end to the next page (or its start to the one before,
// shown at its end), as a pager reads one long text. The bell at either
// end of it all.
void move(SiteRun& run, int scan) {
  namespace key = con::key;
  const ArrayPageList& l = run.list;
  const int last = std::max(0, l.lines - l.window);
  if (scan == key::kScanDown || scan == key::kScanUp) {
    const int next = run.first + (scan == key::kScanDown ? 1 : -1);
    if (next < 0 || next > last)
      beep();
    else
      run.first = next;
    return;
  }
  if (scan == key::kScanPgDn) {
    if (run.first < last) {
      run.first = std::min(last, run.first + l.window);
    } else if (run.page < kArrayPages) {
      ++run.page;
      run.first = 0;
    } else {
      beep();
    }
    return;
  }
  if (run.first > 0) {
    run.first = std::max(0, run.first - l.window);
  } else if (run.page > 1) {
    --run.page;
    run.first = std::numeric_limits<int>::max();  // its end: draw brings it back
  } else {
    beep();
  }
}

}  // namespace

std::string array_prompt(std::size_t towers) {
  return "ARRAY  tower <1>-<" + std::to_string(towers) +
         ">  <T>uning  <P>hasing  <C>ommon  F6 design  <Q>uit: < >";
}

int run_site(con::Backend& backend, const std::string& path, array::Site site,
             store::SiteHold* hold) {
  namespace key = con::key;
  con::attach(backend, &attach_status_line());
  SiteRun site_run{path, std::move(site), {}, {}, 0, 1, hold};
  for (;;) {
    draw(site_run);
    int code = con::read_key();
    if (code == key::kExtended) {
      int scan = con::read_key();
      if (scan == key::kScanPgDn || scan == key::kScanPgUp || scan == key::kScanDown ||
          scan == key::kScanUp) {
        move(site_run, scan);
      } else if (scan == key::kScanF1) {
        help(kHelpPageOfArray);
      } else if (scan == key::kScanF6) {
        array::SiteDesign d = array::design_site(site_run.site);
        if (!d.why_not.empty())
          show_notice("no design: " + d.why_not);
        else if (offer_taken(site_run, d.site))
          change(site_run, d.site, "designed at the operating point: Ctrl+U undoes it");
        else
          show_notice("design not taken: the site is as it was");
      } else {
        refuse_key(site_run.site.towers.size());
      }
      continue;
    }
    const std::size_t towers = site_run.site.towers.size();
    const array::Solution as_built = array::solve(site_run.site, site_run.site.power_w);
    const std::string stem = stem_of(site_run.path);
    const std::string tower = "tower " + std::to_string(site_run.tower + 1);
    switch (code) {
      case 'Q':
      case 'q':
      case key::kEsc:
        con::clear_screen();
        return 0;
      case 'T':
      case 't': {
        array::Tower& t = site_run.site.towers[site_run.tower];
        edit(site_run, t.tuning, t.tuning_file,
             stem + "-tower" + std::to_string(site_run.tower + 1) + "-tuning.toml",
             tower + "'s tuning unit", as_built.why_not.empty(),
             as_built.why_not.empty() ? as_built.towers[site_run.tower].drive : Complex{});
        break;
      }
      case 'P':
      case 'p': {
        array::Tower& t = site_run.site.towers[site_run.tower];
        edit(site_run, t.phasing, t.phasing_file,
             stem + "-tower" + std::to_string(site_run.tower + 1) + "-phasing.toml",
             tower + "'s phasing network", as_built.why_not.empty(),
             as_built.why_not.empty() ? as_built.towers[site_run.tower].phasing_load : Complex{});
        break;
      }
      case 'C':
      case 'c':
        edit(site_run, site_run.site.common, site_run.site.common_file, stem + "-common.toml",
             "the common point network", as_built.why_not.empty(), as_built.common_z);
        break;
      case key::kCtrlU:
      case key::kCtrlR: {
        std::vector<array::Site>& from = code == key::kCtrlU ? site_run.undo : site_run.redo;
        std::vector<array::Site>& to = code == key::kCtrlU ? site_run.redo : site_run.undo;
        if (from.empty()) {
          beep();
          show_notice(code == key::kCtrlU ? "nothing to undo" : "nothing to redo");
          break;
        }
        to.push_back(site_run.site);
        site_run.site = from.back();
        from.pop_back();
        if (save(site_run)) show_notice(code == key::kCtrlU ? "undone" : "redone");
        break;
      }
      default:
        if (code >= '1' && code < '1' + static_cast<int>(towers)) {
          site_run.tower = static_cast<std::size_t>(code - '1');
        } else {
          refuse_key(towers);
        }
        break;
    }
  }
}

}  // namespace vespad
