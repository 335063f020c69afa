#include <curses.h>

#include <fstream>

#include "high/b.h"
