// What the property-bar, dock and text-page tests share: the shipped resources, a frame for
// the bars, a label document with a view made the active label view that notes the
// property-bar messages it gets before it applies them, and a page class for the rows of a
// test table.
#pragma once
#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/proppage.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/bars.h"
#include "vx/ui/frame.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/view/vxview.h"

#include "barview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace propbartest {

using bartest::Sent;

// A label view that notes the property-bar messages (1145 to 1157) and applies them as the
// label view does.
class NotingView : public bartest::JoinedView {
public:
    using JoinedView::JoinedView;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (bartest::IsBarMessage(message))
            sent.push_back({message, wParam, lParam});
        return CVxView::WindowProc(message, wParam, lParam);
    }
    int Count(UINT message) const
    {
        int n = 0;
        for (const Sent& s : sent)
            n += s.message == message;
        return n;
    }
};

} // namespace propbartest

// A page of any row of a test table.
class PropBarTestPage : public CNaviDlg {
    DECLARE_DYNCREATE(PropBarTestPage)
public:
    BOOL OnInitDialog() override
    {
        CNaviDlg::OnInitDialog();
        if (GetDlgItem(8355))
            AttachCollapseButton(8355, GetPaneSlot());
        return FALSE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (bartest::IsBarMessage(message))
            got.push_back({message, wParam, lParam});
        return CNaviDlg::WindowProc(message, wParam, lParam);
    }
    std::vector<propbartest::Sent> got;
};

namespace propbartest {

using TestPage = PropBarTestPage;

// Dock panes of a test table: each answers its own pane number.
template <int Pane>
class TestPane : public TestPage {
public:
    static CObject* Make() { return new TestPane<Pane>; }
    int GetPaneSlot() const override { return Pane; }
};

class BarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(bartest::StartPageTest());
        // New objects take the panels' defaults, not what a case before chose on them.
        vx::DeletePanels();
        savedKey = vx::CurrentProfile().RegistryKey();
        savedName = vx::CurrentProfile().ProfileName();
        vx::CurrentProfile().SetRegistryKey(u"Vellix Test");
        vx::CurrentProfile().SetProfileName(u"PropertyBars");
        vx::CurrentProfile().WriteProfileStringW(u"PropertyDock", nullptr, nullptr);
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, u"bars", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 700), nullptr, 0));
        frame->EnableDocking(CBRS_ALIGN_ANY);
        frame->ShowWindow(SW_SHOW);
        bartest::OpenLabel(doc, view);
    }
    void TearDown() override
    {
        vx::SetActiveVxView(nullptr);
        for (CControlBar* bar : bars)
            if (bar->GetSafeHwnd())
                bar->DestroyWindow();
        if (frame && frame->GetSafeHwnd())
            frame->DestroyWindow();
        bartest::CloseLabel(doc, view);
        vx::CurrentProfile().WriteProfileStringW(u"PropertyDock", nullptr, nullptr);
        vx::CurrentProfile().SetRegistryKey(savedKey);
        vx::CurrentProfile().SetProfileName(savedName);
        vx::ScriptMessageBoxes({}, false);
    }
    CVxObj* Add(CVxObj* obj, bool select = true)
    {
        doc->AddObject(obj, FALSE, 0);
        if (select)
            view->m_selection.AddTail(obj);
        return obj;
    }

    CFrameWnd* frame = nullptr;
    std::unique_ptr<CVxDoc> doc;
    NotingView* view = nullptr;
    std::vector<CControlBar*> bars;
    std::u16string savedKey;
    std::u16string savedName;
};

// WM_COMMAND with a notification from a control of the window.
inline void Notify(CWnd& wnd, UINT id, UINT code)
{
    CWnd* control = wnd.GetDlgItem(int(id));
    wnd.SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), WORD(code))),
                    reinterpret_cast<LPARAM>(control ? control->m_hWnd : nullptr));
}

} // namespace propbartest
