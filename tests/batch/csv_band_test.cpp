// The CSV of the band about the carrier, against the band's own figures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "band/band.h"
#include "band/measured_load.h"
#include "band/model_band.h"
#include "batch/csv.h"
#include "measure/sweep.h"
#include "model/model.h"
#include "pages/band_fixture.h"
#include "support/sweep_read.h"

namespace {

using namespace vespad;

// The CSV's band blocks: a row for the carrier and each offset below and
// above, told apart by their headers; outside a sweep, empty figures.
TEST(BandCsv, TheBandAndItsSymmetryAsScriptsReadThem) {
  vespad::Model m = pages_test::tower_model();
  m.line_degrees = 45;
  std::string csv = csv_text(m);
  // The position of this header is kept so that the carrier's and the offsets' rows are looked for
  // after it, not in an earlier block.
  std::size_t at = csv.find(
      "offset_khz,freq_mhz,load_r_ohms,load_x_ohms,in_r_ohms,in_x_ohms,vswr,"
      "load_from,vswr_tx,limit_vswr,limit_ratio,pass\r\n");
  ASSERT_NE(at, std::string::npos) << csv;
  // The input's impedance and the VSWRs are taken from the band code itself, so this checks the
  // CSV's columns and rounding, not that arithmetic.
  band::Figures f = band::compute(band::parts_of_network(m), band::load_model_of_network(m), 1.0,
                                  50, band::settings_of_network(m));
  char want[200];
  // The load is a straight line through the two points checked below: 35 - j7.2 at -10 kHz and 36
  // + j0 at the carrier give 36 - 1.5 = 34.50 and -7.2 * 1.5 = -10.80 at -15 kHz.
  std::snprintf(
      want, sizeof want, "-15.000,0.985000,34.50,-10.80,%.2f,%.2f,%.3f,extrapolated,%.3f,,,\r\n",
      f.points[0].z_in.real(), f.points[0].z_in.imag(), f.points[0].vswr, f.points[0].vswr_tx);
  EXPECT_NE(csv.find(want, at), std::string::npos) << want;
  EXPECT_NE(csv.find("\r\n0.000,1.000000,36.00,0.00,", at), std::string::npos);
  EXPECT_NE(csv.find("\r\n-10.000,0.990000,35.00,-7.20,", at), std::string::npos);
  // The leading CRLF keeps 10.000 from matching the tail of -10.000.
  std::snprintf(want, sizeof want, "\r\n10.000,%.3f,%.3f,%.4f,%.4f\r\n", f.symmetry[1].vswr_below,
                f.symmetry[1].vswr_above, f.symmetry[1].symmetry, f.symmetry[1].symmetry_tx);
  EXPECT_NE(csv.find("offset_khz,vswr_below,vswr_above,symmetry,symmetry_tx\r\n"),
            std::string::npos);
  EXPECT_NE(csv.find(want), std::string::npos) << want;
  // The settings stay last.
  EXPECT_LT(csv.find("offset_khz,vswr_below"), csv.find("label,z0_ohms"));

  measure::Sweep sweep;
  std::string error;
  // The sweep reaches only 8 kHz either side of 1 MHz, so the carrier lies within it and 15 kHz
  // lies outside.
  ASSERT_TRUE(test::read_into(
      sweep, error, measure::read_sweep("# MHz Z RI R 1\n0.992 35 -5\n1.008 37 5\n", "t.s1p")));
  m.sweep = test::attached(sweep, "t.s1p");
  m.line_degrees = 0;
  csv = csv_text(m);
  EXPECT_NE(csv.find("\r\n-15.000,0.985000,,,,,,outside,,,,\r\n"), std::string::npos) << csv;
  // A symmetry row needs the VSWR on both sides; with neither, its offset stands alone.
  EXPECT_NE(csv.find("\r\n15.000,,,,\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",measured,"), std::string::npos);
  m.sweep = {};
}

}  // namespace
