// The session reader on any bytes: the text (the owed-save line, the owed
// file's stamp, then the network) either refused with a position and no
// control character of the file, or a model, an owed FILE and its stamp
// that the writer gives back as they were;
// and the same bytes as a file name, which is a session's only when it
// names back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/model.h"
#include "store/document.h"
#include "store/session_files.h"
#include "text/escape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::int64_t ms = 0;
  long pid = 0;
  if (store::parse_session_name(text, ms, pid) && store::session_name(ms, pid) != text)
    std::abort();

  vespad::Model model;
  std::string owed, stamp, error;
  if (!store::parse_session(text, "s.toml", model, owed, error, &stamp)) {
    if (error.rfind("s.toml:", 0) != 0 || text::escaped(error) != error) std::abort();
    return 0;
  }
  if (!stamp.empty() && (owed.empty() || !store::valid_file_stamp(stamp))) std::abort();
  std::string written = store::session_text(model, owed, stamp);
  vespad::Model back;
  std::string owed_back, stamp_back;
  if (!store::parse_session(written, "s.toml", back, owed_back, error, &stamp_back)) std::abort();
  if (!(back == model) || owed_back != owed || stamp_back != stamp ||
      store::session_text(back, owed_back, stamp_back) != written)
    std::abort();
  return 0;
}
