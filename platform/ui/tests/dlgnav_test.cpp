// Child order, dialog navigation messages, help requests and the extended styles.
#include "vx/testing/testapp.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QWidget>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

enum : int { ID_A = 200, ID_B, ID_C };

// Three equal tab stops, so child order and tab order can be read directly from the ids.
vx::DialogTemplate ThreeEdits()
{
    vx::DialogTemplate t;
    t.cx = 200;
    t.cy = 100;
    t.style = WS_POPUP | WS_CAPTION;
    const CString edit(u"Edit");
    for (int id : {ID_A, ID_B, ID_C}) {
        vx::DialogControl c;
        c.className = edit;
        c.id = id;
        c.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        c.x = 5;
        // Gives y = 5, 25 and 45 for the three ids.
        c.y = short(5 + 20 * (id - ID_A));
        c.cx = 100;
        c.cy = 12;
        t.controls.push_back(c);
    }
    return t;
}

// Notes which control asked for help, with -1 for a request without a HELPINFO, and returns TRUE
// to mark the request as handled.
class HelpDlg : public CDialog {
public:
    HelpDlg() : CDialog(ThreeEdits()) {}
    std::vector<int> helped;
    BOOL OnHelpInfo(HELPINFO* hi)
    {
        helped.push_back(hi ? hi->iCtrlId : -1);
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HelpDlg, CDialog)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

class UiDlgNav : public ::testing::Test {
protected:
    // The dialog is a fixture member, so a test starts with a new one whose children are in
    // template order.
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(dlg.Create(0));
        dlg.ShowWindow(SW_SHOW);
    }
    void TearDown() override { dlg.DestroyWindow(); }
    // Lists the ids in the sequence GetChildren returns, which is the order that SetWindowPos
    // changes and the tab walk follows.
    std::vector<int> Order() const
    {
        std::vector<int> ids;
        for (CWnd* c : dlg.GetChildren())
            ids.push_back(c->GetDlgCtrlID());
        return ids;
    }
    // Qt may give the focus to a widget inside a control, so an ancestor of the focus widget
    // counts as well. 0 means that no child has it.
    int FocusId() const
    {
        QWidget* fw = dlg.GetWidget()->focusWidget();
        for (CWnd* c : dlg.GetChildren())
            if (c->GetWidget() == fw || (fw && c->GetWidget()->isAncestorOf(fw)))
                return c->GetDlgCtrlID();
        return 0;
    }
    HelpDlg dlg;
};

