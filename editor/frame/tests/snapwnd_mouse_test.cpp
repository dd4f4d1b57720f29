// The Snap window under the mouse and the keys: dragging it by its face, the cursor over the
// face, the Snap menu from a right press or the context-menu key, the keys it keeps from the
// editor, and what ending a move or resize of the user's does.
#include "vx/base/profile.h"
#include "vx/frame/snapwnd.h"
#include "vx/ui/cursor.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"

#include "uipack.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testapp.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a Snap window with Qt mouse and key events and window messages, over a main window that
// only records. The fixture fixes the start position and work area, enters Snap mode, which hides
// the main window, and replaces popup menus with a handler that notes where they open. The tests
// then look at the window's place, size and handle, at what reached the main window, and at which
// of the two windows is showing. A resize can destroy the window and make it again, so handles and
// widgets are fetched afresh after one.
[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

constexpr UINT kMenuCapture = 7650;

// The main window: which keys reach it on their way up, and the commands posted to it.
class RecordingMain : public CWnd {
public:
    // As in MFC, a key message is offered to the target window and then to its parents until one
    // takes it. A key recorded here is therefore one the Snap window let through; FALSE leaves it
    // to be handled as usual.
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN)
            keys.push_back(UINT(pMsg->wParam));
        return FALSE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The low word of wParam is the command id. The message still goes on to the base class,
        // so recording changes nothing.
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(DWORD(wParam)));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> keys;
    std::vector<UINT> commands;
};

class SnapMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        hadResources = vx::CurrentResourceLibrary() != nullptr;
        ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
        vx::CurrentProfile().SetRegistryKey(u"Vellix Test");
        vx::CurrentProfile().SetProfileName(u"SnapMouse");
        // Stored before the window is created. From (300, 200) the drag test's 60 left and 40 up
        // ends at (240, 160), well inside the work area set below.
        vx::CurrentProfile().WriteProfileInt(u"Settings", u"SnapPosX", 300);
        vx::CurrentProfile().WriteProfileInt(u"Settings", u"SnapPosY", 200);
        ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP, CRect(10, 10, 300, 200), nullptr, 0));
        main.ShowWindow(SW_SHOW);
        ASSERT_TRUE(snap.Create(&main));
        snap.SetWorkAreaForTests(CRect(0, 0, 1000, 700));
        snap.SetSnapMode(TRUE);
        // A real popup would wait for the user. The handler notes the point, looks for the capture
        // command to recognise the Snap menu, and answers 0, which means nothing was chosen. It
        // captures the fixture, so TearDown has to remove it.
        vx::SetPopupMenuHandler([this](HMENU menu, UINT, POINT pt, HWND) {
            menus.push_back(pt);
            HMENU owner = nullptr;
            UINT position = 0;
            menuHadCapture = vx::FindMenuCommand(menu, kMenuCapture, &owner, &position);
            return UINT(0);
        });
    }
    void TearDown() override
    {
        vx::SetPopupMenuHandler({});
        if (snap.GetSafeHwnd())
            snap.DestroyWindow();
        main.DestroyWindow();
        vx::CurrentProfile().SetRegistryKey(u"");
        if (!hadResources)
            vx::SetResourceLibrary(nullptr);
    }
    // Asked for on each call and not kept, because a window made anew has another widget.
    QWidget* Face() const { return snap.GetWidget(); }
    CRect WindowRect()
    {
        CRect r;
        snap.GetWindowRect(&r);
        return r;
    }
    // A real mouse event on the widget at a screen point.
    static void Mouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held)
    {
        // The event needs both positions, so the local one is derived from the screen point. The
        // button is the one that changed and is none for a move; held is the state after the
        // event, so a release of the left button passes none.
        QMouseEvent e(type, QPointF(widget->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    }
    static void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString())
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(widget, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(widget, &up);
    }
    // A move or resize of the user's, as the window system reports it.
    void UserResize(int cx, int cy)
    {
        // The two messages bracket the change as a user's drag of the border would. The window
        // judges the new size when the second arrives, and SWP_NOMOVE keeps its top left corner in
        // place.
        snap.SendMessage(WM_ENTERSIZEMOVE);
        snap.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        snap.SendMessage(WM_EXITSIZEMOVE);
    }

    bool hadResources = false;
    // Declared before the Snap window, so it is destroyed after it.
    RecordingMain main;
    CAsstDlg snap;
    std::vector<POINT> menus;
    bool menuHadCapture = false;
    // A point of the face under no control.
    const QPoint bare{50, 18};
};

