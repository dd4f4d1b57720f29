// Child order, dialog navigation messages, help requests and the extended styles.
#include "vx/testing/testapp.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"

#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

enum : int { ID_A = 200, ID_B, ID_C };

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
        c.y = short(5 + 20 * (id - ID_A));
        c.cx = 100;
        c.cy = 12;
        t.controls.push_back(c);
    }
    return t;
}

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
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(dlg.Create(0));
        dlg.ShowWindow(SW_SHOW);
    }
    void TearDown() override { dlg.DestroyWindow(); }
    std::vector<int> Order() const
    {
        std::vector<int> ids;
        for (CWnd* c : dlg.GetChildren())
            ids.push_back(c->GetDlgCtrlID());
        return ids;
    }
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
    ASSERT_TRUE(c->SetWindowPos(a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(Order(), (std::vector<int>{ID_A, ID_C, ID_B}));
    ASSERT_TRUE(b->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(Order(), (std::vector<int>{ID_B, ID_A, ID_C}));
    ASSERT_TRUE(b->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(Order(), (std::vector<int>{ID_A, ID_C, ID_B}));

    // The tab walk follows the new order.
    dlg.GotoDlgCtrl(a);
    dlg.NextDlgCtrl();
    EXPECT_EQ(FocusId(), ID_C);

    // A window that is not a sibling is refused; SWP_NOZORDER only moves and sizes.
    EXPECT_FALSE(a->SetWindowPos(&dlg, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    ASSERT_TRUE(a->SetWindowPos(&CWnd::wndBottom, 7, 8, 30, 20, SWP_NOZORDER));
    EXPECT_EQ(Order(), (std::vector<int>{ID_A, ID_C, ID_B}));
    EXPECT_EQ(a->GetWidget()->geometry(), QRect(7, 8, 30, 20));
    ASSERT_TRUE(a->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW));
    EXPECT_FALSE(a->IsWindowVisible());
}

TEST_F(UiDlgNav, NextDlgCtlMessage)
{
    CWnd* b = dlg.GetDlgItem(ID_B);
    dlg.SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(b->m_hWnd), TRUE);
    EXPECT_EQ(FocusId(), ID_B);
    dlg.SendMessage(WM_NEXTDLGCTL, 0, 0);
    EXPECT_EQ(FocusId(), ID_C);
    dlg.SendMessage(WM_NEXTDLGCTL, 0, 0);
    EXPECT_EQ(FocusId(), ID_A) << "wraps round";
    dlg.SendMessage(WM_NEXTDLGCTL, 1, 0);
    EXPECT_EQ(FocusId(), ID_C);
}

TEST_F(UiDlgNav, F1AsksForHelpThroughTheParent)
{
    CWnd* b = dlg.GetDlgItem(ID_B);
    MSG m{b->m_hWnd, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
    EXPECT_TRUE(dlg.PreTranslateMessage(&m));
    ASSERT_EQ(dlg.helped.size(), 1u);
    EXPECT_EQ(dlg.helped[0], ID_B) << "the control passed it on to the dialog";
    HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, ID_C, nullptr, 0, {0, 0}};
    EXPECT_EQ(dlg.GetDlgItem(ID_C)->SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&hi)), TRUE);
    EXPECT_EQ(dlg.helped.back(), ID_C);
}

TEST_F(UiDlgNav, LayoutRtlIsInheritedAndApplied)
{
    CWnd* a = dlg.GetDlgItem(ID_A);
    EXPECT_EQ(a->GetExStyle() & WS_EX_LAYOUTRTL, 0u);
    EXPECT_TRUE(dlg.ModifyStyleEx(0, WS_EX_LAYOUTRTL | WS_EX_CONTEXTHELP));
    EXPECT_FALSE(dlg.ModifyStyleEx(0, WS_EX_LAYOUTRTL));
    EXPECT_EQ(dlg.GetWidget()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(a->GetWidget()->layoutDirection(), Qt::RightToLeft);

    CEdit made;
    ASSERT_TRUE(made.CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &dlg, 300));
    EXPECT_TRUE(made.GetExStyle() & WS_EX_LAYOUTRTL) << "a child made in a mirrored window is mirrored";
    dlg.ModifyStyleEx(0, WS_EX_NOINHERITLAYOUT);
    CEdit plain;
    ASSERT_TRUE(plain.CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &dlg, 301));
    EXPECT_FALSE(plain.GetExStyle() & WS_EX_LAYOUTRTL);

    EXPECT_TRUE(dlg.ModifyStyleEx(WS_EX_LAYOUTRTL, 0));
    EXPECT_EQ(dlg.GetWidget()->layoutDirection(), Qt::LeftToRight);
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
    EXPECT_FALSE(none.SubclassDlgItem(ID_A, nullptr));
    member.DestroyWindow();
}

} // namespace
