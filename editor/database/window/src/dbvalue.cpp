// The value entry dialogs and the database layer's questions.
#include "vx/dbwindow/dbvalue.h"

#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbsheets.h"
#include "vx/merge/dbctl.h"
#include "vx/ui/app.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/msg.h"
#include "vx/ui/res.h"

namespace {
constexpr int kValueEdit = 11371;
// The file dialogs' folder kind of database files.
constexpr int kDatabaseFolderKind = 1;
} // namespace

void CDBQueryDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kValueEdit, m_strValue);
    DDX_Text(pDX, 11370, m_strParamName);
}

// Closing the dialog this way does not run the data exchange, so the text is read by hand, and
// before the base class acts on the message, while the edit still exists.
LRESULT CDBQueryDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Closing the window keeps what was typed.
    if (message == WM_CLOSE)
        GetDlgItemText(kValueEdit, m_strValue);
    return CDialog::WindowProc(message, wParam, lParam);
}

// The base class fills the edit from m_strValue first. OK then starts enabled only if that text is
// not empty, and OnCommand keeps the button in step while the user types.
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
// Answers the database layer's questions with modal dialogs. FALSE or -1 means the user cancelled,
// and the output string is then left unchanged.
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
    // The tests run in order: openMode 3 gives 2 even for a file that cannot be edited, then
    // openMode 1 or such a file gives 1, then other nonzero values such as 2 give 0. Only openMode
    // 0 with an editable file asks the user, and a cancel there gives -1.
    int ChooseConnectMode(const CString& path, BYTE openMode) override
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
        // The copy choice shows only for xls and xlsx; case is ignored, so XLSX counts too.
        dialog.m_bHideCopyChoice = ext.CompareNoCase(u"xls") != 0 && ext.CompareNoCase(u"xlsx") != 0;
        if (dialog.DoModal() != IDOK)
            return -1;
        return dialog.m_nMode;
    }
    BOOL AskCopyTarget(const CString& path, CString& target) override
    {
        const CString kind = FileExtension(path);
        const CString filter = vx::LoadStringOrEmpty(kind.CompareNoCase(u"xlsx") == 0 ? 11782 : 11776);
        CFileDialog dialog(FALSE, kind, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
        // It starts where database files were last chosen; without that memory, beside the source.
        CString folder = InitialFileFolder(kDatabaseFolderKind, CString());
        if (folder.IsEmpty())
            folder = FolderPart(path);
        // The dialog structure holds a pointer into folder's buffer, so folder must stay alive and
        // unchanged until DoModal returns.
        dialog.m_ofn.lpstrInitialDir = folder;
        if (dialog.DoModal() != IDOK)
            return FALSE;
        target = dialog.GetPathName();
        RememberFileFolder(kDatabaseFolderKind, target);
        return TRUE;
    }
};
} // namespace

// The object is static because only its address is passed on; a second call registers the same
// object again.
void InstallDBPrompts()
{
    static DialogPrompts prompts;
    vx::SetDBPrompts(&prompts);
}

} // namespace vx::dbwindow
