#include "console/hard_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/cp437.h"

namespace con {
namespace {

// UTF-8 of a code point below U+10000.
std::string utf8_encode(std::uint16_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace

std::string hard_copy_text(const Screen& s) {
  std::string text;
  text.reserve(kRows * (kCols + 1) + 1);
  for (int r = 1; r <= kRows; ++r) {
    // Blanks (and code 0, which shows as one) at the end of a row are dropped.
    int last = kCols;
    while (last >= 1 && (s.at(last, r).ch == ' ' || s.at(last, r).ch == 0)) --last;
    for (int c = 1; c <= last; ++c) {
      std::uint16_t code = s.at(c, r).ch;
      if (code >= 32 && code < 127)
        text += static_cast<char>(code);
      else if (code >= kFirstUnicodeCode)
        text += utf8_encode(code);
      else
        text += cp437_utf8(static_cast<std::uint8_t>(code));
    }
    text += '\n';
  }
  text += '\f';
  return text;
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
