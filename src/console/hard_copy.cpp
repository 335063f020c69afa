#include "console/hard_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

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

Screen with_footer(const Screen& s, const std::string& footer) {
  Screen copy = s;
  const std::vector<std::uint16_t> cells = text::cells_of_utf8(footer, '?');
  for (int c = 1; c <= kCols; ++c) {
    // The last column stays blank, as on the screen's own row 25.
    std::size_t k = static_cast<std::size_t>(c - 1);
    std::uint16_t code = ' ';
    if (c < kCols && k < cells.size()) code = cells[k];
    copy.at(c, kRows) = Cell{code, kDefaultAttr};
  }
  return copy;
}

bool append_hard_copy(const Screen& s, const std::string& path) {
  // O_NOFOLLOW: a symbolic link planted at the path is refused, not followed.
  // O_NONBLOCK: a FIFO at the path must not hang the program in open().
  // A file made here is removed again when the copy cannot be written, so
  // that a failed first copy leaves no empty file behind.
  const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  bool made = false;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
    made = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), flags);  // made meanwhile
  }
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
  if (!ok && made) {
    // Still the file made here, and empty: no one else has used it.
    struct stat now, at_path;
    if (::fstat(fd, &now) == 0 && now.st_size == 0 && ::lstat(path.c_str(), &at_path) == 0 &&
        at_path.st_dev == now.st_dev && at_path.st_ino == now.st_ino)
      ::unlink(path.c_str());
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace con