TEST_F(SnapMouse, DraggingTheFaceMovesTheWindowAndShowsTheMoveCursor)
{
    const CRect before = WindowRect();
    const HWND hwnd = snap.GetSafeHwnd();
    // The point (50, 18) lies between the return button, which ends at x = 30, and the text box,
    // which begins at 74. It is turned into a screen point once, because the window moves away
    // under it during the drag.
    const QPoint press = Face()->mapToGlobal(bare);
    // Over the bare face the cursor says the window can be moved; over the text box it does not.
    Mouse(Face(), QEvent::MouseMove, press, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Face()->cursor().shape(), Qt::SizeAllCursor);
    QWidget* text = snap.GetDlgItem(int(VX_IDC_SNAP_TEXT))->GetWidget();
    Mouse(text, QEvent::MouseMove, text->mapToGlobal(QPoint(5, 5)), Qt::NoButton, Qt::NoButton);
    EXPECT_NE(text->cursor().shape(), Qt::SizeAllCursor);

    Mouse(Face(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(snap.IsSizingOrMoving());
    Mouse(Face(), QEvent::MouseMove, press + QPoint(-20, 10), Qt::NoButton, Qt::LeftButton);
    // Both moves are measured from the press, not from each other. The window must end 60 left and
    // 40 up; adding the two steps would give 80 left and 30 up.
    Mouse(Face(), QEvent::MouseMove, press + QPoint(-60, -40), Qt::NoButton, Qt::LeftButton);
    Mouse(Face(), QEvent::MouseButtonRelease, press + QPoint(-60, -40), Qt::LeftButton, Qt::NoButton);
    vx::PumpMessages();
    const CRect after = WindowRect();
    EXPECT_EQ(after.left, before.left - 60);
    EXPECT_EQ(after.top, before.top - 40);
    EXPECT_EQ(after.Width(), before.Width());
    EXPECT_EQ(after.Height(), before.Height());
    EXPECT_FALSE(snap.IsSizingOrMoving());
    // A move alone keeps the window as it is, still in Snap mode.
    EXPECT_EQ(snap.GetSafeHwnd(), hwnd);
    EXPECT_TRUE(snap.IsShown());
    // Later moves of the mouse move nothing.
    Mouse(Face(), QEvent::MouseMove, press, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(WindowRect().left, after.left);
}

TEST_F(SnapMouse, ARightPressOrTheContextMenuKeyOpensTheSnapMenu)
{
    const CRect r = WindowRect();
    Mouse(Face(), QEvent::MouseButtonPress, Face()->mapToGlobal(bare), Qt::RightButton, Qt::RightButton);
    ASSERT_EQ(menus.size(), 1u);
    // The menu opens at the pressed point in screen coordinates.
    EXPECT_EQ(menus[0].x, r.left + bare.x());
    EXPECT_EQ(menus[0].y, r.top + bare.y());
    EXPECT_TRUE(menuHadCapture);
    // The key opens it where the mouse is.
    QWidget* text = snap.GetDlgItem(int(VX_IDC_SNAP_TEXT))->GetWidget();
    const QPoint at = text->mapToGlobal(QPoint(7, 6));
    // The real cursor is not moved, only this event is sent, so the menu's place has to come from
    // the last mouse message.
    Mouse(text, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    Key(text, Qt::Key_Menu, Qt::NoModifier);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[1].x, at.x());
    EXPECT_EQ(menus[1].y, at.y());
}

TEST_F(SnapMouse, KeysTheWindowKeepsFromTheEditor)
{
    QWidget* text = snap.GetDlgItem(int(VX_IDC_SNAP_TEXT))->GetWidget();
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool reachesMain;
        bool leavesSnap;
        std::vector<UINT> commands;
    } cases[] = {
        {"Enter is swallowed", Qt::Key_Return, Qt::NoModifier, false, false, {}},
        {"Esc is swallowed", Qt::Key_Escape, Qt::NoModifier, false, false, {}},
        {"F1 asks the main window for help", Qt::Key_F1, Qt::NoModifier, false, false, {ID_HELP_FINDER}},
        {"Ctrl+E is not the window's", Qt::Key_E, Qt::ControlModifier, true, false, {}},
        {"Shift+E is not the window's", Qt::Key_E, Qt::ShiftModifier, true, false, {}},
        {"Ctrl+Shift+E returns to the editor", Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Entered again for each case, since a case may have left Snap mode, and the visibility
        // checks below count on starting from it.
        snap.SetSnapMode(TRUE);
        main.keys.clear();
        main.commands.clear();
        Key(text, c.key, c.modifiers);
        // Lets posted commands arrive before they are compared. The F1 case depends on this, as
        // its help command is posted to the main window.
        vx::PumpMessages();
        EXPECT_EQ(!main.keys.empty(), c.reachesMain);
        EXPECT_EQ(!snap.IsShown(), c.leavesSnap);
        EXPECT_EQ(main.IsWindowVisible() != FALSE, c.leavesSnap);
        EXPECT_EQ(main.commands, c.commands);
    }
}

TEST_F(SnapMouse, EndingAResizeReturnsToTheEditorOrMakesTheWindowAnew)
{
    const CSize natural = snap.m_sizeNatural;
    // Half the natural size puts halfway at three quarters of it. With a natural width of 240 the
    // minimum would be 120 and halfway 180, so min + 1 = 121 counts as below.
    snap.m_sizeMin = CSize(natural.cx / 2, natural.cy / 2);
    const CSize min = snap.m_sizeMin;
    snap.GetDlgItem(int(VX_IDC_SNAP_TEXT))->SetWindowText(u"Kovács");
    const CPoint place = WindowRect().TopLeft();
    // The steps build on each other, because the window is made anew just when the limit changes.
    // It starts off, comes on in the first step, stays on in the second, goes off in the third and
    // stays off in the fourth.
    struct Step {
        const char* what;
        CSize size;
        BOOL limit;
        bool anew;
        CSize after;
    } steps[] = {
        {"below halfway in both directions: the limit, and the window anew", CSize(min.cx + 1, min.cy + 1), TRUE, true, natural},
        {"the minimum with the limit kept: the window stays", min, TRUE, false, min},
        {"below halfway in one direction only: no limit, the window anew", CSize(min.cx + 1, natural.cy), FALSE, true, natural},
        {"the natural size with the limit kept: the window stays", natural, FALSE, false, natural},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const HWND before = snap.GetSafeHwnd();
        UserResize(s.size.cx, s.size.cy);
        EXPECT_EQ(snap.m_bSizeLimit, s.limit);
        EXPECT_EQ(snap.GetSafeHwnd() != before, s.anew);
        const CRect r = WindowRect();
        // A window made anew returns to its natural size whatever the user dragged it to; one that
        // stays keeps the dragged size.
        EXPECT_EQ(CSize(r.Width(), r.Height()), s.after);
        EXPECT_EQ(r.TopLeft(), place);
        // Made anew, it is still the Snap window it was.
        EXPECT_TRUE(snap.IsShown());
        EXPECT_TRUE(snap.IsWindowVisible());
        CString text;
        snap.GetDlgItem(int(VX_IDC_SNAP_TEXT))->GetWindowText(text);
        EXPECT_EQ(std::u16string(text.View()), u"Kovács");
        EXPECT_EQ(snap.GetActionTipId(), VX_IDS_SNAP_PRINT);
        // The window system keeps the user inside what the window answers.
        MINMAXINFO info{};
        info.ptMaxTrackSize = POINT{5000, 5000};
        snap.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize.x, min.cx);
        EXPECT_EQ(info.ptMinTrackSize.y, min.cy);
        // Without the limit the window leaves the incoming maximum of 5000 alone; with it, the
        // natural size is the most the user can reach.
        EXPECT_EQ(info.ptMaxTrackSize.x, s.limit ? natural.cx : 5000);
        EXPECT_EQ(info.ptMaxTrackSize.y, s.limit ? natural.cy : 5000);
        EXPECT_EQ(Face()->minimumSize(), QSize(min.cx, min.cy));
        if (s.limit)
            EXPECT_EQ(Face()->maximumSize(), QSize(natural.cx, natural.cy));
    }
    // Larger than the natural size is the editor's business.
    UserResize(natural.cx + 30, natural.cy);
    // Growing past the natural size leaves Snap mode: the Snap window hides and the main window
    // shows.
    EXPECT_FALSE(snap.IsShown());
    EXPECT_TRUE(main.IsWindowVisible());
}

TEST_F(SnapMouse, WithoutAMinimumOnlyTheLimitBoundsTheSize)
{
    // The values are seeds. With no minimum set and the limit off, the window must hand them back
    // unchanged.
    MINMAXINFO info{};
    info.ptMinTrackSize = POINT{7, 8};
    info.ptMaxTrackSize = POINT{5000, 5000};
    snap.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 7);
    EXPECT_EQ(info.ptMinTrackSize.y, 8);
    EXPECT_EQ(info.ptMaxTrackSize.x, 5000);
    // Under half the natural size the limit comes on.
    UserResize(snap.m_sizeNatural.cx / 2 - 1, snap.m_sizeNatural.cy / 2 - 1);
    EXPECT_TRUE(snap.m_bSizeLimit);
    snap.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The same structure is passed again, still holding 5000, so the natural size here can only
    // have come from the window.
    EXPECT_EQ(info.ptMaxTrackSize.x, snap.m_sizeNatural.cx);
    EXPECT_EQ(info.ptMaxTrackSize.y, snap.m_sizeNatural.cy);
}

TEST_F(SnapMouse, AMouseMoveOverTheWindowEndsTheBlinking)
{
    // Time passes only through Advance. The clock is in place before the blink starts, so that the
    // blink's timer runs on it.
    vx::FakeTimerClock clock;
    snap.StartBlink();
    clock.Advance(VX_SNAP_BLINK_MS);
    EXPECT_EQ(snap.GetBlinkAlpha(), 100);
    Mouse(Face(), QEvent::MouseMove, Face()->mapToGlobal(bare), Qt::NoButton, Qt::NoButton);
    clock.Advance(VX_SNAP_BLINK_MS);
    EXPECT_EQ(snap.GetBlinkAlpha(), 0);
    EXPECT_FALSE(snap.IsBlinking());
    // Made anew in the middle of a blink, the window can blink again.
    snap.StartBlink();
    // With no minimum, halfway is half the natural size, and one pixel less in each direction
    // turns the limit on. That makes the window anew while it blinks.
    snap.m_sizeMin = CSize(0, 0);
    UserResize(snap.m_sizeNatural.cx / 2 - 1, snap.m_sizeNatural.cy / 2 - 1);
    // The blink must not outlive the old window. The new start and the value of 100 one period
    // later show that the timer works for the new one.
    EXPECT_FALSE(snap.IsBlinking());
    snap.StartBlink();
    clock.Advance(VX_SNAP_BLINK_MS);
    EXPECT_EQ(snap.GetBlinkAlpha(), 100);
}

} // namespace
