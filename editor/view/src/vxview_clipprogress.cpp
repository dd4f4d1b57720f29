// The progress dialog of a long HTML import.
#include "vx/ui/app.h"
#include "vx/ui/commctl.h"
#include "vx/ui/wnd.h"
#include "vx/view/printjob.h"
#include "vx/view/vxview_clip.h"

IMPLEMENT_DYNAMIC(CImporProgressDlg, CDialog)

CImporProgressDlg::CImporProgressDlg(CWnd* parent) : CDialog(vx::kImportProgressTemplate, parent)
{
    vx::PrintUserAbort() = FALSE;
    Create(vx::kImportProgressTemplate, parent);
}

BOOL CImporProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (LPCTSTR name = AfxGetAppName())
        SetWindowText(name);
    return TRUE;
}

void CImporProgressDlg::OnCancel()
{
    // The window stays until the import ends at its next step: the fetches of the import
    // listen to the flag only while it is shown.
    vx::PrintUserAbort() = TRUE;
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->EnableWindow(FALSE);
}

void CImporProgressDlg::Start(int total, const CString& what)
{
    if (auto* bar = dynamic_cast<CProgressCtrl*>(GetDlgItem(vx::kImportProgressBar))) {
        bar->SetRange32(0, total);
        bar->SetPos(0);
    }
    CString text;
    GetDlgItemText(vx::kImportProgressText, text);
    text.Replace(u"%1", what);
    SetDlgItemText(vx::kImportProgressText, text);
}

BOOL CImporProgressDlg::Step(int units)
{
    if (auto* bar = dynamic_cast<CProgressCtrl*>(GetDlgItem(vx::kImportProgressBar))) {
        bar->OffsetPos(units);
        bar->UpdateWindow();
    }
    if (!vx::PrintUserAbort())
        vx::PumpMessages();
    return !vx::PrintUserAbort();
}
