// Turns the bytes a terminal sends into the PC's key codes: a byte for an
// ordinary key, 0 and the scan code for a cursor, editing or function key.
// It is fed bytes and told when time has passed, so it needs no terminal and
// no clock of its own.
//
// What it does with the bytes (the reasons are in key_decoder.cpp):
// - a known sequence (cursor, editing and function keys in their normal,
//   application and "n ~" forms, the keypad in application mode) becomes the
//   PC's code; any other escape sequence or string is swallowed whole;
// - a lone Esc becomes 27 when timeout() says the delay has passed;
// - Esc followed at once by a key (Alt+key) is that key alone;
// - NUL is Ctrl+@ (0, 3); DEL and ^H are Backspace (8); CR and LF are Enter
//   (13); every other byte, 128 to 255 included, is its own code;
// - text pasted between bracketed-paste markers is dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace con {

// How long a lone Esc waits for the rest of a sequence before it counts as
// the Esc key.
inline constexpr int kEscDelayMs = 40;

class KeyDecoder {
 public:
  // The most parameter and intermediate bytes of a sequence that are kept;
  // a longer sequence is still swallowed up to its final byte.
  static constexpr std::size_t kMaxHeld = 16;
  // A paste whose end marker never comes is given up after this many
  // timeouts in a row with no byte in between (about a second).
  static constexpr int kPasteIdleTimeouts = 25;

  // Feeds one byte; appends to `out` the key codes that it completes.
  void feed(std::uint8_t byte, std::vector<int>& out);
  // The Esc delay has passed with no further byte: whatever is held is
  // settled (a lone Esc becomes 27; an unfinished sequence is dropped).
  void timeout(std::vector<int>& out);
  // True while bytes of an unfinished sequence are held, or while a paste is
  // being dropped; the reader should then wait at most kEscDelayMs for the
  // next byte before calling timeout().
  bool pending() const;
  // How many bytes of the current sequence are held (at most kMaxHeld).
  std::size_t held() const { return held_; }

 private:
  enum class State {
    ground,
    esc,         // after ESC
    csi,         // after ESC [
    linux_fkey,  // after ESC [ [ (the Linux console's F1 to F5)
    ss3,         // after ESC O
    string,      // inside OSC, DCS, APC, PM or SOS, up to BEL or ST
    string_esc,  // ESC inside a string: ST if '\' follows
    x10_mouse,   // after ESC [ M: three raw bytes follow
  };
  State state_ = State::ground;
  std::array<std::uint8_t, kMaxHeld> seq_{};  // parameter and intermediate bytes
  std::size_t held_ = 0;
  bool overflow_ = false;  // the sequence had more bytes than seq_ holds
  int mouse_left_ = 0;
  bool in_paste_ = false;
  int paste_idle_ = 0;

  void ground(std::uint8_t byte, std::vector<int>& out);
  void after_esc(std::uint8_t byte, std::vector<int>& out);
  void hold(std::uint8_t byte);
  void start_sequence(State state);
  void settle();
  void finish_csi(std::uint8_t final_byte, std::vector<int>& out);
  void finish_ss3(std::uint8_t final_byte, std::vector<int>& out);
  void emit(int code, std::vector<int>& out) const;
  void emit_ext(int scan_code, std::vector<int>& out) const;
};

}  // namespace con
