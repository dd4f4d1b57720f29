// The side bar's context help: which help id a point of the bar answers on each tab.
#include "vx/base/profile.h"
#include "vx/frame/sidebardock.h"
#include "vx/frame/sidebarextras.h"
#include "vx/objects/montage.h"
#include "vx/ui/msg.h"
#include "vx/ui/wnd.h"

#include "editorwindows.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Opens the real editor windows with a new document in Professional mode, then asks the side bar,
// by WM_HELPHITTEST, which help id belongs to the middle of a control. The bar is looked up in the
// frame after the document is made, so it can be used only between SetUp and TearDown. Each table
// case selects its tab first, because one list window serves both the insert and the favourites
// tab and has to answer differently on each.
class SideBarHelp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As in MFC, a null entry name drops the whole section, so nothing kept there can shape
        // the bar when the windows open.
        vx::CurrentProfile().WriteProfileStringW(u"ObjectDock", nullptr, nullptr);
        vx::SetMontageAvailableForTests(1);
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        app->OnFileNew();
        bar = vx::DynamicDowncast<CSideBarDock>(frame->GetControlBar(VX_ID_SIDEBAR));
        ASSERT_TRUE(bar);
        // The bar shows in Professional mode.
        frame->EnterProfessionalMode(1);
        vx::PumpMessages();
        ASSERT_TRUE(bar->IsVisible());
    }
    void TearDown() override
    {
        // googletest runs TearDown even after a fatal failure in SetUp, so the frame may still be
        // null here.
        if (frame)
            frame->EnterExpressMode(1);
        frametest::CloseEditorWindows(app, frame);
        vx::SetMontageAvailableForTests(-1);
    }
    void ShowTab(int tab)
    {
        // (Clicking the current tab's button would fold the pane.)
        bar->SelectTab(tab);
        vx::PumpMessages();
    }
    // The bar's answer at the middle of a window, in the bar's client coordinates.
    LRESULT HelpAt(CWnd* w)
    {
        CRect r;
        w->GetWindowRect(&r);
        // The middle is taken in screen coordinates and must be converted, since the message
        // carries a point of the bar's client area.
        CPoint at = r.CenterPoint();
        bar->ScreenToClient(&at);
        return bar->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(WORD(at.x), WORD(at.y)));
    }

    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CSideBarDock* bar = nullptr;
};

TEST_F(SideBarHelp, TheListAnswersByTabAndEveryOtherControlByItsId)
{
    struct Case {
        const char* what;
        int tab;
        CWnd* (*control)(CSideBarDock*);
        LRESULT id;
    };
    // The lookups are functions, not pointers, so each control is fetched only after its tab has
    // been selected.
    const Case cases[] = {
        {"the insert list", VX_SBTAB_INSERT, [](CSideBarDock* b) -> CWnd* { return &b->m_list; }, 0xA1662BC0},
        {"the favourites list", VX_SBTAB_FAVORITES, [](CSideBarDock* b) -> CWnd* { return &b->m_list; }, 0xA1662BC1},
        {"the extras page", VX_SBTAB_EXTRAS, [](CSideBarDock* b) -> CWnd* { return &b->m_pane.m_extras.m_wnd; }, 0xA1662BC2},
        {"the order grid", VX_SBTAB_ORDER, [](CSideBarDock* b) -> CWnd* { return &b->m_pane.m_orderGrid; },
         0xA1660000 + 8574},
        {"a tab button", VX_SBTAB_INSERT,
         [](CSideBarDock* b) { return b->GetDlgItem(int(VX_IDC_SIDEBAR_TAB0) + 2); }, 0xA1660000 + 3642},
        {"the add-to-favourites button", VX_SBTAB_FAVORITES,
         [](CSideBarDock* b) { return b->GetDlgItem(int(VX_IDC_SIDEBAR_ADDFAV)); }, 0xA1660000 + 658},
        {"the head text", VX_SBTAB_ORDER, [](CSideBarDock* b) { return b->GetDlgItem(int(VX_IDC_SIDEBAR_HEAD)); },
         0xA1660000 + 8572},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowTab(c.tab);
        ASSERT_EQ(bar->GetCurrentTab(), c.tab);
        CWnd* w = c.control(bar);
        ASSERT_TRUE(w && w->IsWindowVisible());
        EXPECT_EQ(HelpAt(w), c.id);
    }
    // Outside every control there is no topic.
    EXPECT_EQ(bar->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(WORD(-20), WORD(-20))), 0);
}

} // namespace
