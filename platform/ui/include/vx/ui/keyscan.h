// PC scan codes of native key events and the lParam of key messages. Key messages carry the
// repeat count in bits 0-15 of lParam, the scan code in bits 16-23, the extended-key flag in
// bit 24, Alt held (the Alt key messages) in 29, the key's previous state in 30 and the
// transition (released) in 31; the handlers' key flags (the high word) hold bits 16-31 as 0-15.
// Keys that are told apart only by their position (left and right Shift: 0x2A and 0x36) are
// read this way.
#pragma once
#include "vx/base/types.h"

class QKeyEvent;

namespace vx {

constexpr UINT KF_SCAN_EXTENDED = 0x0100;
constexpr UINT KF_ALTDOWN = 0x2000;
constexpr UINT KF_REPEAT = 0x4000;
constexpr UINT KF_UP = 0x8000;

// The scan code (bits 0-7) and extended flag (bit 8) of an X11 key code (the evdev code
// plus 8, as X11 and Wayland number keys); 0 for a key code without one.
UINT ScanFlagsOfKeyCode(UINT keyCode);
// The scan code and extended flag of a key event, from its native key code, or from its key
// symbol when the event has no key code; 0 when neither tells.
UINT KeyScanFlags(const QKeyEvent& event);
// The lParam of one key message: a count of 1 and the scan flags; Alt held for the Alt key
// messages (WM_SYSKEYDOWN/UP); the previous state on a repeat and on every release, which is
// also a transition.
LPARAM KeyMessageLParam(bool down, bool altMessage, bool repeat, UINT scanFlags);

} // namespace vx
