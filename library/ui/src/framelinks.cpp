// The frame's commands whose work lives with other windows: the options sheet, the about box,
// library packages, printer backup and message files.
#include "vx/archive/aboutdlg.h"
#include "vx/archive/editorlink.h"
#include "vx/archive/finddlg.h"
#include "vx/archive/folderview.h"
#include "vx/archive/mainfrm.h"
#include "vx/archive/msgfile.h"
#include "vx/archive/package.h"
#include "vx/archive/pages.h"
#include "vx/archive/sheets.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/transfercmd.h"
#include "vx/ui/cmdui.h"

#include <memory>

namespace {
constexpr UINT IDS_OPTIONS_CAPTION = 10408;
constexpr UINT IDD_FIND = 131;

// The search dialog: made once, modeless, brought to the front on later requests.
std::unique_ptr<CFindDlg>& FindDialog()
{
    // Built on first use and kept until the process ends. It is returned by reference so that
    // callers can replace or reset the one shared pointer.
    static std::unique_ptr<CFindDlg> dlg;
    return dlg;
}
} // namespace

void ShowFindDialog(CWnd* pOwner)
{
    std::unique_ptr<CFindDlg>& dlg = FindDialog();
    // The object can outlive its window, so a dialog whose handle is gone is built anew, like one
    // never made. An existing window keeps its first owner: a different pOwner on a later call is
    // ignored.
    if (!dlg || !dlg->GetSafeHwnd()) {
        dlg = std::make_unique<CFindDlg>(pOwner);
        if (!dlg->Create(IDD_FIND, pOwner)) {
            // Dropping the half-made object lets the next request start from nothing.
            dlg.reset();
            return;
        }
    }
    dlg->ShowWindow(SW_SHOW);
    dlg->SetFocus();
}

// Does nothing when no dialog exists, so it may be called twice; a later ShowFindDialog makes a
// new one.
void DestroyFindDialog()
{
    std::unique_ptr<CFindDlg>& dlg = FindDialog();
    // The window goes first, while its C++ object is still whole.
    if (dlg && dlg->GetSafeHwnd())
        dlg->DestroyWindow();
    dlg.reset();
}

// Both strings are written only on OK; after a cancel they keep the caller's values.
BOOL RunOptionsSheet(CWnd* pOwner, CString& baseFolder, CString& contentsFolder)
{
    CRtlPropertySheet sheet(IDS_OPTIONS_CAPTION, pOwner);
    MirrorSheetWithFrame(sheet, pOwner);
    CPageFldrSave folders;
    CPageOptimize optimize;
    // The sheet is given addresses of locals, so both pages must stay in scope until DoModal
    // returns.
    sheet.AddPage(&folders);
    sheet.AddPage(&optimize);
    if (sheet.DoModal() != IDOK)
        return FALSE;
    baseFolder = folders.GetBaseFolder();
    contentsFolder = folders.GetContentsFolder();
    return TRUE;
}

void RunMessageFileDialog(CWnd* pOwner, const CString& path)
{
    CMsgFileDlg dlg(pOwner);
    dlg.SetFilePath(path);
    // With no folder view, the dialog opens without a folder path being set here.
    if (CFolderView* tree = GetFolderView())
        dlg.SetFolderPath(tree->GetSelectedFolderPath(TRUE));
    dlg.DoModal();
}

void RunAboutBox()
{
    CAboutDlg dlg(AfxGetMainWnd());
    dlg.DoModal();
}

// The leading :: is essential: without it the name would find this member and call itself without
// end.
void CMainFrame::OnExportPackage() { ::OnExportPackage(); }
void CMainFrame::OnUpdateExportPackage(CCmdUI* pCmdUI) { pCmdUI->Enable(CanExportPackage()); }
void CMainFrame::OnImportPackage() { ::OnImportPackage(); }
void CMainFrame::OnBackupFromPrinter() { ::OnBackupFromPrinter(); }
void CMainFrame::OnUpdateBackupFromPrinter(CCmdUI* pCmdUI) { pCmdUI->Enable(CanBackupFromPrinter()); }
void CMainFrame::OnMessageFile() { ::OnMessageFile(); }
void CMainFrame::OnUpdateMessageFile(CCmdUI* pCmdUI) { pCmdUI->Enable(CanMessageFile()); }
void CMainFrame::OnFolderMessageFile() { ::OnFolderMessageFile(); }
void CMainFrame::OnUpdateFolderMessageFile(CCmdUI* pCmdUI) { pCmdUI->Enable(CanFolderMessageFile()); }

// The :: again prevents self-calls in OnSaveTransferPackage and OnPrintLabelsWithDialog, which
// share their names with the global functions.
void CMainFrame::OnTransfer() { ::OnTransferCommand(); }
void CMainFrame::OnSaveTransferPackage() { ::OnSaveTransferPackage(); }
void CMainFrame::OnPrintLabels() { ::OnPrintLabelsDirect(); }
void CMainFrame::OnPrintLabelsWithDialog() { ::OnPrintLabelsWithDialog(); }
