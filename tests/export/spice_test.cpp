// The SPICE writers: the subcircuit and the deck read by a netlist reader
// written here and solved by nodal analysis, against the evaluation core;
// the deck run by ngspice against the program's full-precision figure.
#include "export/spice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>

#include "band/band.h"
#include "band/measured_load.h"
#include "fixture.h"
#include "model/ladder.h"
#include "model/two_part.h"
#include "support/files.h"
#include "support/sweep_read.h"

extern char** environ;

namespace {

using namespace vespad;
using test::lcx;

// A netlist of two-terminal R, L, C and 0 V sources, with one subcircuit
// and its instance, the way ngspice reads one: '*' lines are comments, the
// deck's first line is its title, names are case-blind.
struct Netlist {
  struct Element {
    char kind;  // 'r', 'l', 'c', 'v' (a 0 V source: a short), 'i' (the AC source)
    std::string a, b;
    long double value;
  };
  std::string title;
  std::string subckt;  // its name
  std::vector<std::string> ports;
  std::vector<Element> inside, outside;
  std::vector<std::string> instance;  // X line: nodes then the subcircuit's name
  long double ac_hz = 0;
  std::vector<std::string> control;
  std::vector<std::string> print;  // .print's words
  bool ended = false;
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Empty when `text` is a valid subcircuit (`deck` false) or deck; else what
// breaks it and where.
std::string read_netlist(const std::string& text, bool deck, Netlist& out) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  bool in_subckt = false, in_control = false, done_subckt = false;
  std::set<std::string> names_inside, names_outside;
  while (std::getline(lines, line)) {
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (deck && number == 1) {
      out.title = line;
      continue;
    }
    if (out.ended) return where + "text after .end";
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty() || w[0][0] == '*') continue;
    if (w[0][0] == '+') return where + "a continuation line";
    std::string head = lower(w[0]);
    if (in_control) {
      if (head == ".endc")
        in_control = false;
      else
        out.control.push_back(line);
      continue;
    }
    if (head == ".subckt") {
      if (done_subckt || in_subckt || w.size() != 4) return where + "not one .subckt NAME in out";
      out.subckt = w[1];
      out.ports = {w[2], w[3]};
      in_subckt = true;
      continue;
    }
    if (head == ".ends") {
      if (!in_subckt || w.size() != 2 || lower(w[1]) != lower(out.subckt))
        return where + ".ends without its .subckt's name";
      in_subckt = false;
      done_subckt = true;
      continue;
    }
    if (head == ".print") {
      if (in_subckt) return where + ".print inside the subcircuit";
      out.print.assign(w.begin() + 1, w.end());
      continue;
    }
    if (head == ".options") {
      if (in_subckt) return where + ".options inside the subcircuit";
      continue;
    }
    if (head == ".ac") {
      if (w.size() != 5 || lower(w[1]) != "lin" || w[2] != "1" || w[3] != w[4])
        return where + "not .ac lin 1 F F";
      out.ac_hz = std::strtold(w[3].c_str(), nullptr);
      continue;
    }
    if (head == ".control") {
      in_control = true;
      continue;
    }
    if (head == ".end") {
      out.ended = true;
      continue;
    }
    if (head[0] == '.') return where + "an unexpected " + w[0];
    if (head[0] == 'x') {
      if (in_subckt || w.size() != 4 || lower(w[3]) != lower(out.subckt))
        return where + "an instance that is not X in out NAME";
      out.instance = {w[1], w[2], w[3]};
      continue;
    }
    std::set<std::string>& names = in_subckt ? names_inside : names_outside;
    if (!names.insert(head).second) return where + "a second element named " + w[0];
    Netlist::Element e{head[0], lower(w[1]), lower(w[2]), 0};
    if (e.kind == 'i') {
      // I<name> n+ n- dc 0 ac 1: 1 A from n+ through the source to n-.
      if (w.size() != 7 || lower(w[3]) != "dc" || w[4] != "0" || lower(w[5]) != "ac" || w[6] != "1")
        return where + "not I n+ n- dc 0 ac 1";
      e.value = 1;
    } else {
      if (w.size() != 4) return where + "not NAME n1 n2 VALUE";
      // A plain number: SPICE would read a letter after it as a scale.
      char* end = nullptr;
      e.value = std::strtod(w[3].c_str(), &end);
      if (*end != 0) return where + "'" + w[3] + "' is not a plain number";
      if (e.kind == 'v' ? e.value != 0 : !(e.value > 0)) return where + "a value SPICE refuses";
      if (e.kind != 'r' && e.kind != 'l' && e.kind != 'c' && e.kind != 'v')
        return where + "an element of kind " + w[0];
    }
    if (e.a == e.b) return where + "both ends on one node";
    (in_subckt ? out.inside : out.outside).push_back(e);
  }
  if (in_subckt || !done_subckt) return "no whole .subckt ... .ends";
  if (deck && (!out.ended || out.instance.empty() || out.ac_hz <= 0))
    return "a deck without its instance, .ac or .end";
  if (!deck && (out.ended || !out.outside.empty())) return "a subcircuit file with more in it";
  return "";
}