TEST_F(UiDlgNav, SetWindowPosChangesTheChildOrder)
{
    CWnd* a = dlg.GetDlgItem(ID_A);
    CWnd* b = dlg.GetDlgItem(ID_B);
    CWnd* c = dlg.GetDlgItem(ID_C);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(Order(), (std::vector<int>{ID_A, ID_B, ID_C}));
    // The first argument is the window to go behind: putting C behind A turns A, B, C into A, C,
    // B.
    ASSERT_TRUE(c->SetWindowPos(a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(Order(), (std::vector<int>{ID_A, ID_C, ID_B}));
    ASSERT_TRUE(b->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(Order(), (std::vector<int>{ID_B, ID_A, ID_C}));
    ASSERT_TRUE(b->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(Order(), (std::vector<int>{ID_A, ID_C, ID_B}));

    // The tab walk follows the new order.
    dlg.GotoDlgCtrl(a);
    dlg.NextDlgCtrl();
    // Before the reordering the next stop after A was B.
    EXPECT_EQ(FocusId(), ID_C);

    // A window that is not a sibling is refused; SWP_NOZORDER only moves and sizes.
    EXPECT_FALSE(a->SetWindowPos(&dlg, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    // Passes wndBottom on purpose: with SWP_NOZORDER it is ignored, and A stays first while its
    // rectangle changes.
    ASSERT_TRUE(a->SetWindowPos(&CWnd::wndBottom, 7, 8, 30, 20, SWP_NOZORDER));
    EXPECT_EQ(Order(), (std::vector<int>{ID_A, ID_C, ID_B}));
    EXPECT_EQ(a->GetWidget()->geometry(), QRect(7, 8, 30, 20));
    ASSERT_TRUE(a->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW));
    EXPECT_FALSE(a->IsWindowVisible());
}

// A nonzero lParam means that wParam is the handle of the control to focus. With lParam 0, wParam
// gives the direction: 0 goes forward, anything else back.
TEST_F(UiDlgNav, NextDlgCtlMessage)
{
    CWnd* b = dlg.GetDlgItem(ID_B);
    dlg.SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(b->m_hWnd), TRUE);
    EXPECT_EQ(FocusId(), ID_B);
    dlg.SendMessage(WM_NEXTDLGCTL, 0, 0);
    EXPECT_EQ(FocusId(), ID_C);
    dlg.SendMessage(WM_NEXTDLGCTL, 0, 0);
    EXPECT_EQ(FocusId(), ID_A) << "wraps round";
    // Backwards from the first control, so this step wraps to the last one.
    dlg.SendMessage(WM_NEXTDLGCTL, 1, 0);
    EXPECT_EQ(FocusId(), ID_C);
}

TEST_F(UiDlgNav, F1AsksForHelpThroughTheParent)
{
    CWnd* b = dlg.GetDlgItem(ID_B);
    // A key press addressed to the handle of B, handed to the dialog as the message loop would do
    // before dispatching.
    MSG m{b->m_hWnd, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
    EXPECT_TRUE(dlg.PreTranslateMessage(&m));
    ASSERT_EQ(dlg.helped.size(), 1u);
    EXPECT_EQ(dlg.helped[0], ID_B) << "the control passed it on to the dialog";
    // Skips the key and sends WM_HELP to the edit itself; the TRUE that comes back is the result
    // of the dialog's OnHelpInfo.
    HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, ID_C, nullptr, 0, {0, 0}};
    EXPECT_EQ(dlg.GetDlgItem(ID_C)->SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&hi)), TRUE);
    EXPECT_EQ(dlg.helped.back(), ID_C);
}

TEST_F(UiDlgNav, LayoutRtlIsInheritedAndApplied)
{
    CWnd* a = dlg.GetDlgItem(ID_A);
    EXPECT_EQ(a->GetExStyle() & WS_EX_LAYOUTRTL, 0u);
    EXPECT_TRUE(dlg.ModifyStyleEx(0, WS_EX_LAYOUTRTL | WS_EX_CONTEXTHELP));
    // The bit is already set, so nothing changes and the result is FALSE.
    EXPECT_FALSE(dlg.ModifyStyleEx(0, WS_EX_LAYOUTRTL));
    EXPECT_EQ(dlg.GetWidget()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(a->GetWidget()->layoutDirection(), Qt::RightToLeft);

    CEdit made;
    ASSERT_TRUE(made.CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &dlg, 300));
    EXPECT_TRUE(made.GetExStyle() & WS_EX_LAYOUTRTL) << "a child made in a mirrored window is mirrored";
    // Affects children made from now on; the direction of the dialog itself stays.
    dlg.ModifyStyleEx(0, WS_EX_NOINHERITLAYOUT);
    CEdit plain;
    ASSERT_TRUE(plain.CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &dlg, 301));
    EXPECT_FALSE(plain.GetExStyle() & WS_EX_LAYOUTRTL);

    // The first argument holds the bits to remove, the second those to add.
    EXPECT_TRUE(dlg.ModifyStyleEx(WS_EX_LAYOUTRTL, 0));
    EXPECT_EQ(dlg.GetWidget()->layoutDirection(), Qt::LeftToRight);
    // Both edits are locals while the dialog lives until TearDown, so their windows must go before
    // the objects do.
    made.DestroyWindow();
    plain.DestroyWindow();
}

TEST_F(UiDlgNav, SubclassDlgItemPutsTheObjectInPlace)
{
    CEdit member;
    ASSERT_TRUE(member.SubclassDlgItem(ID_B, &dlg));
    EXPECT_EQ(dlg.GetDlgItem(ID_B), &member);
    EXPECT_EQ(Order(), (std::vector<int>{ID_A, ID_B, ID_C})) << "the control keeps its place";
    CEdit none;
    EXPECT_FALSE(none.SubclassDlgItem(999, &dlg));
    // A null parent is refused as well, even with an id that exists.
    EXPECT_FALSE(none.SubclassDlgItem(ID_A, nullptr));
    // The dialog outlives this local object, so the window is destroyed while the object is still
    // there.
    member.DestroyWindow();
}

// A choice dialog as the programs' templates make them: a label, a list that a member takes
// over, OK (the default button) and Cancel.
vx::DialogTemplate LabelListButtons()
{
    vx::DialogTemplate t;
    t.cx = 200;
    t.cy = 120;
    t.style = WS_POPUP | WS_CAPTION;
    struct Part {
        const char16_t* cls;
        int id;
        DWORD style;
        short y;
    };
    // The label lacks WS_TABSTOP, which makes the list the first tab stop although it is the
    // second control.
    for (const Part& p : {Part{u"Static", ID_A, WS_CHILD | WS_VISIBLE, 5},
                          Part{u"ListBox", ID_B, LBS_NOTIFY | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 18},
                          Part{u"Button", IDOK, BS_DEFPUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 95},
                          Part{u"Button", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 95}}) {
        vx::DialogControl c;
        c.className = p.cls;
        c.id = p.id;
        c.style = p.style;
        // OK and Cancel share y = 95, so Cancel moves to x = 140 to stand beside it.
        c.x = short(p.id == IDCANCEL ? 140 : 5);
        c.y = p.y;
        c.cx = p.id == ID_B ? 190 : 50;
        c.cy = p.id == ID_B ? 70 : 14;
        t.controls.push_back(c);
    }
    return t;
}

class ChoiceDlg : public CDialog {
public:
    ChoiceDlg() : CDialog(LabelListButtons()) {}
    CListBox m_list;
    std::vector<int> notified;
    // The base call comes first because it runs the exchange that binds m_list; before it there is
    // no list window to fill. Returning TRUE leaves the initial focus to the dialog.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_list.AddString(u"first");
        m_list.AddString(u"second");
        m_list.SetCurSel(0);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, ID_B, m_list); }
    // The low word of wParam is the control id and the high word the notification code. Only codes
    // of the list are kept, and the message goes on to the base class either way.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) == ID_B)
            notified.push_back(HIWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
};

