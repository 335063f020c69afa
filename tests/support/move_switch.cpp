#include "support/move_switch.h"

#include <dlfcn.h>

#include <cerrno>

namespace {
bool g_unlink_fails = false;
int g_rename_fails_with = 0;  // 0: renameat2 works
}  // namespace

// Found before the C library's by the dynamic linker, for every caller in
// the program (the code under test is linked in statically).
extern "C" int unlink(const char* path) {
  if (g_unlink_fails) {
    errno = EIO;
    return -1;
  }
  using Unlink = int (*)(const char*);
  static Unlink real = reinterpret_cast<Unlink>(::dlsym(RTLD_NEXT, "unlink"));
  return real(path);
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned int flags) {
  if (g_rename_fails_with != 0) {
    errno = g_rename_fails_with;
    return -1;
  }
  using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);
  static Renameat2 real = reinterpret_cast<Renameat2>(::dlsym(RTLD_NEXT, "renameat2"));
  return real(from_dir, from, to_dir, to, flags);
}

namespace test {

UnlinkFails::UnlinkFails() {
  g_unlink_fails = true;
}
UnlinkFails::~UnlinkFails() {
  g_unlink_fails = false;
}
RenameFails::RenameFails(int err) {
  g_rename_fails_with = err;
}
RenameFails::~RenameFails() {
  g_rename_fails_with = 0;
}

}  // namespace test