// The voltage at `probe` with 1 A injected there and ground at node "0",
// by nodal analysis in long double; 0 V sources join their nodes.
lcx solve(const std::vector<Netlist::Element>& elements, const std::string& probe, long double hz) {
  std::map<std::string, std::string> same;
  auto root = [&](std::string n) {
    while (same.count(n)) n = same[n];
    return n;
  };
  for (const auto& e : elements)
    if (e.kind == 'v' && root(e.a) != root(e.b)) same[root(e.a)] = root(e.b);
  std::map<std::string, int> index;
  for (const auto& e : elements)
    for (const std::string& n : {root(e.a), root(e.b)})
      if (n != root("0") && !index.count(n)) index.emplace(n, static_cast<int>(index.size()));
  const int n = static_cast<int>(index.size());
  std::vector<std::vector<lcx>> y(n, std::vector<lcx>(n + 1));
  const long double w = 2 * std::numbers::pi_v<long double> * hz;
  for (const auto& e : elements) {
    if (e.kind == 'v' || e.kind == 'i') continue;
    lcx g = e.kind == 'r'   ? lcx(1 / e.value)
            : e.kind == 'l' ? 1.0L / lcx(0, w * e.value)
                            : lcx(0, w * e.value);
    std::string a = root(e.a), b = root(e.b);
    int ia = a == root("0") ? -1 : index[a], ib = b == root("0") ? -1 : index[b];
    if (ia >= 0) y[ia][ia] += g;
    if (ib >= 0) y[ib][ib] += g;
    if (ia >= 0 && ib >= 0) {
      y[ia][ib] -= g;
      y[ib][ia] -= g;
    }
  }
  int p = index.at(root(probe));
  y[p][n] = 1;
  for (int c = 0; c < n; ++c) {
    int best = c;
    for (int r = c + 1; r < n; ++r)
      if (std::abs(y[r][c]) > std::abs(y[best][c])) best = r;
    std::swap(y[c], y[best]);
    for (int r = 0; r < n; ++r) {
      if (r == c) continue;
      lcx m = y[r][c] / y[c][c];
      for (int k = c; k <= n; ++k) y[r][k] -= m * y[c][k];
    }
  }
  return y[p][n] / y[p][p];
}

// The subcircuit's elements with its ports renamed to the instance's nodes
// and its inner nodes kept apart from the deck's.
std::vector<Netlist::Element> expanded(const Netlist& net, const std::string& in,
                                       const std::string& out) {
  std::vector<Netlist::Element> all;
  for (Netlist::Element e : net.inside) {
    for (std::string* node : {&e.a, &e.b}) {
      if (*node == lower(net.ports[0]))
        *node = in;
      else if (*node == lower(net.ports[1]))
        *node = out;
      else if (*node != "0")
        *node = "sub." + *node;
    }
    all.push_back(e);
  }
  return all;
}

Netlist parsed(const std::string& text, bool deck) {
  Netlist net;
  std::string why = read_netlist(text, deck, net);
  EXPECT_EQ(why, "") << text;
  return net;
}

std::string written(const exports::Subject& s, bool deck) {
  std::string text, error;
  EXPECT_TRUE(exports::spice_text(s, deck, text, error)) << error;
  return text;
}

// The program's own input impedance at the carrier: the band's, with the
// parts' losses.
Complex band_input_at_carrier(const test::NetworkCase& c, double carrier) {
  const vespad::Model m = test::model_of(c);
  band::LoadAt load = band::load_model_of_network(m).at(carrier);
  return input_impedance(band::parts_of_network(m), load.z, carrier, Reactances::as_parts);
}

