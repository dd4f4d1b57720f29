// What the tests of the paper, layout, drawing, picture, table and print pages share: the
// shipped resources, a label document with an active view that notes every property-bar
// message and command it gets, a host window for the pages, and direct access to a printer
// entry's media record (sample values, no spooler).
#pragma once
#include "vx/base/registry.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/proppage.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/app.h"
#include "vx/ui/commctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/view/vxview.h"

#include "barview.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

struct CVXPrinterAccess {
    static _MEDIARECORD& Media(CVXPrinter& p)
    {
        p.m_tableFlags |= 1;
        return p.m_media;
    }
    static void Name(CVXPrinter& p, const char16_t* name) { p.m_displayName = p.m_deviceName = name; }
};

namespace pbtest {

using bartest::Sent;

// A label view that notes the property-bar messages (1145 to 1157) and the commands it gets and
// answers them with 1, without applying anything.
class RecordingView : public bartest::JoinedView {
public:
    using JoinedView::JoinedView;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (bartest::IsBarMessage(message) || message == WM_COMMAND) {
            sent.push_back({message, wParam, lParam});
            return 1;
        }
        return CVxView::WindowProc(message, wParam, lParam);
    }
    // The commands of handled are carried out here: noted, nothing else.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override
    {
        if (std::find(handled.begin(), handled.end(), id) != handled.end() && code == CN_COMMAND) {
            if (!info)
                commands.push_back(id);
            return TRUE;
        }
        return CVxView::OnCmdMsg(id, code, extra, info);
    }
    std::vector<UINT> handled;
    std::vector<UINT> commands;
};

// The shipped resource library, settings in a private folder, a document with one recording
// view made the active label view, and a host window for a page.
class PageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(bartest::StartPageTest());
        bartest::OpenLabel(doc, view);
        ASSERT_TRUE(host.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 400, 600), nullptr, 0));
    }
    void TearDown() override
    {
        vx::SetActiveVxView(nullptr);
        if (host.GetSafeHwnd())
            host.DestroyWindow();
        Paper().SetPrinter(nullptr);
        bartest::CloseLabel(doc, view);
        vx::ScriptMessageBoxes({}, false);
    }

    CLayoutSheet& Paper() { return doc->GetActivePage()->m_sheet; }

    // A printer of the media kind with the offered media (id, name) and one hidden entry; the
    // active page's paper is bound to it.
    void BindPrinter(WORD kind, std::vector<std::pair<WORD, const char16_t*>> media, WORD maxCopies = 0)
    {
        _MEDIARECORD& m = CVXPrinterAccess::Media(printer);
        CVXPrinterAccess::Name(printer, u"Sample VX-100");
        m.wMediaKind = kind;
        m.wMaxCopies = maxCopies;
        m.lResX = m.lResY = 180;
        m.tapes.RemoveAll();
        auto add = [&](WORD id, const char16_t* name, DWORD flags) {
            _TAPELIST t;
            t.wId = id;
            t.dwFlags = flags;
            std::char_traits<char16_t>::copy(t.szName, name, std::char_traits<char16_t>::length(name) + 1);
            m.tapes.Add(t);
        };
        for (auto& [id, name] : media)
            add(id, name, 0);
        add(999, u"hidden", TAPE_NOT_OFFERED);
        CLayoutSheet& paper = Paper();
        paper.SetPrinter(&printer);
        paper.m_mediaKind = kind;
    }

    // The messages the view got since the last call, after delivering what was posted.
    std::vector<Sent> Taken()
    {
        vx::PumpMessages();
        std::vector<Sent> out;
        out.swap(view->sent);
        return out;
    }

    // Notifications as a control sends them to the page.
    static void Command(CWnd& page, UINT id, UINT code)
    {
        CWnd* control = page.GetDlgItem(int(id));
        page.SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), WORD(code))),
                         LPARAM(control ? control->m_hWnd : nullptr));
    }
    static void Spin(CWnd& page, UINT id, int delta)
    {
        NMUPDOWN nm{};
        CWnd* control = page.GetDlgItem(int(id));
        nm.hdr.hwndFrom = control ? control->m_hWnd : nullptr;
        nm.hdr.idFrom = id;
        nm.hdr.code = UDN_DELTAPOS;
        nm.iDelta = delta;
        page.SendMessage(WM_NOTIFY, WPARAM(id), LPARAM(&nm));
    }
    // Makes the host the active window and puts the focus on a control of the page.
    void FocusControl(CWnd& page, UINT id)
    {
        host.ShowWindow(SW_SHOW);
        QApplication::setActiveWindow(host.GetWidget()->window());
        page.GetDlgItem(int(id))->SetFocus();
    }

    std::unique_ptr<CVxDoc> doc;
    RecordingView* view = nullptr;
    CWnd host;
    CVXPrinter printer;
};

} // namespace pbtest
