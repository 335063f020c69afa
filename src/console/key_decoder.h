// Turns the bytes a terminal sends into the PC's key codes: a byte for an
// ordinary key, 0 and the scan code for a cursor, editing or function key.
// It is fed bytes and told when time has passed, so it needs no terminal and
// no clock of its own.
#pragma once

#include <cstdint>
#include <vector>

namespace con {

// How long a lone Esc waits for the rest of a sequence before it counts as
// the Esc key.
inline constexpr int kEscDelayMs = 40;

class KeyDecoder {
 public:
  // Feeds one byte; appends to `out` the key codes that it completes.
  void feed(std::uint8_t byte, std::vector<int>& out);
  // The Esc delay has passed with no further byte: whatever is held is
  // settled (a lone Esc becomes 27; an unfinished sequence is dropped).
  void timeout(std::vector<int>& out);
  // True while bytes of an unfinished sequence are held; the reader should
  // then wait at most kEscDelayMs for the next byte before calling timeout().
  bool pending() const;

 private:
  enum class State { ground, esc, csi, ss3, string, string_esc, x10_mouse };
  State state_ = State::ground;
  std::vector<std::uint8_t> seq_;  // parameter and intermediate bytes of the sequence
  int mouse_left_ = 0;
  bool in_paste_ = false;
  void finish_csi(std::uint8_t final_byte, std::vector<int>& out);
  void finish_ss3(std::uint8_t final_byte, std::vector<int>& out);
};

}  // namespace con
