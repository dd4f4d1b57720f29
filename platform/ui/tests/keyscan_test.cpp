// Key messages carry the key's PC scan code and extended flag, taken from the native key code,
// and the context, previous-state and transition bits of a press, a repeat and a release.
#include "vx/testing/testapp.h"
#include "vx/ui/keyscan.h"
#include "vx/ui/wnd.h"

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <vector>

namespace {

// One key message as the window got it, so that expected sequences can be written as plain lists
// and compared field by field.
struct KeyMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Logs raw key messages through ON_MESSAGE entries. The handlers return 0 without calling the base
// class, so a message is recorded once and goes no further. OnKeyDown and OnKeyUp are not in this
// class's map; they come into play only through the map of the derived class.
class KeyLogWnd : public CWnd {
public:
    std::vector<KeyMessage> log;
    std::vector<UINT> flags; // the key flags OnKeyDown is given
    LRESULT OnDown(WPARAM w, LPARAM l) { return Log(WM_KEYDOWN, w, l); }
    LRESULT OnUp(WPARAM w, LPARAM l) { return Log(WM_KEYUP, w, l); }
    LRESULT OnSysDown(WPARAM w, LPARAM l) { return Log(WM_SYSKEYDOWN, w, l); }
    LRESULT OnSysUp(WPARAM w, LPARAM l) { return Log(WM_SYSKEYUP, w, l); }
    LRESULT Log(UINT message, WPARAM w, LPARAM l)
    {
        log.push_back({message, w, l});
        return 0;
    }
    void OnKeyDown(UINT, UINT, UINT keyFlags) { flags.push_back(keyFlags); }
    void OnKeyUp(UINT, UINT, UINT keyFlags) { flags.push_back(keyFlags); }
    DECLARE_MESSAGE_MAP()
};

// Maps the cracked handlers it inherits. Its own map is searched before the one of its base, so
// WM_KEYDOWN and WM_KEYUP fill flags here and no longer reach log.
class KeyDownWnd : public KeyLogWnd {
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(KeyLogWnd, CWnd)
    ON_MESSAGE(WM_KEYDOWN, OnDown)
    ON_MESSAGE(WM_KEYUP, OnUp)
    ON_MESSAGE(WM_SYSKEYDOWN, OnSysDown)
    ON_MESSAGE(WM_SYSKEYUP, OnSysUp)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(KeyDownWnd, KeyLogWnd)
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
END_MESSAGE_MAP()

void Send(CWnd& w, QEvent::Type type, int key, Qt::KeyboardModifiers mods, quint32 keyCode, quint32 keySym,
          bool repeat = false)
{
    // The key code goes in as the native scan code and the key symbol as the native virtual key;
    // the native modifiers stay 0. sendEvent delivers synchronously, so the window's log is
    // complete when this returns.
    QKeyEvent e(type, key, mods, keyCode, keySym, 0, QString(), repeat);
    QApplication::sendEvent(w.GetWidget(), &e);
}

class KeyScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(w.CreateEx(0, nullptr, u"keys", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp failed, in which case there may be no window
        // to destroy.
        if (w.GetSafeHwnd())
            w.DestroyWindow();
    }
    KeyLogWnd w;
};

// For many keys the scan code is the X11 key code less 8: A is 38 - 8 = 30 = 0x1E, and left Shift
// is 50 - 8 = 42 = 0x2A. Extended keys do not follow this: right Ctrl is 105 but shares 0x1D with
// left Ctrl and differs only in the extended flag. Num Lock and Pause share 0x45 in the same way.
// Codes without a key, below the first key or past the table give 0.
TEST(KeyScanCodes, X11KeyCodesGiveThePcScanCodes)
{
    struct Case {
        UINT keyCode;
        UINT scan;
    } cases[] = {
        {50, 0x2A},                          // left Shift
        {62, 0x36},                          // right Shift
        {37, 0x1D},                          // left Ctrl
        {105, 0x1D | vx::KF_SCAN_EXTENDED},  // right Ctrl
        {64, 0x38},                          // left Alt
        {108, 0x38 | vx::KF_SCAN_EXTENDED},  // right Alt
        {9, 0x01},                           // Esc
        {38, 0x1E},                          // A
        {54, 0x2E},                          // C
        {36, 0x1C},                          // Return
        {104, 0x1C | vx::KF_SCAN_EXTENDED},  // keypad Enter
        {91, 0x53},                          // keypad .
        {119, 0x53 | vx::KF_SCAN_EXTENDED},  // Delete
        {113, 0x4B | vx::KF_SCAN_EXTENDED},  // Left
        {114, 0x4D | vx::KF_SCAN_EXTENDED},  // Right
        {110, 0x47 | vx::KF_SCAN_EXTENDED},  // Home
        {77, 0x45 | vx::KF_SCAN_EXTENDED},   // Num Lock
        {127, 0x45},                         // Pause
        {95, 0x57},                          // F11
        {96, 0x58},                          // F12
        {133, 0x5B | vx::KF_SCAN_EXTENDED},  // left Windows key
        {0, 0},
        {8, 0},
        {92, 0},                             // no key there
        {300, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vx::ScanFlagsOfKeyCode(c.keyCode), c.scan) << c.keyCode;
}

TEST_F(KeyScan, KeyMessagesCarryTheScanCodeAndExtendedFlag)
{
    // The expected lParam values below hold the repeat count 1 in the low word, the scan code in
    // bits 16 to 23, the extended flag in bit 24, the context bit 29, the previous state in bit 30
    // and the transition in bit 31. The repeated right Shift is thus 0x40360001, and its release
    // 0xC0360001.
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    Send(w, QEvent::KeyPress, Qt::Key_Shift, ctrlShift, 50, 0xFFE1);
    Send(w, QEvent::KeyPress, Qt::Key_Shift, ctrlShift, 62, 0xFFE2, true);
    Send(w, QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier, 62, 0xFFE2);
    Send(w, QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, 113, 0xFF51);
    // Alt held makes this a system key message with bit 29 set: X is key code 53, scan code 0x2D,
    // so lParam is 0x202D0001.
    Send(w, QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, 53, 'x');
    // Without a key code the modifier's key symbol still tells left from right.
    Send(w, QEvent::KeyPress, Qt::Key_Shift, ctrlShift, 0, 0xFFE2);
    // With neither a key code nor a key symbol the side is unknown. The message is still sent as
    // VK_SHIFT, with scan code 0 and only the repeat count in lParam.
    Send(w, QEvent::KeyPress, Qt::Key_Shift, ctrlShift, 0, 0);
    const std::vector<KeyMessage> expected = {
        {WM_KEYDOWN, VK_SHIFT, 0x002A0001},
        {WM_KEYDOWN, VK_SHIFT, 0x40360001},
        {WM_KEYUP, VK_SHIFT, 0xC0360001},
        {WM_KEYDOWN, VK_LEFT, 0x014B0001},
        {WM_SYSKEYDOWN, 'X', 0x202D0001},
        {WM_KEYDOWN, VK_SHIFT, 0x00360001},
        {WM_KEYDOWN, VK_SHIFT, 0x00000001},
    };
    // A fatal check, because the loop below indexes the log by the expected size.
    ASSERT_EQ(w.log.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.log[i].message, expected[i].message);
        EXPECT_EQ(w.log[i].wParam, expected[i].wParam);
        // Only the low 32 bits are compared, so a release, whose bit 31 is set, matches whether or
        // not the value was sign-extended.
        EXPECT_EQ(DWORD(w.log[i].lParam), DWORD(expected[i].lParam));
    }
}

// The top hex digit of lParam tells the cases apart: 0 for a press, 4 for a repeat, C for a
// release, with 2 added while Alt is the context. Alt+Left released is 0xE14B0001: E for
// transition, previous state and context, 1 for the extended flag, 4B for the scan code.
TEST_F(KeyScan, PressRepeatAndReleaseSetTheContextPreviousStateAndTransitionBits)
{
    struct Case {
        const char* what;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers mods;
        quint32 keyCode;
        bool repeat;
        UINT message;
        WPARAM vk;
        DWORD lParam;
    } cases[] = {
        {"A pressed", QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, false, WM_KEYDOWN, 'A', 0x001E0001},
        {"A repeated", QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, true, WM_KEYDOWN, 'A', 0x401E0001},
        {"A released", QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 38, false, WM_KEYUP, 'A', 0xC01E0001},
        {"Delete released", QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, 119, false, WM_KEYUP, VK_DELETE,
         0xC1530001},
        {"Ctrl+C released", QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier, 54, false, WM_KEYUP, 'C', 0xC02E0001},
        // A modifier key's own event carries the state before it, as native events do.
        {"Alt pressed", QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, 64, false, WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {"Alt+X pressed", QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, 53, false, WM_SYSKEYDOWN, 'X', 0x202D0001},
        {"Alt+X repeated", QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, 53, true, WM_SYSKEYDOWN, 'X', 0x602D0001},
        {"Alt+X released", QEvent::KeyRelease, Qt::Key_X, Qt::AltModifier, 53, false, WM_SYSKEYUP, 'X', 0xE02D0001},
        {"Alt+Left released", QEvent::KeyRelease, Qt::Key_Left, Qt::AltModifier, 113, false, WM_SYSKEYUP, VK_LEFT,
         0xE14B0001},
        // Released, Alt no longer holds: an ordinary key-up.
        {"Alt released", QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, 64, false, WM_KEYUP, VK_MENU, 0xC0380001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share the fixture's window, so the log must be emptied for the size check
        // below to count one event's messages.
        w.log.clear();
        // The key symbol is 0 throughout, so the scan code can come only from the key code.
        Send(w, c.type, c.key, c.mods, c.keyCode, 0, c.repeat);
        ASSERT_EQ(w.log.size(), 1u);
        EXPECT_EQ(w.log[0].message, c.message);
        EXPECT_EQ(w.log[0].wParam, c.vk);
        EXPECT_EQ(DWORD(w.log[0].lParam), c.lParam);
        // No bit above the low 32.
        EXPECT_EQ(std::uint64_t(w.log[0].lParam) >> 32, 0u);
    }
}

TEST_F(KeyScan, AHeldKeyRepeatsItsPressAndIsReleasedOnce)
{
    // As the window system reports a held key: each repeat is a marked release and press.
    Send(w, QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, 114, 0);
    // Six events go in and four messages come out: the two releases marked as repeats must be
    // swallowed, while the marked presses arrive with the previous-state bit set. Passing the
    // marked releases on would make a held key look let go between repeats.
    for (int i = 0; i < 2; ++i) {
        Send(w, QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, 114, 0, true);
        Send(w, QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, 114, 0, true);
    }
    Send(w, QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, 114, 0);
    const std::vector<KeyMessage> expected = {
        {WM_KEYDOWN, VK_RIGHT, 0x014D0001},
        {WM_KEYDOWN, VK_RIGHT, 0x414D0001},
        {WM_KEYDOWN, VK_RIGHT, 0x414D0001},
        {WM_KEYUP, VK_RIGHT, 0xC14D0001},
    };
    ASSERT_EQ(w.log.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.log[i].message, expected[i].message);
        EXPECT_EQ(DWORD(w.log[i].lParam), DWORD(expected[i].lParam));
    }
}

// The flags are the high word of lParam. A repeated Delete has lParam 0x41530001, so its flags are
// 0x4153: scan code 0x53 in the low byte, with the extended and repeat bits above it. A release
// carries the repeat bit too, since the key was down before it.
TEST(KeyScanFlags, OnKeyDownReadsTheScanCodeInTheLowByteOfItsFlags)
{
    // This test needs the derived window class rather than the fixture's window, so it sets up the
    // application and destroys its window itself.
    vx::EnsureTestApplication();
    KeyDownWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, u"keys", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    Send(w, QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier, 50, 0xFFE1);
    Send(w, QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier, 62, 0xFFE2);
    Send(w, QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, 119, 0xFFFF, true);
    Send(w, QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, 119, 0xFFFF);
    EXPECT_EQ(w.flags, (std::vector<UINT>{0x2A, 0x36, vx::KF_REPEAT | vx::KF_SCAN_EXTENDED | 0x53,
                                          vx::KF_UP | vx::KF_REPEAT | vx::KF_SCAN_EXTENDED | 0x53}));
    w.DestroyWindow();
}

} // namespace
