#include "support/flock_switch.h"

#include <dlfcn.h>
#include <sys/file.h>

#include <cerrno>

namespace {
int g_fail_with = 0;  // 0: flock works
}

// Found before the C library's by the dynamic linker, for every caller in
// the program (the code under test is linked in statically).
extern "C" int flock(int fd, int operation) {
  if (g_fail_with != 0) {
    errno = g_fail_with;
    return -1;
  }
  using Flock = int (*)(int, int);
  static Flock real = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
  return real(fd, operation);
}

namespace test {

FlockFails::FlockFails(int err) {
  g_fail_with = err != 0 ? err : ENOLCK;
}
FlockFails::~FlockFails() {
  g_fail_with = 0;
}

}  // namespace test
