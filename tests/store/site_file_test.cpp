// The site file: its text read and written, refusals with their positions,
// and a site on disk with the network files it names.
#include "store/site_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "store/network_file.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using vespad::Model;
using vespad::array::Shape;
using vespad::array::Site;

const char* const kTwoTowers = R"(# vespad site
format = 1
label = "Day pattern, µ"
freq_mhz = 1.0
power_kw = 5.0
z0 = 50.0
common_r = 50.0
common_network = "common.toml"

[[tower]]
z_r = [36.0, 20.5]
z_x = [20.0, -15.0]
tuning = "t1/tuning.toml"
line_degrees = 90.0
line_z0 = 50.0

[[tower]]
ratio = 1.0
phase_deg = -90.0
z_r = [20.5, 36.0]
z_x = [-15.0, 20.0]
tuning_shape = "pi"
tuning_phase_deg = 60
phasing = "t2-phasing.toml"
phasing_shape = "pi"
)";

TEST(SiteFile, ReadsTheTowersTheirMatrixAndTheirFeeds) {
  Site s;
  std::string error;
  ASSERT_TRUE(store::parse_site(kTwoTowers, "day.toml", s, error)) << error;
  EXPECT_EQ(s.label, "Day pattern, µ");
  // The file gives kilowatts and Site holds watts, so 5.0 in power_kw reads as 5000.
  EXPECT_EQ(s.power_w, 5000);
  ASSERT_EQ(s.towers.size(), 2u);
  // z_r and z_x pair up place by place as real and imaginary parts, and each tower's lists are one
  // row of the matrix: z[0][1] is the second place of tower 1's lists, 20.5 and -15.0.
  EXPECT_EQ(s.z[0][1], vespad::Complex(20.5, -15));
  EXPECT_EQ(s.z[1][1], vespad::Complex(36, 20));
  EXPECT_EQ(s.towers[0].ratio, 1);
  EXPECT_EQ(s.towers[1].phase_deg, -90);
  EXPECT_EQ(s.towers[0].tuning_file, "t1/tuning.toml");
  EXPECT_EQ(s.towers[0].line.zc, 50);
  EXPECT_EQ(s.towers[1].line.zc, 0) << "no line unless one is given";
  EXPECT_EQ(s.towers[1].tuning_shape, Shape::pi);
  EXPECT_EQ(s.towers[1].tuning_phase_deg, 60);
  EXPECT_EQ(s.towers[1].phasing_file, "t2-phasing.toml");
  EXPECT_EQ(s.common_file, "common.toml");
  // Written and read again: the same site, and the same text once more.
  std::string written = store::format_site(s);
  Site back;
  ASSERT_TRUE(store::parse_site(written, "day.toml", back, error)) << error << "\n" << written;
  EXPECT_EQ(back, s);
  EXPECT_EQ(store::format_site(back), written);
}

