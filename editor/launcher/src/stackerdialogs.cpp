// The label library link's own dialogs.
#include "vx/launcher/stacker.h"

#include "vx/ui/app.h"
#include "vx/ui/commdlg.h"

namespace vx::launcher {

// path works both ways: a non-empty value is offered as the file name, and the chosen name
// replaces it only after OK, so cancelling leaves it unchanged.
BOOL CStacker::ChooseSaveFile(CString& path, LPCTSTR defaultExt, LPCTSTR filter, LPCTSTR title, LPCTSTR folder)
{
    CFileDialog dialog(FALSE, defaultExt, path.IsEmpty() ? nullptr : path.GetString(),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, AfxGetMainWnd());
    // m_ofn holds bare pointers, so these copies must stay alive until DoModal returns.
    const CString initial = folder ? CString(folder) : CString();
    const CString caption = title ? CString(title) : CString();
    if (!initial.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = initial.GetString();
    if (!caption.IsEmpty())
        dialog.m_ofn.lpstrTitle = caption.GetString();
    if (dialog.DoModal() != IDOK)
        return FALSE;
    path = dialog.GetPathName();
    return !path.IsEmpty();
}

} // namespace vx::launcher
