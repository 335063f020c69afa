// The least a terminal must be sent for each step of term_bench's session:
// runs the program on the scripted backend with the same keys and, for each
// step (one argument: the keys typed), counts the cells that changed from
// the screen before the step to the screen after it, and the bytes of their
// text in UTF-8. The first step is compared with a blank screen.
//
// Usage: screen_steps KEYS... ; prints "cells bytes" for each step.
#include <cstdio>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/console.h"
#include "console/render.h"
#include "model/network.h"
#include "recording_backend.h"
#include "screen/main_menu.h"

using bench::RecordingBackend;
using bench::utf8_bytes;

int main(int argc, char** argv) {
  std::vector<int> codes;
  std::vector<std::size_t> ends;  // keys typed when each step is done
  for (int a = 1; a < argc; ++a) {
    for (const char* p = argv[a]; *p; ++p) codes.push_back(static_cast<unsigned char>(*p));
    ends.push_back(codes.size());
  }
  con::set_hard_copy_path("");
  RecordingBackend backend(codes);
  try {
    vespad::run(backend);
  } catch (const con::InputEnded&) {
  }
  con::detach();
  con::Screen previous;  // blank
  for (std::size_t end : ends) {
    const con::Screen& now = backend.before_key(end);
    std::size_t cells = 0, bytes = 0;
    for (int r = 1; r <= con::kRows; ++r)
      for (int c = 1; c <= con::kCols; ++c)
        if (!(now.at(c, r) == previous.at(c, r))) {
          ++cells;
          bytes += utf8_bytes(con::cell_glyph(now.at(c, r).ch, true));
        }
    std::printf("%zu %zu\n", cells, bytes);
    previous = now;
  }
  return 0;
}
