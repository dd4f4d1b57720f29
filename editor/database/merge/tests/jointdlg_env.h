// What the two template dialogs' tests share: the shipped dialog templates loaded beside the
// test strings, running a dialog modally with actions inside its loop, and reading its controls.
#pragma once
#include "fixture.h"

#include "vx/merge/joindlg.h"
#include "vx/testing/testapp.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"

#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <type_traits>

namespace mergetest {

// Runs f once the window is shown (looking for up to five seconds).
inline void WhenShown(CWnd& wnd, std::function<void()> f)
{
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, f, &wnd] {
        const bool shown = wnd.GetSafeHwnd() && wnd.IsWindowVisible();
        if (shown || ++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            if (shown)
                f();
        }
    });
    timer->start(10);
}

class JointDlgTest : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        vx::EnsureTestApplication();
        vx::test::TempDir tmp;
        const std::string strings = tmp / "s.vxrc";
        vx::test::WriteAll(strings, kStrings);
        const std::string blob = vx::test::CompileResourceScripts(
            {strings, std::string(VxTestPath("VX_SOURCE_DIR")) + "/editor/resources/mergedlg.vxrc"});
        ASSERT_FALSE(blob.empty());
        library = vx::ResourceLibrary::FromData(reinterpret_cast<const BYTE*>(blob.data()), blob.size());
        ASSERT_TRUE(library);
        vx::SetResourceLibrary(library);
    }

    // The dialog run modally with the actions inside its loop; a dialog still open afterwards
    // is cancelled.
    template <class Dialog>
    static INT_PTR Run(Dialog& d, std::function<void(std::type_identity_t<Dialog>&)> actions)
    {
        WhenShown(d, [&] {
            actions(d);
            if (d.IsWindowVisible())
                d.SendMessage(WM_COMMAND, WPARAM(IDCANCEL));
        });
        return d.DoModal();
    }
    static bool On(CDialog& d, UINT id) { return d.GetDlgItem(int(id))->IsWindowEnabled(); }
    static void Click(CWnd& d, UINT id) { d.SendMessage(WM_COMMAND, MAKELONG(id, BN_CLICKED)); }
    static CEdit* Edit(CDialog& d) { return dynamic_cast<CEdit*>(d.GetDlgItem(int(IDC_ADDJOINT_TEXT))); }
    static std::string Text(CDialog& d)
    {
        CString t;
        d.GetDlgItemText(int(IDC_ADDJOINT_TEXT), t);
        return N(t);
    }

    // Types the text and presses OK: whether the dialog is still open after it.
    static bool StaysOpenOnOk(CDialog& d, const char16_t* text)
    {
        Edit(d)->SetWindowText(text);
        Click(d, IDOK);
        return d.IsWindowVisible();
    }
    static std::string Title(CWnd& d)
    {
        CString t;
        d.GetWindowText(t);
        return N(t);
    }

    std::shared_ptr<vx::ResourceLibrary> library;
};

} // namespace mergetest
