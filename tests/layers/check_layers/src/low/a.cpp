#include "low/a.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "high/b.h"

// A pi of its own (but not in a comment: 3.14159 here is fine).
constexpr double kTurn = 2 * 3.14159265358979323846;
