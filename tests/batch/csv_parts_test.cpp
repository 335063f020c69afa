// The CSV's blocks of the parts and the points, for a tee with losses,
// against the reference walk of support/abcd.h.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "batch/csv.h"
#include "model/model.h"
#include "pages/lossy_tee.h"
#include "support/abcd.h"

namespace {

using pages_test::reference;
using pages_test::tee;
using pages_test::Tee;
using pages_test::vswr_of;
using Rows = std::vector<std::string>;

std::vector<Rows> blocks_of(const std::string& csv) {
  std::vector<Rows> out(1);
  std::stringstream in(csv);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty())
      out.emplace_back();
    else
      out.back().push_back(line);
  }
  return out;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  std::string f;
  while (std::getline(in, f, ',')) out.push_back(f);
  if (!line.empty() && line.back() == ',') out.emplace_back();
  return out;
}

std::string fixed(int decimals, long double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(v));
  return text;
}

// The parts and points blocks of the CSV for a tee of low Q (so that the
// losses show in every figure): the reference's figures to the decimals of
// each column; the first block stays the lossless network's. Without a Q:
// no loss, 100.00 %, an empty q.
TEST(Parts, TheCsvBlocksOfPartsAndPoints) {
  Tee t = tee(90);
  for (double q : {10.0, 0.0}) {
    SCOPED_TRACE("Q " + std::to_string(q));
    vespad::Model m = pages_test::tee_model(t, q, q);
    test::RefFlow ref = reference(t, q, q, q);
    test::RefFlow lossless = reference(t, 0, 0, 0);
    std::vector<Rows> b = blocks_of(vespad::csv_text(m));
    // The parts and the points are the two blocks before the settings.
    ASSERT_GE(b.size(), 6U);
    const Rows &parts = b[b.size() - 3], &points = b[b.size() - 2];
    ASSERT_EQ(parts.size(), 4U);
    ASSERT_EQ(parts[0].rfind("element,kind,value,unit,q,", 0), 0U) << parts[0];
    std::vector<std::string> coil = fields(parts[1]), cap = fields(parts[2]);
    ASSERT_EQ(coil.size(), 13U);
    EXPECT_EQ(coil[1], "series");
    EXPECT_EQ(cap[1], "parallel");
    EXPECT_EQ(coil[4], q > 0 ? "10.0" : "");
    // The coil at the load carries the load's current; the shunt's voltage
    // is the node's.
    long double i_coil = std::abs(ref.part_current[0]);
    EXPECT_EQ(coil[5], fixed(1, ref.part_loss_w[0]));
    EXPECT_EQ(coil[6], fixed(3, i_coil));
    EXPECT_EQ(coil[9], fixed(1, std::sqrt(2.0L) * i_coil * t.arm));
    EXPECT_EQ(coil[12], fixed(3, i_coil * i_coil * t.arm / 1000));
    EXPECT_EQ(cap[5], fixed(1, ref.part_loss_w[1]));
    EXPECT_EQ(cap[6], fixed(3, std::abs(ref.part_current[1])));

    ASSERT_EQ(points.size(), 2U);
    std::vector<std::string> point = fields(points[1]);
    ASSERT_EQ(point.size(), 12U);
    EXPECT_EQ(point[2], fixed(2, ref.z_in.real()));
    // Near 0 either walk may round to a sign of its own: the value, then.
    EXPECT_NEAR(std::stod(point[3]), static_cast<double>(ref.z_in.imag()), 0.0051);
    EXPECT_EQ(point[4], fixed(2, vswr_of(ref.z_in, 50)));
    EXPECT_EQ(point[5], fixed(2, 100 * ref.p_load / ref.p_in));
    EXPECT_EQ(point[6], fixed(1, ref.p_in - ref.p_load));
    EXPECT_EQ(point[7], fixed(3, std::abs(ref.i_in)));
    EXPECT_EQ(point[8], fixed(3, std::abs(ref.i_load)));
    EXPECT_EQ(point[9], fixed(1, std::abs(ref.v_load)));
    if (q == 0) {
      EXPECT_EQ(point[5], "100.00");
      EXPECT_EQ(point[6], "0.0");
    }
    // The data screen's VSWR in the first block: the lossless network's.
    EXPECT_EQ(fields(b[0][1])[4], fixed(2, vswr_of(lossless.z_in, 50)));
  }
}

}  // namespace
