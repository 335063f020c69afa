/*
 * Draws one screen of figures about other carriers on the same tower, all taken from a single
 * band::stations_of call on the model. The upper table has a row for each carrier, with warnings
 * below it for those close in frequency; the lower one has a row for each part, with its current
 * and voltage from every carrier and its combined rating. Both tables build their lines from
 * fixed-width fields, so a changed width must be matched in the headings. Without figures or
 * without other carriers, a short message replaces the tables.
 */
#include "pages/stations_page.h"

#include <cmath>
#include <string>

#include "band/other_carrier.h"
#include "console/console.h"
#include "pages/page_text.h"

namespace vespad {
namespace {

constexpr int kCarrierRow = 5;  // the first carrier's row
// Carriers 1 to 3 fill rows 5 to 7 and their notes rows 9 to 11; row 12 holds the parts table's
// title.
constexpr int kNotesRow = 9;
constexpr int kPartsRow = 13;  // the parts' heads; their rows below
constexpr int kLastRow = 23;
constexpr std::uint8_t kWarnAttr = 0x0E;  // yellow: a warning

// An infinite figure shows as a word: OPEN when positive, LOST when negative. The width must be at
// least 4, or the count of spaces wraps around.
std::string db_text(double db, int width) {
  if (std::isinf(db))
    return std::string(static_cast<std::size_t>(width - 4), ' ') + (db > 0 ? "OPEN" : "LOST");
  return fit_number(db, width, 1);
}

// Who gives the most of a part's rating: this station or carrier k.
std::string who(int k) {
  return k == 0 ? "o" : std::to_string(k);
}

void draw_carriers(con::Screen& s, const band::StationsView& v) {
  put_at(s, 1, 3,
         " #  CARRIER    TOWER, OHMS    FROM  BESIDE THE TOWER     REJECTION, dB     1% C");
  put_at(s, 1, 4,
         "        MHz        R        X              R        X   -10k     f  +10k     dB");
  int row = kCarrierRow;
  int note = kNotesRow;
  // The row advances in the loop header, so a carrier skipped by continue still uses up its row
  // and carrier k stays on row 5 + k.
  for (std::size_t k = 0; k < v.carriers.size(); ++k, ++row) {
    const band::StationFigures& c = v.carriers[k];
    std::string line =
        con::format(" %d ", static_cast<int>(k) + 1) + fit_number(c.value.freq_mhz, 8, 3);
    if (!c.has_tower) {
      put_at(s, 1, row,
             line + "  no tower impedance there: give R and X (" + std::to_string(k + 1) + ")");
      continue;
    }
    line += " " + fit_number(c.fig.z_tower.real(), 8, 2) + " " +
            fit_number(c.fig.z_tower.imag(), 8, 2) + (c.from_sweep ? " sweep" : " given");
    // Both branches add 19 characters, which keeps the rejection columns in place.
    if (c.fig.z_beside.open)
      line += "              OPEN ";
    else
      line += " " + fit_number(c.fig.z_beside.z.real(), 8, 1) + " " +
              fit_number(c.fig.z_beside.z.imag(), 8, 1) + " ";
    line += db_text(c.fig.rejection_low_db, 6) + db_text(c.fig.rejection_db, 6) +
            db_text(c.fig.rejection_high_db, 6) + db_text(c.fig.drift_db, 7);
    put_at(s, 1, row, line);
    // Notes are packed from row 9 in carrier order, and the limit of three keeps them off row 12.
    // A carrier without a tower impedance has left the loop body by now and gets none.
    if (c.close && note <= kNotesRow + 2) {
      // From MHz to kHz: 1.090 against 1.000 gives 90.
      double apart_khz = std::fabs(c.value.freq_mhz - v.own_mhz) * 1000;
      put_at(s, 1, note++,
             con::format(" %d is %.0f kHz from this carrier (10 %% or 120 kHz): the traps lose "
                         "%.1f %% here",
                         static_cast<int>(k) + 1, apart_khz, v.trap_loss_pct),
             kWarnAttr);
    }
  }
}

// The columns: the part in 4, this carrier's current and peak voltage in
// 7 each, then each other carrier's alike; the rating from column 62.
constexpr int kOwnCol = 5, kCarrierWidth = 14, kRatedCol = 62;

void draw_parts(con::Screen& s, const band::StationsView& v) {
  put_at(s, 1, kPartsRow - 1,
         "EACH PART FROM EACH CARRIER AT ITS POWER, AND RATED FOR ALL OF THEM TOGETHER");
  put_at(s, 1, kPartsRow, "EL");
  // The offsets end each heading on its field's last column. For OWN, col is 4: "I A" ends at 11
  // and "V PEAK" at 18, as do the 7-wide fields that start at 5 and 12.
  auto heads = [&](int col, const std::string& name) {
    put_at(s, col + 6, kPartsRow, name);
    put_at(s, col + 5, kPartsRow + 1, "I A");
    put_at(s, col + 9, kPartsRow + 1, "V PEAK");
  };
  heads(kOwnCol - 1, "OWN");
  // This carrier and three others take columns 5 to 60, just short of the rating at 62; a fourth
  // would run into it.
  for (std::size_t k = 0; k < v.carriers.size(); ++k)
    heads(kOwnCol - 1 + kCarrierWidth * (static_cast<int>(k) + 1),
          con::format("#%d", static_cast<int>(k) + 1));
  put_at(s, kRatedCol + 3, kPartsRow, "RATED");
  put_at(s, kRatedCol + 3, kPartsRow + 1, "I A  V PEAK");
  put_at(s, kRatedCol + 15, kPartsRow, "MOST");
  put_at(s, kRatedCol + 15, kPartsRow + 1, "V/I");
  int row = kPartsRow + 2;
  for (const band::PartRow& r : v.parts) {
    // Rows 15 to 23 hold nine parts; further ones are not drawn.
    if (row > kLastRow) break;
    // Four characters for a one-digit element, so the figures start at kOwnCol. Part 'X' prints as
    // a blank, leaving the number alone.
    std::string line = con::format("%d %c ", r.element, r.part == 'X' ? ' ' : r.part);
    line += fit_number(r.own.i_rms, 7, 2) + fit_number(r.own.v_peak, 7, 0);
    // Figures match the headings by position only, so others must be in the order of v.carriers.
    for (const band::PartLoad& o : r.others)
      line += fit_number(o.i_rms, 7, 2) + fit_number(o.v_peak, 7, 0);
    put_at(s, 1, row, line);
    // The ratings run current then voltage, but the pair after them is voltage first: "o/2" means
    // this carrier gives most of the voltage and carrier 2 most of the current.
    put_at(s, kRatedCol, row,
           fit_number(r.rating.i_rating, 6, 2) + fit_number(r.rating.v_rating, 8, 0) + " " +
               who(r.rating.dominant_v) + "/" + who(r.rating.dominant_i));
    ++row;
  }
}

}  // namespace

void draw_stations_page(con::Screen& s, const Model& m) {
  blank_screen(s);
  band::StationsView v = band::stations_of(m);
  std::string title = "OTHER STATIONS ON THE TOWER";
  // This test comes before any figure of v is used; the title then stands without frequency and
  // power.
  if (!v.why_not.empty()) {
    put_at(s, 1, 1, title);
    put_at(s, 1, 3, v.why_not);
    return;
  }
  title +=
      con::format("   this carrier %.3f MHz at %.4g kW   Z0 %.1f", v.own_mhz, m.power_kw, m.z0);
  put_at(s, 1, 1, title);
  if (v.carriers.empty()) {
    put_at(s, 1, 3, "No other carrier: 1, 2 or 3 names one (its frequency, the tower there,");
    put_at(s, 1, 4, "its power).");
    return;
  }
  draw_carriers(s, v);
  draw_parts(s, v);
}

}  // namespace vespad