std::vector<std::pair<std::string, test::NetworkCase>> cases() {
  std::vector<std::pair<std::string, test::NetworkCase>> out;
  int n = 0;
  for (const test::NetworkCase& c : test::four_l_networks())
    out.emplace_back("L network " + std::to_string(++n), c);
  out.emplace_back("lossy six-element ladder", test::lossy_ladder());
  // Shunt parts alone: the input and the load's side are one node.
  out.emplace_back(
      "shunt parts alone",
      test::NetworkCase{{{false, 120, 2, 80}, {false, -300, 2}}, {{2.0, 30, -10}}, 75});
  out.emplace_back("series parts alone",
                   test::NetworkCase{{{true, 120, 2, 80}, {true, -300, 2.5}}, {{2.0, 30, 10}}, 75});
  return out;
}

TEST(SpiceSubcircuit, ReadAndSolvedGivesTheBandsInputImpedanceWithTheLoadAttached) {
  for (const auto& [name, c] : cases()) {
    SCOPED_TRACE(name);
    exports::Subject s = test::subject_of(c, "designs/tower-2.toml");
    Netlist net = parsed(written(s, false), false);
    EXPECT_EQ(net.subckt, "tower_2");
    EXPECT_EQ(net.ports, (std::vector<std::string>{"in", "out"}));
    // The load at the carrier on `out`, as the test attaches it.
    double f = c.loads[0].freq;
    std::vector<Netlist::Element> all = expanded(net, "in", "out");
    long double w = 2 * std::numbers::pi_v<long double> * f * 1e6L;
    all.push_back({'r', "out", "l1", c.loads[0].r});
    long double x = c.loads[0].x;
    if (x > 0) all.push_back({'l', "l1", "0", x / w});
    if (x < 0) all.push_back({'c', "l1", "0", -1 / (w * x)});
    if (x == 0) all.push_back({'v', "l1", "0", 0});
    lcx got = solve(all, "in", f * 1e6L);
    Complex want = band_input_at_carrier(c, f);
    EXPECT_LE(std::abs(got - lcx(want.real(), want.imag())), 1e-9L * std::abs(want))
        << got << " against " << want;
  }
}

TEST(SpiceDeck, ReadAndSolvedAtItsOwnAcLineGivesTheBandsInputImpedance) {
  for (const auto& [name, c] : cases()) {
    SCOPED_TRACE(name);
    exports::Subject s = test::subject_of(c);
    Netlist net = parsed(written(s, true), true);
    EXPECT_EQ(net.title.substr(0, 2), "* ");
    EXPECT_DOUBLE_EQ(static_cast<double>(net.ac_hz), c.loads[0].freq * 1e6);
    std::vector<Netlist::Element> all =
        expanded(net, lower(net.instance[0]), lower(net.instance[1]));
    std::string probe;
    for (const Netlist::Element& e : net.outside)
      if (e.kind == 'i')
        probe = e.b;  // the node the source's current goes into
      else
        all.push_back(e);
    ASSERT_EQ(probe, "in");
    lcx got = solve(all, probe, net.ac_hz);
    Complex want = band_input_at_carrier(c, c.loads[0].freq);
    EXPECT_LE(std::abs(got - lcx(want.real(), want.imag())), 1e-9L * std::abs(want));
    EXPECT_EQ(net.print, (std::vector<std::string>{"ac", "real(v(in))", "imag(v(in))"}));
    EXPECT_EQ(net.control, (std::vector<std::string>{"set numdgt=17"}));
  }
}