// The first tab stop has the focus when a dialog opens (also a member that took a template's
// control over) and Tab walks the template's order; the focus used to land on the default
// button, with the member last in the Tab order, so the list's keys never reached it.
TEST(UiDlgFocus, TheFirstTabStopHasTheFocusAndTabKeepsTheTemplatesOrder)
{
    vx::EnsureTestApplication();
    ChoiceDlg dlg;
    ASSERT_TRUE(dlg.Create(0));
    dlg.ShowWindow(SW_SHOW);
    dlg.GetWidget()->activateWindow();
    // Activation and focus changes arrive as events; without this the application might not have a
    // focus widget yet.
    QApplication::processEvents();
    // Asks the application and not the dialog for the focus widget, because the simulated keys
    // below go to that widget.
    auto focusId = [&dlg] {
        QWidget* fw = QApplication::focusWidget();
        for (CWnd* c : dlg.GetChildren())
            if (c->GetWidget() == fw || (fw && c->GetWidget()->isAncestorOf(fw)))
                return c->GetDlgCtrlID();
        return 0;
    };
    EXPECT_EQ(focusId(), ID_B);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // OnInitDialog selected row 0, so row 1 proves that the key reached the list.
    EXPECT_EQ(dlg.m_list.GetCurSel(), 1);
    std::vector<int> walked;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.push_back(focusId());
    }
    // Three steps make a full round: the two buttons, then past the label back to the list.
    EXPECT_EQ(walked, (std::vector<int>{IDOK, IDCANCEL, ID_B}));
    // A double-click on a line of a notifying list tells the parent.
    auto* list = static_cast<QListWidget*>(dlg.m_list.GetWidget());
    // The rectangle is in viewport coordinates, so the clicks below go to the viewport and not to
    // the list widget.
    const QPoint at = list->visualItemRect(list->item(0)).center();
    // Drops what the earlier selection changes reported, so only codes caused by the clicks are
    // searched.
    dlg.notified.clear();
    // A real double-click begins with an ordinary click, so one is sent first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_NE(std::find(dlg.notified.begin(), dlg.notified.end(), int(LBN_DBLCLK)), dlg.notified.end());
    dlg.DestroyWindow();
}

} // namespace
