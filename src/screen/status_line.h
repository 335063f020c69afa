// Row 25, the status line: at rest a key bar naming the commands that work
// where the user is (row 24's prompt names the letters); after an event a
// notice (why a value was refused, that a hard copy was appended, that
// results need Z0) that stays until the next key, when the row goes back to
// what it showed before. Row 25 is written cell by cell and never past
// column 79, so nothing on it can wrap or scroll the screen.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "console/console.h"

namespace vespad {

// Where the user is, for the key bar.
enum class Place {
  main_menu,  // the main menu
  elements,   // the element sub-menu
  loads,      // the load sub-menu
  entry,      // inside a typed value or a one-key prompt
};

// Makes the status line afresh (no notice, none queued, no standing
// notice, the document "no file") and returns what the console is to tell
// it, for con::attach: a notice goes at the next key, a refused paste says
// why, a hard copy is reported and gets its dated row 25. run() calls it
// once per run, as it attaches the console and before the session begins.
con::StatusListener& attach_status_line();

// How many notices wait for the keys after the one showing; older ones go.
inline constexpr std::size_t kMaxQueuedNotices = 3;

// Shows `text` (PC codes, cut at column 79) on row 25 until the next key.
// Where several notices fall on one key, the standing notice keeps the row
// if it is among them, the newest otherwise; the others wait, and one
// follows at each key after it, newest first.
void show_notice(const std::string& text);
bool notice_showing();

// Shows how a long task goes (the fit's best so far) on row 25: each takes
// the place of the last and none is queued, a notice shown meanwhile takes
// its place, and end_progress() takes it away when the task ends, the row
// going back to what it showed before.
void show_progress(const std::string& text);
void end_progress();
// How many notices since the program started were wider than row 25 and
// lost their end there, and the last of them: none should be (every unit
// test checks it).
std::size_t notices_cut();
const std::string& last_notice_cut();

// Writes the notice showing (if any) on row 25 again, after a page was drawn
// over it.
void show_notice_again();

// A warning that stands in for the key bar until it is set to "" (the work
// not saved): unlike a notice it outlasts the next key.
void set_standing_notice(std::string text);

// Shows the key bar for `place` on row 25 (or the standing notice); while a
// notice shows, the bar comes back in its place at the next key.
void show_key_bar(Place place);
// The bar's text for `place`, at most 79 columns.
std::string key_bar_text(Place place);

// The notice when results cannot show because Z0 is not set: it names the
// keys that set Z0 from `place`.
std::string results_need_z0_text(Place place);

// The open document's name for the hard copy's row 25; "no file" until set.
// The name is UTF-8; what the screen cannot show shows as '?'.
void set_document_name(std::string name);

// The hard copy's row 25, in UTF-8: "vespad VERSION · NAME · DATE", the
// dot being PC code 250's, the date "YYYY-MM-DD HH:MM UTC". The name shows
// as row 2 shows it (what the screen cannot show as '?'); a long one is
// shortened from the left with "..." so the text keeps to 79 characters.
std::string hard_copy_footer(std::time_t when);
// The same for the document named `document`.
std::string hard_copy_footer(const std::string& document, std::time_t when);
// The time a hard copy is dated with: SOURCE_DATE_EPOCH when it is set to a
// valid value (decimal digits only, a time the calendar can show), the
// clock otherwise.
std::time_t hard_copy_time();

}  // namespace vespad
