// The least a curses program can do: take the terminal, draw one line, wait
// for a key, give the terminal back. term_bench measures its start-up beside
// the program's.
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  mvaddstr(0, 0, "one line of text, ready");
  refresh();
  getch();
  endwin();
  return 0;
}
