// Shared set-up of the dialog tests: the shipped resource library (its dialog templates and
// texts), modal runs scripted from inside their event loop, and control-state helpers.
#pragma once
#include "docenv.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <string>

namespace d12atest {

inline std::shared_ptr<vx::ResourceLibrary> UiPack()
{
    static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_UIPACK_FOLDER")) + "/libVxUiPack.so");
    return lib;
}

// Each test works with the shipped texts and templates; the model tests' own strings come back
// with the next doctest::Prepare.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        // No box may wait for a user.
        vx::ScriptMessageBoxes({});
        ASSERT_TRUE(UiPack()) << "libVxUiPack.so not found in " << VxTestPath("VX_UIPACK_FOLDER");
        vx::SetResourceLibrary(UiPack());
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        doctest::Prepare();
    }
};

// Runs f once the modal loop that starts next is running.
inline void WhenModal(std::function<void()> f)
{
    QTimer::singleShot(0, [f] { f(); });
}

inline CString Text(CWnd* parent, int id)
{
    CString s;
    if (CWnd* w = parent ? parent->GetDlgItem(id) : nullptr)
        w->GetWindowText(s);
    return s;
}

inline std::u16string U(const CString& s)
{
    return std::u16string(s.GetString(), size_t(s.GetLength()));
}

inline bool Enabled(CWnd* parent, int id)
{
    CWnd* w = parent->GetDlgItem(id);
    return w && w->IsWindowEnabled();
}

inline bool Visible(CWnd* parent, int id)
{
    CWnd* w = parent->GetDlgItem(id);
    return w && w->IsWindowVisible();
}

// A typed value: the text goes in, then the edit loses the focus.
inline void Type(CWnd* parent, int id, LPCTSTR text)
{
    CWnd* w = parent->GetDlgItem(id);
    ASSERT_TRUE(w);
    w->SetWindowText(text);
    parent->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), WORD(EN_KILLFOCUS))), reinterpret_cast<LPARAM>(w->m_hWnd));
}

inline void Click(CWnd* parent, int id)
{
    CWnd* w = parent->GetDlgItem(id);
    ASSERT_TRUE(w);
    if (auto* b = DYNAMIC_DOWNCAST(CButton, w)) {
        const UINT style = b->GetButtonStyle();
        if (style == BS_AUTOCHECKBOX)
            b->SetCheck(b->GetCheck() ? BST_UNCHECKED : BST_CHECKED);
        else if (style == BS_AUTORADIOBUTTON)
            b->SetCheck(BST_CHECKED);
    }
    parent->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), WORD(BN_CLICKED))), reinterpret_cast<LPARAM>(w->m_hWnd));
}

inline void Select(CWnd* parent, int id, int index)
{
    auto* c = DYNAMIC_DOWNCAST(CComboBox, parent->GetDlgItem(id));
    ASSERT_TRUE(c);
    c->SetCurSel(index);
    parent->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), WORD(CBN_SELCHANGE))), reinterpret_cast<LPARAM>(c->m_hWnd));
}

} // namespace d12atest
