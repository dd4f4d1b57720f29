/*
 * Asks for a folder through the installed picker, or through vx::BrowseForFolder when none is set,
 * and leaves the answer in m_path, which is empty after a cancel.
 */
#include "vx/ui/folderbrowser.h"

#include "vx/base/file.h"
#include "vx/ui/app.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/res.h"

namespace {

CFolderBrowser::Picker& PickerSlot()
{
    static CFolderBrowser::Picker picker;
    return picker;
}

} // namespace

CFolderBrowser::CFolderBrowser(CWnd* parent) : m_owner(parent ? parent : AfxGetMainWnd())
{
    if (!vx::LoadString(m_title, 317))
        m_title = u"Ma&ppa:";
}

void CFolderBrowser::SetTitle(UINT titleId)
{
    CString text;
    if (vx::LoadString(text, titleId))
        m_title = text;
}

void CFolderBrowser::SetPicker(Picker picker)
{
    PickerSlot() = std::move(picker);
}

int CFolderBrowser::DoModal()
{
    if (m_path.IsEmpty()) {
        char16_t buf[261] = {};
        const DWORD n = GetCurrentDirectoryW(261, buf);
        // A result above 260 is the size needed, not a length copied, so buf holds no path then.
        if (n > 0 && n <= 260)
            m_path = buf;
    }
    const CString start = m_path.GetLength() > 259 ? m_path.Left(259) : m_path;
    if (!PickerSlot()) {
        CString caption = m_title;
        // Drops the mnemonic mark, so "Ma&ppa:" becomes "Mappa:"; a picker gets the title with the
        // mark still in it.
        caption.Replace(u"&", u"");
        CString path = start;
        const int result = vx::BrowseForFolder(m_owner, caption, path);
        m_path = result == IDOK ? path : CString();
        return result == IDOK ? IDOK : IDCANCEL;
    }
    const std::optional<CString> chosen = PickerSlot()(m_owner, m_title, start);
    if (!chosen) {
        m_path.Empty();
        return IDCANCEL;
    }
    m_path = *chosen;
    return IDOK;
}
