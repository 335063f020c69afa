// The terminal's input grammar, as far as a key reader needs it:
//
//   ESC [ params intermediates final    CSI: params 0x30-0x3F, intermediates
//                                       0x20-0x2F, one final byte 0x40-0x7E
//   ESC O params final                  SS3 (old terminals put modifiers in
//                                       as params: ESC O 2 P)
//   ESC ] / P / _ / ^ / X ... BEL|ST    OSC, DCS, APC, PM, SOS strings;
//                                       ST is ESC '\'
//   ESC [ M b x y                       X10 mouse report: three raw bytes
//   ESC [ [ A..E                        the Linux console's F1 to F5
//   ESC [ 200 ~ text ESC [ 201 ~        bracketed paste
//
// Known sequences come out as the PC's codes; everything else that matches
// the grammar is swallowed whole, so that no byte of it ("Q" of Shift+F2's
// ESC [ 1 ; 2 Q) reaches the menus, where a stray letter can end the run.
// A modified key (Ctrl+Right: ESC [ 1 ; 5 C) is swallowed too: the PC's
// programs did not see those keys either.
//
// Choices where terminals leave room:
// - Esc followed at once by another byte is Alt+key, and the key alone is
//   delivered (Alt+x is x, Alt+Enter is 13), except Alt+1 to Alt+7, which
//   are F1 to F7 as in mc, for terminals that keep the function keys for
//   themselves. A second Esc is the exception: the first is the Esc key and
//   the second starts over, so Esc pressed twice is two Escs and
//   ESC ESC [ A (Alt+Up on some terminals) is Esc, Up. Alt+[ and Alt+O, and
//   Alt with a string introducer (P ] _ ^ X), cannot be told from the start
//   of a sequence: they give nothing.
// - A slow link may split a sequence anywhere, so the time that decides is
//   counted in two steps. The first timeout() delivers a lone Esc as 27 (the
//   user waits no longer than the Esc delay for it); but for
//   kLateTailTimeouts more (about half a second), '[' or 'O' is still taken
//   as the rest of that sequence: ESC, a pause, "OQ" is Esc and then F2, not
//   the letters O and Q. A CSI or SS3 cut by a pause likewise waits that
//   long for its tail. Whatever then completes the sequence grammatically is
//   its tail: a known one is decoded, any other swallowed (so Esc and then
//   "[x" typed within half a second gives the Esc alone). If the half second
//   passes first, what is held is dropped, as a sequence nobody knows. A
//   byte that cannot be a tail ends the window and counts as a key.
// - A byte that cannot belong to the sequence in progress (a control byte,
//   DEL or a byte of 128 and above inside a CSI) ends the sequence, which is
//   dropped, and then counts as a key of its own. An ESC starts a new one.
// - 0x9B (C1 CSI) and 0x9C (C1 ST) are not treated as controls: they are
//   continuation bytes of UTF-8 text.
// - An unfinished string, or X10 mouse report, is dropped at the first
//   timeout, so that a string introducer typed as Alt+P or Alt+] cannot
//   leave the reader deaf.
// - UTF-8 (once set_utf8(true)): a complete, well-formed character that the
//   PC's character set has becomes its code 128 to 255, or a printable
//   ASCII code for a look-alike of one (text/cp437.h: the Greek mu is the
//   PC's µ, the ohm sign its Ω, the minus sign and the dashes '-', so that
//   a number copied from a typeset page keeps its sign); any other
//   character becomes key::kUnshowable; a malformed sequence (text/utf8.h:
//   a stray continuation byte, an overlong form, a surrogate, a character
//   cut by another byte) is dropped. A character cut by a pause is still completed
//   by the bytes that follow.
// - Pasted text is not typed: a pasted "Q" or Enter would end the run and
//   lose the user's network. It comes out between key::kPasteBegin and
//   key::kPasteEnd, so the console can tell it from typing: up to its first
//   line break (CR or LF; the rest up to the end marker is dropped), without
//   control characters (C0 but the tab, which parts the fields of a pasted
//   row, and DEL), at most kMaxPastedCodes codes, and in
//   UTF-8 mode decoded like typed text. Inside a paste an ESC starts nothing
//   but the end marker; an end marker split by a pause still ends it.
//   pending() stays true during a paste so that the reader keeps calling
//   timeout(); kPasteIdleTimeouts of them in a row (about a second with no
//   byte) end the paste with key::kPasteEnd, so a lost end marker cannot make
//   the program deaf for longer, while a slow link pausing inside a paste
//   does not end it.
// - Memory is bounded: strings and pastes are not stored at all, and a
//   sequence keeps at most kMaxHeld bytes; a longer one is marked and
//   swallowed up to its final byte.
#include "console/key_decoder.h"

