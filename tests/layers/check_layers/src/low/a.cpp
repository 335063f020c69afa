#include "low/a.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "high/b.h"