// What a site file may not say, and where the refusal points.
TEST(SiteFile, RefusesWhatASiteCannotBeAtTheKeyThatSaysIt) {
  const std::string head = "format = 1\n";
  const std::string t1 = "[[tower]]\nz_r = [36.0, 20.5]\nz_x = [20.0, -15.0]\n";
  const std::string t2 =
      "[[tower]]\nratio = 1.0\nphase_deg = -90.0\nz_r = [20.5, 36.0]\nz_x = [-15.0, 20.0]\n";
  const struct {
    const char* name;
    // Two rows reach control characters at different stages. The label holds a raw byte, refused
    // at its own column, 11; the path spells one as a TOML escape, which becomes a control
    // character once decoded, so that refusal points at the start of the value, column 10.
    std::string text;
    // Columns count from 1. A bad value is pointed at itself, or at the list element at fault: in
    // z_r = [0, 20.5] the bracket is column 7 and the 0 is column 8. A tower's absent key is
    // refused at its table's header, as 5:1 for phase_deg.
    const char* where;  // "LINE:COLUMN"
    const char* says;
  } rows[] = {
      {"no format", t1 + t2, "1:1", "has no format"},
      {"a later format", "format = 2\n" + t1 + t2, "1:10", "format must be 1"},
      {"one tower", head + t1, "2:1", "2 to 6 [[tower]] tables; this one has 1"},
      {"seven towers",
       head +
           [&] {
             std::string t;
             for (int k = 0; k < 7; ++k) t += "[[tower]]\n";
             return t;
           }(),
       "2:1", "this one has 7"},
      {"a row too short", head + "[[tower]]\nz_r = [36.0]\nz_x = [20.0, -15.0]\n" + t2, "3:7",
       "z_r must be a list of 2 numbers"},
      {"a self resistance of 0", head + "[[tower]]\nz_r = [0, 20.5]\nz_x = [20.0, -15.0]\n" + t2,
       "3:8", "tower 1: z_r[1] = 0.0 is out of range"},
      {"not symmetric",
       head + t1 +
           "[[tower]]\nratio = 1.0\nphase_deg = -90.0\nz_r = [20.4, 36.0]\nz_x = [-15.0, 20.0]\n",
       "8:8", "the matrix must be symmetric"},
      {"tower 1 not the reference",
       head + "[[tower]]\nratio = 2\nz_r = [36.0, 20.5]\nz_x = [20.0, -15.0]\n" + t2, "3:9",
       "tower 1 is the reference"},
      {"a target left out",
       head + t1 + "[[tower]]\nratio = 1.0\nz_r = [20.5, 36.0]\nz_x = [-15.0, 20.0]\n", "5:1",
       "tower 2: has no phase_deg"},
      {"a phase beyond 180",
       head + t1 +
           "[[tower]]\nratio = 1.0\nphase_deg = 270\nz_r = [20.5, 36.0]\nz_x = [-15.0, 20.0]\n",
       "7:13", "phase must be -180 to 180 degrees"},
      {"an unknown key", head + "towers = 2\n" + t1 + t2, "2:1", "unknown key \"towers\""},
      {"an absolute path", head + t1 + "tuning = \"/etc/passwd\"\n" + t2, "5:10",
       "relative to the site file's folder"},
      {"a path out of the folder", head + t1 + "tuning = \"../x.toml\"\n" + t2, "5:10",
       "no \"..\""},
      {"a path with an empty part", head + t1 + "tuning = \"a//x.toml\"\n" + t2, "5:10",
       "no empty or \".\" part"},
      {"a path with a control character", head + t1 + "tuning = \"a\\u001b.toml\"\n" + t2, "5:10",
       "no control characters"},
      {"one file for two networks", head + t1 + "tuning = \"x.toml\"\nphasing = \"x.toml\"\n" + t2,
       "6:11", "names that file twice"},
      {"a shape the design does not make", head + t1 + "tuning_shape = \"ell\"\n" + t2, "5:16",
       "it must be \"tee\" or \"pi\""},
      {"a tuning phase of 0", head + t1 + "tuning_phase_deg = 0\n" + t2, "5:20", "phase shift"},
      {"a line of 2000 ohms", head + t1 + "line_z0 = 2000\n" + t2, "5:11", "line Z0"},
      {"a control character", head + "label = \"a\x01\"\n" + t1 + t2, "2:11",
       "a control character"},
      {"a label too long", head + "label = \"" + std::string(73, 'x') + "\"\n" + t1 + t2, "2:9",
       "at most 72 characters"},
      {"not TOML", head + "[[tower\n", "2:8", "not a site file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Site s;
    s.label = "untouched";
    std::string error;
    EXPECT_FALSE(store::parse_site(row.text, "s.toml", s, error));
    // A search with rfind from position 0 can match at the start alone, so this is a starts-with
    // test: the error must open with, say, "s.toml:3:7: ".
    EXPECT_EQ(error.rfind(std::string("s.toml:") + row.where + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(row.says), std::string::npos) << error;
    EXPECT_EQ(s.label, "untouched");
  }
}

// Gives each test a temporary folder of its own, removed with its contents afterwards, so a link
// planted by one test is not met by another.
class SiteOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vespad-site-XXXXXX";
    // A fatal failure here keeps GoogleTest from running the test body; with dir left empty,
    // path("day.toml") would be /day.toml.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return dir + "/" + name; }

  // Builds a network that x tells from the others: tee(10) has elements of 10, -20 and 10. Giving
  // each place its own x lets a comparison catch a network loaded into the wrong tower or field.
  static Model tee(double x) {
    Model m;
    m.elem_count = 3;
    m.elements[0] = {vespad::ser, x, 1.0, 0, false};
    m.elements[1] = {vespad::par, -2 * x, 1.0, 0, false};
    m.elements[2] = {vespad::ser, x, 1.0, 0, false};
    return m;
  }
  std::string dir;
};

TEST_F(SiteOnDisk, ReadsTheNetworksItNamesFromItsOwnFolder) {
  fs::create_directories(path("t1"));
  test::write_bytes(path("day.toml"), kTwoTowers);
  test::write_bytes(path("common.toml"), store::format_network(tee(10)));
  test::write_bytes(path("t1/tuning.toml"), store::format_network(tee(20)));
  test::write_bytes(path("t2-phasing.toml"), store::format_network(tee(30)));
  Site s;
  std::string error;
  ASSERT_TRUE(store::read_site(path("day.toml"), s, error)) << error;
  EXPECT_EQ(s.common, tee(10));
  EXPECT_EQ(s.towers[0].tuning, tee(20));
  EXPECT_EQ(s.towers[1].phasing, tee(30));
  EXPECT_EQ(s.towers[0].phasing, Model{}) << "a network not named is empty";

  // A named network missing: refused where the site names it.
  fs::remove(path("t1/tuning.toml"));
  EXPECT_FALSE(store::read_site(path("day.toml"), s, error));
  EXPECT_EQ(error.rfind(
                path("day.toml") + ":13:10: tower 1: tuning = \"t1/tuning.toml\": no such file", 0),
            0u)
      << error;
  // A named network that is not one: refused as its own reader refuses it.
  test::write_bytes(path("t1/tuning.toml"), "format = 1\nz0 = -1\n");
  EXPECT_FALSE(store::read_site(path("day.toml"), s, error));
  // The position now belongs to the network file, not the site: in its second line, z0 = -1, the
  // value starts at column 6.
  EXPECT_EQ(error.rfind(path("t1/tuning.toml") + ":2:6: ", 0), 0u) << error;
}

TEST_F(SiteOnDisk, WritesEachNetworkThenTheSiteAndNeverThroughALink) {
  Site s;
  std::string error;
  ASSERT_TRUE(store::parse_site(kTwoTowers, "day.toml", s, error)) << error;
  // Two names are cleared and tower 2's is kept, so the write both names files itself and uses
  // t2-phasing.toml as given. With t1/tuning.toml gone, no network needs a subfolder, and the test
  // creates none.
  s.common_file.clear();
  s.towers[0].tuning_file.clear();
  s.common = tee(10);
  s.towers[0].tuning = tee(20);
  s.towers[1].phasing = tee(30);
  ASSERT_TRUE(store::write_site(path("day.toml"), s, error)) << error;
  // The networks without a file got one beside the site's, named by it.
  EXPECT_EQ(s.common_file, "day-common.toml");
  // The names made here take the site file's stem, day, and count towers from 1, so towers[0]
  // gives tower1. They are stored back into s, without which the site read back would not equal
  // it.
  EXPECT_EQ(s.towers[0].tuning_file, "day-tower1-tuning.toml");
  EXPECT_EQ(s.towers[0].phasing_file, "") << "an empty network unnamed stays so";
  Site back;
  ASSERT_TRUE(store::read_site(path("day.toml"), back, error)) << error;
  EXPECT_EQ(back, s);

  // A link planted where a network goes: refused, and what it points at
  // left as it was.
  test::write_bytes(path("victim"), "keep");
  fs::remove(path("t2-phasing.toml"));
  fs::create_symlink(path("victim"), path("t2-phasing.toml"));
  s.towers[1].phasing = tee(40);
  EXPECT_FALSE(store::write_site(path("day.toml"), s, error));
  EXPECT_NE(error.find("t2-phasing.toml"), std::string::npos) << error;
  EXPECT_EQ(test::read_bytes(path("victim")), "keep");
}

// A network the site names must be a file of its own in the site's folder
// or a real folder below it: a link in any part of its path, or a second
// name of a file the site already names, is refused at the key naming it.
TEST_F(SiteOnDisk, RefusesANetworkReachedThroughALinkOrNamedTwiceByLinks) {
  struct Row {
    const char* name;
    void (*plant)(const std::string& root);
    const char* key;
    const char* says;
  };
  const Row rows[] = {
      {"a folder that links outside",
       [](const std::string& root) {
         fs::remove_all(root + "/site/t1");
         // A relative target is resolved from the folder holding the link, so ../out is the folder
         // beside site. A valid tuning.toml waits there, so the refusal is due to the link and not
         // to a file that cannot be found.
         fs::create_symlink("../out", root + "/site/t1");
       },
       "13:10: tower 1: tuning = \"t1/tuning.toml\": ", "the folder \"t1\" is a symbolic link"},
      {"a file that links outside",
       [](const std::string& root) {
         fs::remove(root + "/site/t2-phasing.toml");
         fs::create_symlink(root + "/out/tuning.toml", root + "/site/t2-phasing.toml");
       },
       "tower 2: phasing = \"t2-phasing.toml\": ", "is a symbolic link"},
      {"a file that links to another the site names",
       [](const std::string& root) {
         fs::remove(root + "/site/t2-phasing.toml");
         // This target stays inside the site's folder: being a link is enough for refusal,
         // wherever it leads.
         fs::create_symlink("common.toml", root + "/site/t2-phasing.toml");
       },
       "tower 2: phasing = \"t2-phasing.toml\": ", "is a symbolic link"},
      {"a hard link to another the site names",
       [](const std::string& root) {
         fs::remove(root + "/site/t2-phasing.toml");
         // A hard link is an ordinary directory entry with nothing to mark it as a link, so the
         // clash shows only when the two names are compared as files. The later name, tower 2's
         // phasing, is the one refused.
         fs::create_hard_link(root + "/site/common.toml", root + "/site/t2-phasing.toml");
       },
       "tower 2: phasing = \"t2-phasing.toml\": ",
       "is the same file as common_network = \"common.toml\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(path("site"));
    fs::remove_all(path("out"));
    fs::create_directories(path("site/t1"));
    fs::create_directories(path("out"));
    test::write_bytes(path("site/day.toml"), kTwoTowers);
    test::write_bytes(path("site/common.toml"), store::format_network(tee(10)));
    test::write_bytes(path("site/t1/tuning.toml"), store::format_network(tee(20)));
    test::write_bytes(path("site/t2-phasing.toml"), store::format_network(tee(30)));
    test::write_bytes(path("out/tuning.toml"), store::format_network(tee(50)));
    Site s;
    std::string error;
    // The tree has to load before plant changes it; the refusal that follows then comes from what
    // the row planted.
    ASSERT_TRUE(store::read_site(path("site/day.toml"), s, error)) << error;
    row.plant(dir);
    s.label = "untouched";
    EXPECT_FALSE(store::read_site(path("site/day.toml"), s, error));
    EXPECT_EQ(error.rfind(path("site/day.toml") + ":", 0), 0u) << error;
    EXPECT_NE(error.find(row.key), std::string::npos) << error;
    EXPECT_NE(error.find(row.says), std::string::npos) << error;
    EXPECT_EQ(s.label, "untouched");
  }
}

// A write of the site follows no link in any part of a network's path, and
// a site refused for one file writes none of them: not the networks named
// before it, nor one that would be new, nor the file outside.
TEST_F(SiteOnDisk, AWriteThroughALinkedFolderWritesNothing) {
  fs::create_directories(path("site"));
  fs::create_directories(path("out"));
  test::write_bytes(path("out/victim.toml"), "keep");
  fs::create_symlink("../out", path("site/escape"));
  test::write_bytes(path("site/common.toml"), "old common");
  Site s;
  std::string error;
  ASSERT_TRUE(store::parse_site(kTwoTowers, "day.toml", s, error)) << error;
  // The three networks are three cases: common.toml exists and would be overwritten, tower 1's
  // would be a new file, and tower 2's path runs through the link. The bad one comes last in the
  // site, so a write that checked and wrote file by file could already have changed the others.
  s.towers[0].tuning_file.clear();
  s.towers[1].phasing_file = "escape/victim.toml";
  s.common = tee(10);
  s.towers[0].tuning = tee(20);
  s.towers[1].phasing = tee(30);
  EXPECT_FALSE(store::write_site(path("site/day.toml"), s, error));
  EXPECT_NE(error.find("the folder \"escape\" is a symbolic link"), std::string::npos) << error;
  EXPECT_EQ(test::read_bytes(path("out/victim.toml")), "keep");
  EXPECT_EQ(test::read_bytes(path("site/common.toml")), "old common");
  EXPECT_FALSE(fs::exists(path("site/day-tower1-tuning.toml")));
  EXPECT_FALSE(fs::exists(path("site/day.toml")));
  EXPECT_EQ(s.towers[0].tuning_file, "") << "a file not written is not named";

  // A second name of one file is refused at the write too.
  fs::remove(path("site/escape"));
  fs::create_hard_link(path("site/common.toml"), path("site/alias.toml"));
  s.towers[1].phasing_file = "alias.toml";
  EXPECT_FALSE(store::write_site(path("site/day.toml"), s, error));
  EXPECT_NE(error.find("is the same file as \"common.toml\""), std::string::npos) << error;
  EXPECT_EQ(test::read_bytes(path("site/common.toml")), "old common");
}

}  // namespace

namespace {

// A site held by a run: a second hold is refused, naming this process, and
// stays refused through a write of the site (the new file locked at once),
// which keeps the file's mode; once the hold goes, the site may be held.
TEST_F(SiteOnDisk, AHeldSiteRefusesASecondRunThroughItsWrites) {
  test::write_bytes(path("day.toml"), kTwoTowers);
  // A new file commonly gets 0644, under a umask of 022, so a rewrite that dropped the mode would
  // show in the stat below.
  ASSERT_EQ(::chmod(path("day.toml").c_str(), 0640), 0);
  std::string error;
  std::unique_ptr<store::SiteHold> hold = store::SiteHold::take(path("day.toml"), error);
  ASSERT_TRUE(hold) << error;
  // The second hold is asked for by the same process, so a process is refused even against itself,
  // and the message carries its own id.
  EXPECT_FALSE(store::SiteHold::take(path("day.toml"), error));
  EXPECT_NE(error.find("is open in another vespad (process " + std::to_string(::getpid())),
            std::string::npos)
      << error;
  Site s;
  ASSERT_TRUE(store::parse_site(kTwoTowers, "day.toml", s, error)) << error;
  // With the names cleared and no networks set, the write makes no network files, and the site
  // read back needs day.toml alone.
  s.common_file.clear();
  s.towers[0].tuning_file.clear();
  s.towers[1].phasing_file.clear();
  s.label = "written while held";
  ASSERT_TRUE(store::write_site(path("day.toml"), s, error, hold.get())) << error;
  Site back;
  ASSERT_TRUE(store::read_site(path("day.toml"), back, error)) << error;
  EXPECT_EQ(back.label, "written while held");
  struct stat st {};
  ASSERT_EQ(::stat(path("day.toml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(store::SiteHold::take(path("day.toml"), error)) << "still held after the write";
  // Another program writes the site meanwhile: it is not overwritten, nor
  // is any network written.
  const std::string theirs = test::read_bytes(path("day.toml")) + "# edited elsewhere\n";
  // The added line is a TOML comment, so the site's values are as before: the refusal has to come
  // from the change to the file, not from what it parses to.
  test::write_bytes(path("day.toml"), theirs);
  // A network that is not empty and has no name would be written as day-common.toml, so its
  // absence below shows that the foreign change is noticed before any network is written.
  s.common = tee(10);
  EXPECT_FALSE(store::write_site(path("day.toml"), s, error, hold.get()));
  EXPECT_NE(error.find("was changed by another program"), std::string::npos) << error;
  EXPECT_EQ(test::read_bytes(path("day.toml")), theirs);
  EXPECT_FALSE(fs::exists(path("day-common.toml")));
  hold.reset();
  EXPECT_TRUE(store::SiteHold::take(path("day.toml"), error)) << error;
}

}  // namespace
