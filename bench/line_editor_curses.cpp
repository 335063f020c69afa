// A plain curses line editor, the baseline for the cost of a key: it takes
// the terminal as vespad does, shows one line of text with a prompt, and
// for every key read (one getch each) edits the line and refreshes. Enter
// shows the line entered on the row above and starts a new one, Backspace
// erases, Ctrl+D ends it. term_bench feeds it
// the same keys as vespad.
#include <curses.h>

#include <clocale>
#include <string>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  nonl();
  const char* prompt = "ENTER A VALUE: ";
  std::string line;
  mvaddstr(23, 0, prompt);
  refresh();
  for (;;) {
    int k = getch();
    if (k == ERR || k == 4) break;
    if (k == '\r' || k == '\n') {
      mvaddstr(22, 0, line.c_str());
      clrtoeol();
      line.clear();
    } else if (k == 8 || k == 127 || k == KEY_BACKSPACE) {
      if (!line.empty()) line.pop_back();
    } else if (k >= 32 && k < 127 && line.size() < 60) {
      line += static_cast<char>(k);
    }
    mvaddstr(23, 0, prompt);
    addstr(line.c_str());
    clrtoeol();
    refresh();
  }
  endwin();
  return 0;
}