#include <algorithm>
#include <utility>

#include "console/key_codes.h"
#include "text/cp437.h"

namespace con {

namespace {

constexpr std::uint8_t kEscByte = 27;
constexpr std::uint8_t kBelByte = 7;
constexpr std::uint8_t kDelByte = 127;
constexpr char kPasteEndMarker[] = "\033[201~";
constexpr std::size_t kPasteEndMarkerLength = sizeof kPasteEndMarker - 1;

bool is_param_or_intermediate(std::uint8_t b) {
  return b >= 0x20 && b <= 0x3F;
}
bool is_final(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// The cursor keys' final letters, shared by the CSI and SS3 forms.
int cursor_scan(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return key::kScanUp;
    case 'B':
      return key::kScanDown;
    case 'C':
      return key::kScanRight;
    case 'D':
      return key::kScanLeft;
    case 'H':
      return key::kScanHome;
    case 'F':
      return key::kScanEnd;
    default:
      return 0;
  }
}

// ESC [ n ~: the VT220 editing keys (1 and 7 are Home, 4 and 8 End, in the
// two conventions terminals follow) and the function keys, whose numbers
// skip 16 and 22.
int tilde_scan(int n) {
  switch (n) {
    case 1:
    case 7:
      return key::kScanHome;
    case 2:
      return key::kScanIns;
    case 3:
      return key::kScanDel;
    case 4:
    case 8:
      return key::kScanEnd;
    case 5:
      return key::kScanPgUp;
    case 6:
      return key::kScanPgDn;
    case 23:
      return key::kScanF11;
    case 24:
      return key::kScanF12;
    default:
      if (n >= 11 && n <= 15) return key::kScanF1 + (n - 11);
      if (n >= 17 && n <= 21) return key::kScanF1 + 5 + (n - 17);
      return 0;
  }
}

// ESC O x from the numeric keypad in application mode: the character the
// key is labelled with, so that numbers can be typed on the keypad.
int keypad_char(std::uint8_t final_byte) {
  if (final_byte >= 'p' && final_byte <= 'y') return '0' + (final_byte - 'p');
  switch (final_byte) {
    case 'M':
      return key::kEnter;
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    case 'X':
      return '=';
    default:
      return 0;
  }
}

// The key a typed character gives: its PC code when that is printable
// (look-alikes included, so a Greek mu is the PC's µ and a minus sign is
// '-'), else key::kUnshowable; codes 1 to 31 and 127 are the PC's pictures
// of control codes, which no key gives.
int key_of(char32_t cp) {
  const int code = text::pc_code_of(cp);
  return (code >= 32 && code < 127) || code >= 128 ? code : key::kUnshowable;
}

}  // namespace

void KeyDecoder::emit_extended(int scan_code, std::vector<int>& out) {
  out.push_back(key::kExtended);
  out.push_back(scan_code);
}

void KeyDecoder::start_sequence(Phase phase) {
  phase_ = phase;
  held_ = 0;
  overflow_ = false;
  late_ = false;
  late_timeouts_left_ = 0;
}

void KeyDecoder::back_to_ground() {
  start_sequence(Phase::ground);
}

void KeyDecoder::hold(std::uint8_t byte) {
  if (held_ < seq_.size()) {
    seq_[held_++] = byte;
  } else {
    overflow_ = true;
  }
}

bool KeyDecoder::utf8_byte(std::uint8_t byte, int& code) {
  char32_t cp = 0;
  if (utf8_reader_.feed(byte, cp) != text::Utf8Reader::Step::character) return false;
  code = key_of(cp);
  last_cp_ = cp;
  return true;
}

// A printable byte or a byte of 128 and above, typed.
void KeyDecoder::character(std::uint8_t byte, std::vector<int>& out) {
  if (byte < 0x80 || !utf8_) {
    out.push_back(byte);
    return;
  }
  int code = 0;
  if (!utf8_byte(byte, code)) return;
  typed_.emplace_back(out.size(), last_cp_);
  out.push_back(code);
}

void KeyDecoder::ground(std::uint8_t byte, std::vector<int>& out) {
  if (byte < 0x80) utf8_reader_.reset();  // a character cut short is dropped
  switch (byte) {
    case kEscByte:
      start_sequence(Phase::esc);
      break;
    case 0:  // Ctrl+Space: the PC's Ctrl+@, never the start of an extended key
      emit_extended(key::kScanCtrlAt, out);
      break;
    case kDelByte:  // terminals send DEL for Backspace
      out.push_back(key::kBackspace);
      break;
    case '\n':
      out.push_back(key::kEnter);
      break;
    default:
      character(byte, out);
      break;
  }
}

void KeyDecoder::after_esc(std::uint8_t byte, std::vector<int>& out) {
  switch (byte) {
    case '[':
      start_sequence(Phase::csi);
      break;
    case 'O':
      start_sequence(Phase::ss3);
      break;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      start_sequence(Phase::string);
      break;
    case kEscByte:  // the first Esc was the key; this one starts over
      out.push_back(key::kEsc);
      break;
    default:
      back_to_ground();
      if (byte >= '1' && byte <= '7') {  // Alt+1 to Alt+7: F1 to F7
        emit_extended(key::kScanF1 + (byte - '1'), out);
      } else {  // Alt+key: the key alone
        ground(byte, out);
      }
      break;
  }
}

void KeyDecoder::after_timed_out_esc(std::uint8_t byte, std::vector<int>& out) {
  const int timeouts_left = late_timeouts_left_;
  if (byte == '[' || byte == 'O') {
    start_sequence(byte == '[' ? Phase::csi : Phase::ss3);
    late_ = true;
    late_timeouts_left_ = timeouts_left;
    return;
  }
  back_to_ground();
  ground(byte, out);
}

void KeyDecoder::start_paste(std::vector<int>& out) {
  phase_ = Phase::paste;
  held_ = 0;
  paste_idle_timeouts_ = 0;
  paste_end_matched_ = 0;
  pasted_codes_ = 0;
  paste_line_ended_ = false;
  utf8_reader_.reset();
  out.push_back(key::kPasteBegin);
}

void KeyDecoder::end_paste(std::vector<int>& out) {
  back_to_ground();
  utf8_reader_.reset();
  out.push_back(key::kPasteEnd);
}

// A byte of the pasted text itself (the end marker already told apart).
void KeyDecoder::pasted_text(std::uint8_t byte, std::vector<int>& out) {
  if (paste_line_ended_) return;
  if (byte == '\r' || byte == '\n') {
    paste_line_ended_ = true;
    return;
  }
  if (byte < 0x80) utf8_reader_.reset();
  if ((byte < 0x20 && byte != '\t') || byte == kDelByte) return;
  int code = byte;
  if (byte >= 0x80 && utf8_ && !utf8_byte(byte, code)) return;
  if (pasted_codes_ >= kMaxPastedCodes) return;
  ++pasted_codes_;
  if (byte >= 0x80 && utf8_) typed_.emplace_back(out.size(), last_cp_);
  out.push_back(code);
}

void KeyDecoder::paste_byte(std::uint8_t byte, std::vector<int>& out) {
  if (byte == static_cast<std::uint8_t>(kPasteEndMarker[paste_end_matched_])) {
    if (++paste_end_matched_ == kPasteEndMarkerLength) end_paste(out);
    return;
  }
  if (paste_end_matched_ > 0) {
    // Not the end marker after all: what looked like it was text (its ESC,
    // a control, is dropped as any other).
    const std::size_t matched = std::exchange(paste_end_matched_, 0);
    for (std::size_t i = 0; i < matched; ++i)
      pasted_text(static_cast<std::uint8_t>(kPasteEndMarker[i]), out);
    if (byte == kEscByte) {
      paste_end_matched_ = 1;
      return;
    }
  }
  pasted_text(byte, out);
}

void KeyDecoder::feed(std::uint8_t byte, std::vector<int>& out) {
  paste_idle_timeouts_ = 0;
  switch (phase_) {
    case Phase::ground:
      ground(byte, out);
      return;
    case Phase::esc:
      after_esc(byte, out);
      return;
    case Phase::esc_timed_out:
      after_timed_out_esc(byte, out);
      return;
    case Phase::csi:
      if (held_ == 0 && !overflow_ && byte == '[') {
        phase_ = Phase::linux_fkey;
      } else if (held_ == 0 && !overflow_ && byte == 'M') {
        phase_ = Phase::x10_mouse;
        mouse_bytes_left_ = 3;
      } else if (is_param_or_intermediate(byte)) {
        hold(byte);
      } else if (is_final(byte)) {
        finish_csi(byte, out);
      } else {
        back_to_ground();
        ground(byte, out);
      }
      return;
    case Phase::linux_fkey:
      if (byte >= 'A' && byte <= 'E') {
        back_to_ground();
        emit_extended(key::kScanF1 + (byte - 'A'), out);
      } else if (is_final(byte)) {
        back_to_ground();
      } else {
        back_to_ground();
        ground(byte, out);
      }
      return;
    case Phase::ss3:
      if (is_param_or_intermediate(byte)) {
        hold(byte);
      } else if (is_final(byte)) {
        finish_ss3(byte, out);
      } else {
        back_to_ground();
        ground(byte, out);
      }
      return;
    case Phase::string:
      if (byte == kBelByte) {
        back_to_ground();
      } else if (byte == kEscByte) {
        phase_ = Phase::string_esc;
      }
      return;
    case Phase::string_esc:
      if (byte == '\\') {
        back_to_ground();
      } else if (byte != kEscByte) {
        // An ESC inside a string ends it and begins a new sequence.
        start_sequence(Phase::esc);
        after_esc(byte, out);
      }
      return;
    case Phase::x10_mouse:
      if (--mouse_bytes_left_ == 0) back_to_ground();
      return;
    case Phase::paste:
      paste_byte(byte, out);
      return;
  }
}

// Ends the CSI with its final byte; the phase is ground afterwards, or paste.
void KeyDecoder::finish_csi(std::uint8_t final_byte, std::vector<int>& out) {
  const bool overflowed = overflow_;
  const std::size_t held_bytes = held_;
  back_to_ground();
  if (overflowed) return;
  if (held_bytes == 0) {
    if (int scan = cursor_scan(final_byte)) emit_extended(scan, out);
    return;
  }
  if (final_byte != '~' || held_bytes > 3) return;
  int n = 0;
  for (std::size_t i = 0; i < held_bytes; ++i) {
    if (seq_[i] < '0' || seq_[i] > '9') return;
    n = n * 10 + (seq_[i] - '0');
  }
  if (n == 200) {
    start_paste(out);
  } else if (int scan = tilde_scan(n)) {
    emit_extended(scan, out);
  }  // 201, an end marker with no paste open, is swallowed like the rest
}

void KeyDecoder::finish_ss3(std::uint8_t final_byte, std::vector<int>& out) {
  const bool plain = held_ == 0 && !overflow_;
  back_to_ground();
  if (!plain) return;
  if (int scan = cursor_scan(final_byte)) {
    emit_extended(scan, out);
  } else if (final_byte >= 'P' && final_byte <= 'S') {
    emit_extended(key::kScanF1 + (final_byte - 'P'), out);
  } else if (int ch = keypad_char(final_byte)) {
    out.push_back(ch);
  }
}

void KeyDecoder::timeout(std::vector<int>& out) {
  switch (phase_) {
    case Phase::esc:
      out.push_back(key::kEsc);
      start_sequence(Phase::esc_timed_out);
      late_ = true;
      late_timeouts_left_ = kLateTailTimeouts;
      return;
    case Phase::esc_timed_out:
    case Phase::csi:
    case Phase::linux_fkey:
    case Phase::ss3:
      if (!late_) {
        late_ = true;
        late_timeouts_left_ = kLateTailTimeouts;
      } else if (--late_timeouts_left_ <= 0) {
        back_to_ground();
      }
      return;
    case Phase::paste:
      if (++paste_idle_timeouts_ >= kPasteIdleTimeouts) end_paste(out);
      return;
    case Phase::ground:
    case Phase::string:
    case Phase::string_esc:
    case Phase::x10_mouse:
      back_to_ground();
      return;
  }
}

bool KeyDecoder::pending() const {
  return phase_ != Phase::ground;
}

}  // namespace con
