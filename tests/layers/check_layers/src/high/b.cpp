#include <curses.h>
#include <ncursesw/term.h>
#include <sys/stat.h>

#include <fstream>

#include "low/a.h"
#include "top.h"
