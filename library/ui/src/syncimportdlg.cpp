/*
 * Shows the modal sync import dialog and carries the radio choice in and out through m_nChoice, a
 * zero-based index within the group that starts at IDC_SYNC_IMPORT_FIRST.
 */
#include "vx/archive/syncimportdlg.h"

#include "vx/archive/progressdlg.h"
#include "vx/ui/app.h"

CSyncImportDlg::CSyncImportDlg(CWnd* pParent) : CDialog(IDD_SYNC_IMPORT, pParent) {}

void CSyncImportDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_SYNC_IMPORT_FIRST, m_nChoice);
}

BOOL CSyncImportDlg::OnInitDialog() { return CDialog::OnInitDialog(); }

INT_PTR RunSyncImportDialog(int& choice)
{
    CSyncImportDlg dlg(AfxGetMainWnd());
    dlg.m_nChoice = choice;
    const INT_PTR answer = dlg.DoModal();
    // After a cancel the caller's choice keeps its old value.
    if (answer == IDOK)
        choice = dlg.m_nChoice;
    return answer;
}
