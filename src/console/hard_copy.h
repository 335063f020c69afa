// The hard copy of the screen that Ctrl+P makes, standing in for the PC's
// print-screen key.
#pragma once

#include <string>

#include "console/screen.h"

namespace con {

// The screen as 25 lines of UTF-8 text, trailing blanks trimmed, each ended
// by a line feed, and a form feed after the last.
std::string hard_copy_text(const Screen& s);

// Appends hard_copy_text(s) to the file at `path`: opened for appending,
// created with mode 0644, never through a symbolic link. False on any failure;
// an append that fails part way is cut back off, so the file is left as it
// was. SIGXFSZ must be ignored for a file size limit to fail the write
// instead of killing the process.
bool append_hard_copy(const Screen& s, const std::string& path);

}  // namespace con
