// Turns the bytes a terminal sends into the PC's key codes: a byte for an
// ordinary key, 0 and the scan code for a cursor, editing or function key.
// It is fed bytes and told when time has passed, so it needs no terminal and
// no clock of its own.
//
// What it does with the bytes (the reasons are in key_decoder.cpp):
// - a known sequence (cursor, editing and function keys in their normal,
//   application and "n ~" forms, the keypad in application mode) becomes the
//   PC's code; any other escape sequence or string is swallowed whole;
// - a lone Esc becomes 27 when timeout() says the delay has passed; for
//   about half a second after that, '[' or 'O' and a valid tail are still
//   read as a sequence (a slow link split it), never as letters;
// - Esc followed at once by a key (Alt+key) is that key alone, except that
//   Alt+1 to Alt+7 are F1 to F7;
// - NUL is Ctrl+@ (0, 3); DEL and ^H are Backspace (8); CR and LF are Enter
//   (13); every other byte below 128 is its own code;
// - bytes 128 to 255 are their own codes, or, once set_utf8(true) says the
//   terminal speaks UTF-8, each UTF-8 character becomes its PC code (128 to
//   255), '-' for the minus sign and the en and figure dashes, or
//   key::kUnshowable;
// - text pasted between bracketed-paste markers comes out between
//   key::kPasteBegin and key::kPasteEnd, cut at its first line break, without
//   control characters other than the tab and at most kMaxPastedCodes long.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "text/utf8.h"

namespace con {

// How long a lone Esc waits for the rest of a sequence before it counts as
// the Esc key.
inline constexpr int kEscDelayMs = 40;

class KeyDecoder {
 public:
  // The most parameter and intermediate bytes of a sequence that are kept;
  // a longer sequence is still swallowed up to its final byte.
  static constexpr std::size_t kMaxHeld = 16;
  // A paste whose end marker never comes is ended after this many timeouts
  // in a row with no byte in between (about a second).
  static constexpr int kPasteIdleTimeouts = 25;
  // How long after an Esc (or a cut sequence) timed out the rest of its
  // sequence is still taken as such, in timeouts: about half a second.
  static constexpr int kLateTailTimeouts = 500 / kEscDelayMs;
  // The most codes of pasted text delivered between the paste markers.
  static constexpr int kMaxPastedCodes = 256;

  // Whether the terminal's bytes are UTF-8 (off until told).
  void set_utf8(bool on) { utf8_ = on; }

  // Feeds one byte; appends to `out` the key codes that it completes.
  void feed(std::uint8_t byte, std::vector<int>& out);
  // Call when kEscDelayMs have passed with no byte while pending(): a lone
  // Esc becomes 27; an unfinished sequence waits a little longer for its
  // tail (kLateTailTimeouts calls) and is then dropped; an unfinished string
  // is dropped; a paste ends after kPasteIdleTimeouts calls.
  void timeout(std::vector<int>& out);
  // True while bytes of an unfinished sequence are held, while a late tail
  // may still come, or while a paste is open; the reader should then wait at
  // most kEscDelayMs for the next byte before calling timeout().
  bool pending() const;
  // How many bytes of the current sequence are held (at most kMaxHeld).
  std::size_t held() const { return held_; }
  // The characters typed or pasted as UTF-8 among the codes appended to
  // `out` since the last call (`out` then empty): each code's index in
  // `out` and the character's code point, which the code may not show (a
  // look-alike's PC code, key::kUnshowable). A path is typed as it is.
  std::vector<std::pair<std::size_t, char32_t>> take_typed() { return std::exchange(typed_, {}); }

 private:
  enum class Phase {
    ground,
    esc,            // after ESC
    esc_timed_out,  // the Esc was delivered; '[' or 'O' may still follow
    csi,            // after ESC [
    linux_fkey,     // after ESC [ [ (the Linux console's F1 to F5)
    ss3,            // after ESC O
    string,         // inside OSC, DCS, APC, PM or SOS, up to BEL or ST
    string_esc,     // ESC inside a string: ST if '\' follows
    x10_mouse,      // after ESC [ M: three raw bytes follow
    paste,          // between the paste markers
  };
  Phase phase_ = Phase::ground;
  std::array<std::uint8_t, kMaxHeld> seq_{};  // parameter and intermediate bytes
  std::size_t held_ = 0;
  bool overflow_ = false;  // the sequence had more bytes than seq_ holds
  int mouse_bytes_left_ = 0;
  // Timeouts left before a sequence whose delay passed is given up; 0 while
  // the sequence is still within its first delay.
  int late_timeouts_left_ = 0;
  bool late_ = false;

  bool utf8_ = false;
  text::Utf8Reader utf8_reader_;
  char32_t last_cp_ = 0;  // of the last character utf8_byte completed
  std::vector<std::pair<std::size_t, char32_t>> typed_;

  int paste_idle_timeouts_ = 0;
  std::size_t paste_end_matched_ = 0;  // bytes of the end marker seen so far
  int pasted_codes_ = 0;
  bool paste_line_ended_ = false;

  void ground(std::uint8_t byte, std::vector<int>& out);
  void after_esc(std::uint8_t byte, std::vector<int>& out);
  void after_timed_out_esc(std::uint8_t byte, std::vector<int>& out);
  void character(std::uint8_t byte, std::vector<int>& out);
  void paste_byte(std::uint8_t byte, std::vector<int>& out);
  void pasted_text(std::uint8_t byte, std::vector<int>& out);
  void hold(std::uint8_t byte);
  void start_sequence(Phase phase);
  void back_to_ground();
  void start_paste(std::vector<int>& out);
  void end_paste(std::vector<int>& out);
  void finish_csi(std::uint8_t final_byte, std::vector<int>& out);
  void finish_ss3(std::uint8_t final_byte, std::vector<int>& out);
  // A UTF-8 byte: true and `code` set when it completes a character.
  bool utf8_byte(std::uint8_t byte, int& code);
  static void emit_extended(int scan_code, std::vector<int>& out);
};

}  // namespace con
