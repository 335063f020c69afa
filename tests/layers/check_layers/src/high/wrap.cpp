#include <curses.h>
#include <ncursesw/term.h>
