/*
 * Maps the chosen file filter to a type number and lets that type decide the folder and, when
 * saving, whether an old format needs confirming.
 */
#include "vx/frame/filedialog.h"

#include "vx/document/doccmd.h"
#include "vx/frame/docmanager.h"
#include "vx/ui/msgbox.h"

CVxFileDialog::CVxFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                             LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd),
      m_bOpen(bOpenFileDialog)
{
}

int CVxFileDialog::GetSelectedType() const
{
    if (m_bOpen)
        return -1;
    // nFilterIndex counts from 1, and 0 is taken as the first type. Without the address book,
    // index 5 gives 4 and then 5.
    int type = int(m_ofn.nFilterIndex ? m_ofn.nFilterIndex - 1 : 0);
    // Without the address book the all-files type stands at 4 and counts as 5.
    if (type >= 4 && !IsAddressBookInstalled())
        ++type;
    return type;
}

BOOL CVxFileDialog::ShouldRememberFolder() const
{
    if (m_bOpen)
        return TRUE;
    const int type = GetSelectedType();
    return type != 2 && type != 3 && !(type == 4 && IsAddressBookInstalled());
}

CString CVxFileDialog::GetTypeFolder(int type) const
{
    switch (type) {
    case 2:
        return vx::DocCommandServices().GetKnownFolder(5);
    case 3:
        return vx::DocCommandServices().GetKnownFolder(4);
    default:
        return type < 0 ? CString() : m_strRemembered;
    }
}

INT_PTR CVxFileDialog::DoModal()
{
    // Saving as type 1 or with the extension lbl asks first. Answering No brings the dialog back,
    // while cancelling the dialog itself leaves at once.
    for (;;) {
        const INT_PTR result = CFileDialog::DoModal();
        if (result != IDOK || m_bOpen)
            return result;
        if (GetSelectedType() != 1 && GetFileExt().CompareNoCase(u"lbl") != 0)
            return result;
        if (RtlAwareMessageBoxId(VX_IDP_SAVE_OLD_FORMAT, MB_YESNO | MB_ICONQUESTION) == IDYES)
            return result;
    }
}
