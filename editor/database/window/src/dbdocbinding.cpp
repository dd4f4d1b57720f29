// The steps of the merge binding's own open that need the database window: the open-mode
// question, the connection by kind and the label list's file and table.
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/ui/app.h"

using namespace vx::dbwindow;

int CDBDocEx::ChooseConnectMode(const CString& path, BYTE openMode)
{
    // Only the engine's own files can be edited; the others are always read-only.
    const BOOL editable = IsDatabaseFileWritable(path) && IsDialogResourcePresent(IDD_DB_MODE);
    if (openMode == 3)
        return 2;
    if (openMode == 1 || !editable)
        return 1;
    if (openMode != 0)
        return 0;
    CDBModeDlg dialog(AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr);
    const CString ext = FileExtension(path);
    dialog.m_bHideCopyChoice = ext.CompareNoCase(u"xls") != 0 && ext.CompareNoCase(u"xlsx") != 0;
    if (dialog.DoModal() != IDOK)
        return -1;
    return dialog.m_nMode;
}

BOOL CDBDocEx::ConnectSource(const CString& path, int mode, const CString& server, const CString& user,
                             const CString& password, BOOL integratedSecurity, BOOL labelList)
{
    if (labelList)
        return OpenDatabaseFile(path, TRUE);
    m_bLabelListMode = FALSE;
    return Connect(path, mode, server, user, password, integratedSecurity);
}

void CDBDocEx::LabelListRecordsAdded()
{
    ForgetFieldEdit();
    NotifyLabelListChanged(1);
}
