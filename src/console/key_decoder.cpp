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
//
// Known sequences come out as the PC's codes; everything else that matches
// the grammar is swallowed whole, so that no byte of it ("Q" of Shift+F2's
// ESC [ 1 ; 2 Q) reaches the menus, where a stray letter can end the run.
// A modified key (Ctrl+Right: ESC [ 1 ; 5 C) is swallowed too: the PC's
// programs did not see those keys either.
//
// Choices where terminals leave room:
// - Esc followed at once by another byte is Alt+key, and the key alone is
//   delivered (Alt+x is x, Alt+Enter is 13). A second Esc is the exception:
//   the first is the Esc key and the second starts over, so Esc pressed
//   twice is two Escs and ESC ESC [ A (Alt+Up on some terminals) is Esc, Up.
//   Alt+[ and Alt+O, and Alt with a string introducer (P ] _ ^ X), cannot be
//   told from the start of a sequence: they give nothing once the delay
//   passes.
// - A byte that cannot belong to the sequence in progress (a control byte,
//   DEL or a byte of 128 and above inside a CSI) ends the sequence, which is
//   dropped, and then counts as a key of its own. An ESC starts a new one.
// - 0x9B (C1 CSI) and 0x9C (C1 ST) are not treated as controls: they are
//   continuation bytes of UTF-8 text, so they arrive as 155 and 156.
// - timeout() settles whatever is held: a lone Esc becomes 27; an
//   unfinished sequence or string is dropped, so that a string introducer
//   typed as Alt+P or Alt+] cannot leave the reader deaf.
// - Text pasted between ESC [ 200 ~ and ESC [ 201 ~ is dropped, not typed:
//   a pasted "Q" or Enter would end the run and lose the user's network.
//   pending() stays true during a paste so that the reader keeps calling
//   timeout(); kPasteIdleTimeouts of them in a row (about a second with no
//   byte) end the paste, so a lost end marker cannot make the program deaf
//   for longer, while a slow link pausing inside a paste does not end it.
// - Memory is bounded: strings are not stored at all, and a sequence keeps
//   at most kMaxHeld bytes; a longer one is marked and swallowed up to its
//   final byte.
#include "console/key_decoder.h"

namespace con {

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kBel = 7;

// PC scan codes of the extended keys.
enum Scan : int {
  kCtrlAt = 3,
  kF1 = 59,  // F1..F10 are 59..68
  kHome = 71,
  kUp = 72,
  kPgUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPgDn = 81,
  kIns = 82,
  kDel = 83,
  kF11 = 133,
  kF12 = 134,
};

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
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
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
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 23:
      return kF11;
    case 24:
      return kF12;
    default:
      if (n >= 11 && n <= 15) return kF1 + (n - 11);
      if (n >= 17 && n <= 21) return kF1 + 5 + (n - 17);
      return 0;
  }
}

