// The value entry dialogs.
#include "vx/dbwindow/dbvalue.h"

#include "vx/merge/dbctl.h"
#include "vx/ui/msg.h"

namespace {
constexpr int kValueEdit = 11371;
} // namespace

void CDBQueryDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kValueEdit, m_strValue);
    DDX_Text(pDX, 11370, m_strParamName);
}

LRESULT CDBQueryDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Closing the window keeps what was typed.
    if (message == WM_CLOSE)
        GetDlgItemText(kValueEdit, m_strValue);
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CDBAddNewDlg::OnInitDialog()
{
    const BOOL focus = CDialog::OnInitDialog();
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!m_strValue.IsEmpty());
    return focus;
}

BOOL CDBAddNewDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kValueEdit && HIWORD(wParam) == EN_CHANGE) {
        GetDlgItemText(kValueEdit, m_strValue);
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->EnableWindow(!m_strValue.IsEmpty());
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDBAddNewDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kValueEdit, m_strValue);
    DDX_Text(pDX, 11400, m_strFieldName);
}

LRESULT CDBAddNewDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
        GetDlgItemText(kValueEdit, m_strValue);
    return CDialog::WindowProc(message, wParam, lParam);
}

void CDBPassWordDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 11240, m_strPassword);
}

namespace vx::dbwindow {

namespace {
class DialogPrompts : public IVxDBPrompts {
public:
    BOOL AskPassword(CString& password) override
    {
        CDBPassWordDlg dlg;
        if (dlg.DoModal() != IDOK)
            return FALSE;
        password = dlg.m_strPassword;
        return TRUE;
    }
    BOOL AskQueryParameter(const CString& name, CString& value) override
    {
        CDBQueryDlg dlg;
        dlg.SetParamName(name);
        if (dlg.DoModal() != IDOK)
            return FALSE;
        value = dlg.m_strValue;
        return TRUE;
    }
};
} // namespace

void InstallDBPrompts()
{
    static DialogPrompts prompts;
    vx::SetDBPrompts(&prompts);
}

} // namespace vx::dbwindow
