#include "vx/ui/keyscan.h"

#include <QtGui/QKeyEvent>

namespace vx {

namespace {

// X11 numbers keys as the kernel's input codes plus 8; those codes follow the PC's first scan
// code set for the main block, and the keys that the PC sends with an E0 prefix have codes of
// their own above it.
constexpr UINT kKeyCodeOffset = 8;

struct Mapped {
    UINT code; // kernel input code
    UINT scan; // scan code with KF_SCAN_EXTENDED
};

constexpr Mapped kBeyondMainBlock[] = {
    {69, 0x45 | KF_SCAN_EXTENDED},  // Num Lock
    {86, 0x56},                     // the key beside the left Shift
    {87, 0x57},                     // F11
    {88, 0x58},                     // F12
    {89, 0x73},                     // Ro
    {92, 0x79},                     // Henkan
    {93, 0x70},                     // Katakana/Hiragana
    {94, 0x7B},                     // Muhenkan
    {96, 0x1C | KF_SCAN_EXTENDED},  // keypad Enter
    {97, 0x1D | KF_SCAN_EXTENDED},  // right Ctrl
    {98, 0x35 | KF_SCAN_EXTENDED},  // keypad /
    {99, 0x37 | KF_SCAN_EXTENDED},  // Print Screen
    {100, 0x38 | KF_SCAN_EXTENDED}, // right Alt
    {102, 0x47 | KF_SCAN_EXTENDED}, // Home
    {103, 0x48 | KF_SCAN_EXTENDED}, // Up
    {104, 0x49 | KF_SCAN_EXTENDED}, // Page Up
    {105, 0x4B | KF_SCAN_EXTENDED}, // Left
    {106, 0x4D | KF_SCAN_EXTENDED}, // Right
    {107, 0x4F | KF_SCAN_EXTENDED}, // End
    {108, 0x50 | KF_SCAN_EXTENDED}, // Down
    {109, 0x51 | KF_SCAN_EXTENDED}, // Page Down
    {110, 0x52 | KF_SCAN_EXTENDED}, // Insert
    {111, 0x53 | KF_SCAN_EXTENDED}, // Delete
    {119, 0x45},                    // Pause
    {124, 0x7D},                    // Yen
    {125, 0x5B | KF_SCAN_EXTENDED}, // left Windows key
    {126, 0x5C | KF_SCAN_EXTENDED}, // right Windows key
    {127, 0x5D | KF_SCAN_EXTENDED}, // menu key
};

// Key symbols of the modifier keys, for events that come without a key code.
constexpr Mapped kModifierSymbols[] = {
    {0xFFE1, 0x2A},                    // Shift_L
    {0xFFE2, 0x36},                    // Shift_R
    {0xFFE3, 0x1D},                    // Control_L
    {0xFFE4, 0x1D | KF_SCAN_EXTENDED}, // Control_R
    {0xFFE9, 0x38},                    // Alt_L
    {0xFFEA, 0x38 | KF_SCAN_EXTENDED}, // Alt_R
};

} // namespace

UINT ScanFlagsOfKeyCode(UINT keyCode)
{
    if (keyCode <= kKeyCodeOffset)
        return 0;
    const UINT code = keyCode - kKeyCodeOffset;
    for (const Mapped& m : kBeyondMainBlock)
        if (m.code == code)
            return m.scan;
    // Esc (1) to keypad . (83) are their own scan codes.
    return code <= 83 ? code : 0;
}

UINT KeyScanFlags(const QKeyEvent& event)
{
    if (const UINT scan = ScanFlagsOfKeyCode(event.nativeScanCode()))
        return scan;
    if (event.nativeScanCode() == 0)
        for (const Mapped& m : kModifierSymbols)
            if (m.code == event.nativeVirtualKey())
                return m.scan;
    return 0;
}

LPARAM KeyMessageLParam(bool down, bool altMessage, bool repeat, UINT scanFlags)
{
    UINT flags = scanFlags & (0xFF | KF_SCAN_EXTENDED);
    if (altMessage)
        flags |= KF_ALTDOWN;
    if (!down)
        flags |= KF_REPEAT | KF_UP;
    else if (repeat)
        flags |= KF_REPEAT;
    return LPARAM(DWORD(1u | (flags << 16)));
}

} // namespace vx
