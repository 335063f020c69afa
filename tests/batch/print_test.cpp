// The hard copy of a network: the same text as Ctrl+P at the main menu of a
// run that opened it (the pages drawn over that screen, as their keys do),
// and the same as the copy of the model it was written from once read back
// from its file, so a setting the file drops, or one the model's comparison
// misses, shows here as text.
#include "batch/print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/console.h"
#include "console/hard_copy.h"
#include "console/key_codes.h"
#include "model/model.h"
#include "pages/band_page.h"
#include "pages/chart_page.h"
#include "pages/details_page.h"
#include "pages/stations_page.h"
#include "screen/main_menu.h"
#include "screen/session.h"
#include "store/network_file.h"
#include "store/round_trips.h"

namespace {

using namespace vespad;

// A fixed date for the footer, so that two copies made a minute apart
// still agree; the variable is put back as it was.
class FixedDate {
 public:
  FixedDate() {
    if (const char* was = std::getenv("SOURCE_DATE_EPOCH")) was_ = was;
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  }
  ~FixedDate() {
    if (was_)
      setenv("SOURCE_DATE_EPOCH", was_->c_str(), 1);
    else
      unsetenv("SOURCE_DATE_EPOCH");
  }
  FixedDate(const FixedDate&) = delete;
  FixedDate& operator=(const FixedDate&) = delete;

 private:
  std::optional<std::string> was_;
};

// The program as a user runs it on a network file: at the main menu's
// first wait, the copies Ctrl+P makes of the data screen and of each page
// drawn over it; then Q ends the run.
class CopyingBackend : public con::Backend {
 public:
  explicit CopyingBackend(const Model& model) : model_(model) {}
  int show_and_wait(const con::Screen&) override {
    if (copies.empty()) {
      copies["data"] = con::hard_copy_text(con::hard_copy_screen());
      const con::Screen data = con::screen();
      const bool utf8 = con::utf8_locale();
      const auto copy = [&](const std::string& page, auto draw) {
        con::screen() = data;
        draw(con::screen());
        copies[page] += con::hard_copy_text(con::hard_copy_screen());
      };
      copy("chart", [&](con::Screen& s) { draw_chart_page(s, model_, utf8); });
      copy("band", [&](con::Screen& s) { draw_band_page(s, model_, utf8); });
      copy("stations", [&](con::Screen& s) { draw_stations_page(s, model_); });
      for (int n = 1; n <= kDetailsPages; ++n)
        copy("details", [&](con::Screen& s) { draw_details_page(s, model_, utf8, n); });
      con::screen() = data;
    }
    return 'Q';
  }
  void bell() override {}
  std::map<std::string, std::string> copies;

 private:
  const Model& model_;
};

std::map<std::string, std::string> copies_in_a_run(const Model& model, const std::string& name) {
  set_draft(model);
  CopyingBackend backend(model);
  run_from(backend, true, [&name] {
    begin_session(nullptr, name);
    show_file_name();
  });
  con::detach();
  end_session();
  return backend.copies;
}

// The networks the files hold, and some whose row 2 and footer say more:
// a measured load (the sweep's name, a point it does not cover kept), a
// sweep gone missing, a long name and one the screen cannot show whole.
std::vector<std::pair<std::string, std::pair<Model, std::string>>> printed_networks() {
  std::vector<std::pair<std::string, std::pair<Model, std::string>>> cases;
  for (const test::RoundTrip& c : test::round_trips())
    cases.push_back({c.name, {c.model, "net.toml"}});
  Model measured = test::full_network();
  measured.follow_frequency = false;
  measured.measurement = "site/tower 2.s1p";
  auto sweep = std::make_shared<Sweep>();
  sweep->samples = {{0.9, 40, 5}, {1.2, 60, 15}, {1.6, 45, -20}};
  measured.sweep = {sweep, measured.measurement, {}};
  measured.loads = {LoadValue{1, 45, 8}, LoadValue{1.5, 50, -5}, LoadValue{2.25, 30, 2}};
  cases.push_back({"a measured load, one point kept", {measured, "tower.toml"}});
  Model missing = measured;
  missing.sweep = {nullptr, "",
                   outcome::Error::at(outcome::ErrorCode::not_found, "site/tower 2.s1p",
                                      ": No such file or directory")};
  cases.push_back({"its sweep missing", {missing, "tower.toml"}});
  Model following = measured;
  following.follow_frequency = true;
  cases.push_back({"measured, reactances following", {following, "tower.toml"}});
  const std::string long_name = "/srv/stations/" + std::string(90, 'n') + "/night.toml";
  cases.push_back({"a long name", {test::full_network(), long_name}});
  cases.push_back({"a name of UTF-8 and a control byte", {measured, "t\xc3\xbcrm \x01.toml"}});
  cases.push_back({"no name (standard input)", {test::full_network(), ""}});
  Model no_z0 = test::full_network();
  no_z0.z0 = 0;
  cases.push_back({"results waiting for Z0", {no_z0, "net.toml"}});
  return cases;
}

TEST(Print, EveryPageIsWhatCtrlPCopiesInARunOfTheFile) {
  FixedDate date;
  static const bool registered = [] {
    add_pages_to_print();
    return true;
  }();
  ASSERT_TRUE(registered);
  for (const auto& [what, c] : printed_networks()) {
    SCOPED_TRACE(what);
    const auto& [model, name] = c;
    const std::map<std::string, std::string> copies = copies_in_a_run(model, name);
    for (const char* page : {"data", "chart", "band", "details", "stations"}) {
      SCOPED_TRACE(page);
      ASSERT_EQ(copies.count(page), 1U);
      EXPECT_EQ(print_text(model, name, page), copies.at(page));
    }
  }
}

TEST(Print, ANetworkReadBackFromItsFilePrintsAsItWasWritten) {
  for (const test::RoundTrip& c : test::round_trips()) {
    SCOPED_TRACE(c.name);
    Model back;
    std::string error;
    ASSERT_TRUE(store::parse_network(store::format_network(c.model), "net.toml", back, error))
        << error;
    EXPECT_EQ(print_text(back, "net.toml", "data"), print_text(c.model, "net.toml", "data"));
  }
}

}  // namespace
