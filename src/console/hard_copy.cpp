#include "console/hard_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "text/screen_text.h"
#include "text/utf8.h"

namespace con {

std::string hard_copy_text(const Screen& s) {
  std::string out;
  out.reserve(kRows * (kCols + 1) + 1);
  for (int r = 1; r <= kRows; ++r) {
    // Blanks (and code 0, which shows as one) at the end of a row are dropped.
    int last = kCols;
    while (last >= 1 && (s.at(last, r).ch == ' ' || s.at(last, r).ch == 0)) --last;
    for (int c = 1; c <= last; ++c) text::append_utf8(out, text::cell_glyph(s.at(c, r).ch));
    out += '\n';
  }
  out += '\f';
  return out;
}

bool append_hard_copy(const Screen& s, const std::string& path) {
  // O_NOFOLLOW: a symbolic link planted at the path is refused, not followed.
  // O_NONBLOCK: a FIFO at the path must not hang the program in open().
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                  0644);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // What the file held before: a write that fails part way (a full disk, the
  // file size limit) is cut back to it, so that the next copy does not start
  // in the middle of a broken page.
  const off_t size_before = st.st_size;
  const std::string text = hard_copy_text(s);
  const char* p = text.data();
  std::size_t left = text.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (!ok && left < text.size()) {
    // Best effort: if even this fails, there is nothing better to do.
    [[maybe_unused]] int cut = ::ftruncate(fd, size_before);
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace con