// ESC O x from the numeric keypad in application mode: the character the
// key is labelled with, so that numbers can be typed on the keypad.
int keypad_char(std::uint8_t final_byte) {
  if (final_byte >= 'p' && final_byte <= 'y') return '0' + (final_byte - 'p');
  switch (final_byte) {
    case 'M':
      return 13;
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

}  // namespace

void KeyDecoder::emit(int code, std::vector<int>& out) const {
  if (!in_paste_) out.push_back(code);
}

void KeyDecoder::emit_ext(int scan_code, std::vector<int>& out) const {
  if (!in_paste_) {
    out.push_back(0);
    out.push_back(scan_code);
  }
}

void KeyDecoder::start_sequence(State state) {
  state_ = state;
  held_ = 0;
  overflow_ = false;
}

void KeyDecoder::settle() {
  start_sequence(State::ground);
}

void KeyDecoder::hold(std::uint8_t byte) {
  if (held_ < seq_.size()) {
    seq_[held_++] = byte;
  } else {
    overflow_ = true;
  }
}

void KeyDecoder::ground(std::uint8_t byte, std::vector<int>& out) {
  switch (byte) {
    case kEsc:
      start_sequence(State::esc);
      break;
    case 0:  // Ctrl+Space: the PC's Ctrl+@, never the start of an extended key
      emit_ext(kCtrlAt, out);
      break;
    case 127:  // terminals send DEL for Backspace
      emit(8, out);
      break;
    case 10:
      emit(13, out);
      break;
    default:
      emit(byte, out);
      break;
  }
}

void KeyDecoder::after_esc(std::uint8_t byte, std::vector<int>& out) {
  switch (byte) {
    case '[':
      start_sequence(State::csi);
      break;
    case 'O':
      start_sequence(State::ss3);
      break;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      start_sequence(State::string);
      break;
    case kEsc:  // the first Esc was the key; this one starts over
      emit(27, out);
      break;
    default:  // Alt+key: the key alone
      settle();
      ground(byte, out);
      break;
  }
}

void KeyDecoder::feed(std::uint8_t byte, std::vector<int>& out) {
  paste_idle_ = 0;
  switch (state_) {
    case State::ground:
      ground(byte, out);
      return;
    case State::esc:
      after_esc(byte, out);
      return;
    case State::csi:
      if (held_ == 0 && !overflow_ && byte == '[') {
        state_ = State::linux_fkey;
      } else if (held_ == 0 && !overflow_ && byte == 'M') {
        state_ = State::x10_mouse;
        mouse_left_ = 3;
      } else if (is_param_or_intermediate(byte)) {
        hold(byte);
      } else if (is_final(byte)) {
        finish_csi(byte, out);
        settle();
      } else {
        settle();
        ground(byte, out);
      }
      return;
    case State::linux_fkey:
      if (byte >= 'A' && byte <= 'E') {
        emit_ext(kF1 + (byte - 'A'), out);
        settle();
      } else if (is_final(byte)) {
        settle();
      } else {
        settle();
        ground(byte, out);
      }
      return;
    case State::ss3:
      if (is_param_or_intermediate(byte)) {
        hold(byte);
      } else if (is_final(byte)) {
        finish_ss3(byte, out);
        settle();
      } else {
        settle();
        ground(byte, out);
      }
      return;
    case State::string:
      if (byte == kBel) {
        settle();
      } else if (byte == kEsc) {
        state_ = State::string_esc;
      }
      return;
    case State::string_esc:
      if (byte == '\\') {
        settle();
      } else if (byte != kEsc) {
        // An ESC inside a string ends it and begins a new sequence.
        start_sequence(State::esc);
        after_esc(byte, out);
      }
      return;
    case State::x10_mouse:
      if (--mouse_left_ == 0) settle();
      return;
  }
}

void KeyDecoder::finish_csi(std::uint8_t final_byte, std::vector<int>& out) {
  if (overflow_) return;
  if (held_ == 0) {
    if (int scan = cursor_scan(final_byte)) emit_ext(scan, out);
    return;
  }
  if (final_byte != '~' || held_ > 3) return;
  int n = 0;
  for (std::size_t i = 0; i < held_; ++i) {
    if (seq_[i] < '0' || seq_[i] > '9') return;
    n = n * 10 + (seq_[i] - '0');
  }
  if (n == 200) {
    in_paste_ = true;
  } else if (n == 201) {
    in_paste_ = false;
  } else if (int scan = tilde_scan(n)) {
    emit_ext(scan, out);
  }
}

void KeyDecoder::finish_ss3(std::uint8_t final_byte, std::vector<int>& out) {
  if (held_ != 0 || overflow_) return;
  if (int scan = cursor_scan(final_byte)) {
    emit_ext(scan, out);
  } else if (final_byte >= 'P' && final_byte <= 'S') {
    emit_ext(kF1 + (final_byte - 'P'), out);
  } else if (int ch = keypad_char(final_byte)) {
    emit(ch, out);
  }
}

void KeyDecoder::timeout(std::vector<int>& out) {
  if (state_ == State::esc) emit(27, out);
  settle();
  if (in_paste_ && ++paste_idle_ >= kPasteIdleTimeouts) {
    in_paste_ = false;
    paste_idle_ = 0;
  }
}

bool KeyDecoder::pending() const {
  return state_ != State::ground || in_paste_;
}

}  // namespace con
