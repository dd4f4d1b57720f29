#include "vx/archive/syncimportdlg.h"

CSyncImportDlg::CSyncImportDlg(CWnd* pParent) : CDialog(IDD_SYNC_IMPORT, pParent) {}

void CSyncImportDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_SYNC_IMPORT_FIRST, m_nChoice);
}

BOOL CSyncImportDlg::OnInitDialog() { return CDialog::OnInitDialog(); }
