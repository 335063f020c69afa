// The hard copy of the screen that Ctrl+P makes, standing in for the PC's
// print-screen key.
#pragma once

#include <string>

#include "console/screen.h"

namespace con {

// The screen as 25 lines of UTF-8 text, trailing blanks trimmed, each ended
// by a line feed, and a form feed after the last.
std::string hard_copy_text(const Screen& s);

// `s` with `footer` (UTF-8, what the screen cannot show as '?') on row 25
// in place of what it shows there, the last column left blank as on the
// screen's own row 25: the screen a hard copy is made of.
Screen with_footer(const Screen& s, const std::string& footer);

// Appends hard_copy_text(s) to the file at `path`: opened for appending,
// created with mode 0644, never through a symbolic link. False on any failure;
// an append that fails part way is cut back off, so the file is left as it
// was. SIGXFSZ must be ignored for a file size limit to fail the write
// instead of killing the process.
bool append_hard_copy(const Screen& s, const std::string& path);

}  // namespace con
