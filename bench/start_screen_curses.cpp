// vespad's start screen drawn by a plain curses program, the baseline for
// start-up: it takes the terminal, rings twice as vespad does, draws the
// same 25 rows (the key bar on the last), puts the cursor where vespad's
// is, and waits for a key.
#include <curses.h>

#include <clocale>

namespace {

const char* const kRows[] = {
    "VESPAD         ++++ Calculate RF Networks by TRIAL & ERROR ++++",
    "",
    "LABEL:",
    "",
    " Network: <LOAD><INPUT>",
    "+- ELEM # -+--- 1  ---+--- 2  ---+--- 3  ---+--- 4  ---+--- 5  ---+--- 6  ---+",
    "| Ser/Par  |          |          |          |          |          |          |",
    "+- XL/XC  -+---    ---+---    ---+---    ---+---    ---+---    ---+---    ---|",
    "|  React.  |          |          |          |          |          |          |",
    "+----------+----------+----------+----------+----------+----------+----------+",
    "|  Freq.   |          |          |          |          |          |          |",
    "+----------+----------+----------+----------+----------+----------+----------+",
    "|  Value   |          |          |          |          |          |          |",
    "+----------+----------+----------+----------+----------+----------+----------+",
    " Network Input and Load Impedance:",
    "+----------+----------+----------+---------------------+----------+----------+",
    "| Freq(mHz)| - R -- LOAD  -- X - | - INPUT --- PHASE - | - R -- INPUT -- X - |",
    "| .5 - 500 |.01 - 10K | 0 - 10K  |   VSWR   |  SHIFT   |   OHMS   |   OHMS   |",
    "+----------+----------+----------+----------+----------+----------+----------+",
    "|          |          |          |          |          |          |          |",
    "|          |          |          |          |          |          |          |",
    "|          |          |          |          |          |          |          |",
    "+----------+----------+----------+----------+----------+----------+----------+",
    "EDIT NETWORK <E>lements, <L>oads, <R>ead info, <S>tart-over, or <Q>uit: < >",
};

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  nonl();
  beep();
  beep();
  int r = 0;
  for (const char* row : kRows) mvaddstr(r++, 0, row);
  // Row 25, the key bar: each key's name in reverse video.
  mvaddstr(24, 0, "F1 ");
  attron(A_REVERSE);
  addstr("Help");
  attroff(A_REVERSE);
  addstr("  ^P ");
  attron(A_REVERSE);
  addstr("Print");
  attroff(A_REVERSE);
  move(23, 73);
  refresh();
  getch();
  endwin();
  return 0;
}