TEST(SpiceSubcircuit, AQIsAResistanceAtTheCarrierSaidInAComment) {
  // Element 1, a coil of 100 ohms at 2 MHz with Q 50: at the carrier, 4 MHz,
  // 200 ohms, so 4 ohms.
  test::NetworkCase c{{{true, 100, 2, 50}, {false, -100, 4}}, {{4.0, 50, 0}}, 50};
  std::string text = written(test::subject_of(c), false);
  EXPECT_NE(text.find("L1 out e1 7.957747154594767e-06\n"), std::string::npos) << text;
  EXPECT_NE(text.find("R1 e1 in 4\n"), std::string::npos) << text;
  EXPECT_NE(text.find("* element 1: Q 50 as |X|/Q at the carrier, 4 MHz (SPICE's R does not "
                      "follow frequency)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("C2 in 0 3.978873577297384e-10\n"), std::string::npos) << text;
}

TEST(SpiceWriters, Refusals) {
  measure::Sweep open_at_carrier;
  open_at_carrier.samples = {{0.9, 0, 30}, {1.1, 0, 40}};
  struct Row {
    const char* name;
    test::NetworkCase c;
    bool deck;
    const char* error;
    const char* ends = "";
  } rows[] = {
      {"no elements", {{}, {{1.0, 50, 0}}, 50}, false, "the network has no elements"},
      {"no Z0", {{{true, 10, 1}}, {{1.0, 50, 0}}, 0}, false, "Z0 is not set"},
      {"a Q without a carrier",
       {{{true, 10, 1, 100}}, {{}, {1.0, 50, 0}}, 50},
       false,
       "a Q becomes a resistance valued at the carrier, and load point 1 has no frequency"},
      {"a deck without a carrier",
       {{{true, 10, 1}}, {{}, {1.0, 50, 0}}, 50},
       true,
       "the deck runs at the carrier, and load point 1 has no frequency"},
      {"a capacitance beyond SPICE",
       {{{true, 10, 1}, {false, -1e-300, 1}}, {{1.0, 50, 0}}, 50},
       false,
       "element 2: its capacitance 1.59154943091895",
       "e+293 F is beyond what SPICE computes with "
       "(1e-100 to 1e+100 F)"},
      {"an inductance beyond SPICE",
       {{{true, 1e300, 1}}, {{1.0, 50, 0}}, 50},
       false,
       "element 1: its inductance 1.59154943091895",
       "e+293 H is beyond what SPICE computes with "
       "(1e-100 to 1e+100 H)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string text, error;
    EXPECT_FALSE(exports::spice_text(test::subject_of(row.c), row.deck, text, error));
    EXPECT_EQ(error.find(row.error), 0u) << error;
    EXPECT_TRUE(error.ends_with(row.ends)) << error;
    EXPECT_EQ(text, "");
  }
  // A sweep's load of no resistance at the carrier: no R for the deck.
  test::NetworkCase c{{{true, 10, 1}}, {{1.0, 0, 35}}, 50};
  vespad::Model m = test::model_of(c);
  m.sweep = test::attached(open_at_carrier, "open.s1p");
  exports::Subject s = exports::subject_of_network(m, "net.toml");
  m.sweep = {};
  std::string text, error;
  EXPECT_TRUE(exports::spice_text(s, false, text, error)) << error;
  EXPECT_FALSE(exports::spice_text(s, true, text, error));
  EXPECT_EQ(error,
            "the load's R at the carrier 0 ohms is beyond what SPICE computes with (1e-100 to "
            "1e+100 ohms)");
}

TEST(SpiceWriters, NamesFromTheFile) {
  struct Row {
    const char* file;
    const char* name;
  } rows[] = {{"net.toml", "net"},
              {"/a/b.c/tower 2.toml", "tower_2"},
              {"2nd.toml", "n_2nd"},
              {"", "network"},
              {"-", "network"},
              {"plain", "plain"},
              {".hidden", "n__hidden"},
              {"dir.d/", "network"},
              {"m\xC3\xBC.toml", "m__"},
              {"a.b.toml", "a_b"},
              {"gnd.toml", "n_gnd"},
              {"Gnd", "n_Gnd"},
              {"gnd_2.toml", "gnd_2"},
              {"gndx.toml", "gndx"},
              {"TEMPER.toml", "n_TEMPER"},
              {"temper_1", "temper_1"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(exports::spice_name(row.file), row.name);
  }
}

// ngspice, run on the deck with a HOME and state of its own, prints the
// input impedance: a table headed "Index frequency real(v(in))
// imag(v(in))" and its row "0 F RE IM".
bool run_ngspice(const std::string& deck, Complex& z, std::string& why) {
  std::string dir = std::filesystem::temp_directory_path() / "vespad-ngspice-XXXXXX";
  if (!::mkdtemp(dir.data())) {
    why = "no temporary directory";
    return false;
  }
  const std::string cir = dir + "/deck.cir", log = dir + "/out.txt";
  test::write_bytes(cir, deck);
  std::string home = "HOME=" + dir, state = "XDG_STATE_HOME=" + dir + "/state";
  std::vector<char*> env = {home.data(), state.data()};
  std::string path = "PATH=/usr/bin:/bin";
  env.push_back(path.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::string program = "ngspice", batch = "-b";
  std::vector<char*> argv = {program.data(), batch.data(), const_cast<char*>(cir.c_str()), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "ngspice", &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  bool ran = spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0;
  std::string out = test::read_bytes(log);
  std::filesystem::remove_all(dir);
  if (!ran) {
    why = spawned != 0 ? "ngspice could not be started (tools/install-deps check installs it)"
                       : "ngspice failed:\n" + out;
    return false;
  }
  double f = 0, re = 0, im = 0;
  std::size_t head = out.find("real(v(in))");
  std::size_t row = head == std::string::npos ? head : out.find("\n0\t", head);
  if (row == std::string::npos ||
      std::sscanf(out.c_str() + row, "\n0\t%lf\t%lf\t%lf", &f, &re, &im) != 3) {
    why = "ngspice printed no input impedance:\n" + out;
    return false;
  }
  z = {re, im};
  return true;
}

TEST(SpiceDeck, NgspiceGivesTheInputImpedanceAtTheCarrier) {
  struct Row {
    std::string name;
    test::NetworkCase c;
    std::string file = "net.toml";
  };
  std::vector<Row> rows = {
      {"an L network", test::four_l_networks()[2]},
      {"a six-element ladder with losses", test::lossy_ladder()},
      // ngspice reads the word gnd, in any case, as the ground node,
      {"an L network in a file named as ngspice's ground", test::four_l_networks()[0], "GND.toml"},
      {"the ladder in a file named gnd", test::lossy_ladder(), "job/gnd.toml"},
      // and temper as the temperature: a subcircuit so named stops it.
      {"an L network in a file named as ngspice's temperature", test::four_l_networks()[1],
       "Temper.toml"}};
  for (const auto& [name, c, file] : rows) {
    SCOPED_TRACE(name);
    exports::Subject s = test::subject_of(c, file);
    Complex want = band_input_at_carrier(c, c.loads[0].freq);
    Complex got;
    std::string why;
    ASSERT_TRUE(run_ngspice(written(s, true), got, why)) << why;
    EXPECT_LE(std::abs(got - want), 1e-6 * std::abs(want)) << got << " against " << want;
  }
}

}  // namespace

namespace {

// A tank in series (its coil of Q 150), a branch across (its capacitor of
// Q 2500) and a classic coil, around a 1 MHz carrier.
vespad::Model trap_model() {
  vespad::Model m;
  m.z0 = 50;
  m.loads[0] = {1.0, 35, -12};
  m.elem_count = 3;
  vespad::ElementValue tank{ser, 0, 1.0};
  tank.two = {ElementForm::tank, 20, 1009.66, 150, 0};
  tank.react = walked_lossless_impedance(tank.two, 1.0).imag();
  vespad::ElementValue branch{par, 0, 1.0};
  branch.two = {ElementForm::branch, 12, 3000, 0, 2500};
  branch.react = walked_lossless_impedance(branch.two, 1.0).imag();
  m.elements[0] = tank;
  m.elements[1] = branch;
  m.elements[2] = {ser, 80, 1.0};
  return m;
}

}  // namespace

// Each part of a tank or a branch is an L or a C of its own, its loss a
// resistance in series with it; solved by the test's nodal reader, the
// subcircuit gives the input impedance worked by hand from L, C and Q.
TEST(SpiceSubcircuit, ATankAndABranchAreTheirCoilsAndCapacitors) {
  exports::Subject s = exports::subject_of_network(trap_model(), "trap.toml");
  std::string text = written(s, false);
  Netlist net = parsed(text, false);
  EXPECT_NE(text.find("element 1 coil Q 150, element 2 capacitor Q 2500"), std::string::npos)
      << text;
  std::vector<Netlist::Element> all = expanded(net, "in", "out");
  const long double w = 2 * std::numbers::pi_v<long double> * 1e6L;
  all.push_back({'r', "out", "l1", 35});
  all.push_back({'c', "l1", "0", 1 / (w * 12)});
  lcx got = solve(all, "in", 1e6L);
  // By hand: the coil R + jwL with R = wL / Q, the capacitor 1 / jwC.
  auto coil = [&](long double uh, long double q) {
    long double x = w * uh * 1e-6L;
    return lcx(q > 0 ? x / q : 0, x);
  };
  auto cap = [&](long double pf, long double q) {
    long double x = -1 / (w * pf * 1e-12L);
    return lcx(q > 0 ? -x / q : 0, x);
  };
  lcx z(35, -12);
  lcx zl = coil(20, 150), zc = cap(1009.66, 0);
  z += zl * zc / (zl + zc);
  lcx branch = coil(12, 0) + cap(3000, 2500);
  z = z * branch / (z + branch);
  z += lcx(0, 80);
  EXPECT_LE(std::abs(got - z), 1e-9L * std::abs(z)) << got << " against " << z;
}
