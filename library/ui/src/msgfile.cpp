/*
 * Makes new printer message files and edits message files in a dialog. A new file begins as a
 * blank working file in the transfer folder; the dialog fills it, and on OK copies it to the path
 * the user chose and records it in the document. Inside the dialog the list rows hold the texts,
 * and the two edit fields mirror the current row. Changes flow from the edits to the row at once
 * and from the rows to the file on OK. m_bShowing is raised while the code itself changes the
 * controls, so that the handlers do not take this for user input.
 */
#include "vx/archive/msgfile.h"

#include "vx/archive/folderview.h"
#include "vx/archive/mainfrm.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/shelverview.h"
#include "vx/base/file.h"
#include "vx/base/pathnames.h"
#include "vx/contents/helpers.h"
#include "vx/contents/shelverdoc.h"
#include "vx/contents/shelverlinks.h"
#include "vx/libtransfer/transfer.h"
#include "vx/libtransfer/trfiles.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/res.h"

#include <algorithm>

using namespace vx::contents;

namespace {

CString Decimal(int n)
{
    CString s;
    s.Format(u"%d", n);
    return s;
}

// The printer of a settings or backup folder: the folder's own name, else its parent's.
CString PrinterNameOfFolder(CShelverDoc& doc, FolderNode* folder)
{
    CString name = GetPrinterOfSpecialFolder(folder, doc.GetFolderKind(folder));
    // A folder inside a printer's special folder gets the name through its parent, one level up
    // and no further. An empty result makes the callers below give up.
    if (name.IsEmpty() && folder && folder->parent)
        name = GetPrinterOfSpecialFolder(folder->parent, doc.GetFolderKind(folder->parent));
    return name;
}

// A document passed in wins over the application's current one, and the result can still be null.
CShelverDoc* DocOr(CShelverDoc* doc) { return doc ? doc : GetShelverDoc(); }

} // namespace

// ---- the new-message-file command -------------------------------------------------------------

bool CanMakeMessageFile(CShelverDoc& doc, FolderNode* folder)
{
    // A null folder is answered with false, so the command handlers may pass on whatever the tree
    // gives them.
    if (!folder || doc.GetFolderKind(folder) != kKindPrinterConfig)
        return false;
    return vx::xfer::IsKindSupportedForPrinter(WORD(doc.GetFolderPrinterId(folder)), u"msq");
}

bool WriteNewMessageFile(CShelverDoc& doc, FolderNode* folder, const CString& path)
{
    const CString printer = PrinterNameOfFolder(doc, folder);
    if (printer.IsEmpty())
        return false;
    // An old working file is removed first, so no entries of an earlier printer remain among the
    // new ones.
    if (FileExists(path))
        DeleteFileW(path.GetString());
    vx::xfer::CMsqFile file(path);
    file.WriteProfileHeader();
    const int printerId = doc.GetFolderPrinterId(folder);
    // Without a converter all three stay 0, and the file gets its header values but no message
    // sections.
    int count = 0, dispLength = 0, printLength = 0;
    if (ILibraryConverter* converter = GetShelverLinks().converter) {
        converter->CnvInitializeForPrinter(printerId);
        count = converter->QueryInfo(2, 0, 0);
        dispLength = converter->CnvGetLimit(0);
        printLength = converter->CnvGetLimit(1);
    }
    CString id;
    // The low 16 bits as four hexadecimal digits: printer 300 is written as 012C.
    id.Format(u"%04X", unsigned(printerId & 0xFFFF));
    file.WriteMessageValue(u"Printer", printer);
    file.WriteMessageValue(u"PrinterID", id);
    file.WriteMessageValue(u"MaxUserMsgNum", Decimal(count));
    file.WriteMessageValue(u"MaxDispMsgLen", Decimal(dispLength));
    file.WriteMessageValue(u"MaxPrintMsgLen", Decimal(printLength));
    // The converter's count is written as it came; the sections stop where the dialog could
    // show them, so a converter answering thousands does not fill the disk.
    for (int n = 1; n <= std::min(count, kMaxShownMessages); ++n) {
        file.WriteDispMsg(n, CString());
        file.WritePrintMsg(n, CString());
        file.WriteSelected(n, 0);
    }
    // The dialog opens the same path through a file object of its own, so the values have to be on
    // disk by now.
    file.FlushIniFile();
    return true;
}

void RunNewMessageFile(CShelverDoc& doc, FolderNode* folder)
{
    if (!folder || PrinterNameOfFolder(doc, folder).IsEmpty())
        return;
    const CString path = doc.GetTransferFolderPath() + u"/" + kNewMessageFileName;
    // The folder may not exist yet, and the working file is written straight into it.
    CreateFolderTree(doc.GetTransferFolderPath().GetString());
    if (!WriteNewMessageFile(doc, folder, path))
        return;
    {
        CMsgFileDlg dialog(GetMainFrame(), &doc);
        dialog.SetFilePath(path);
        dialog.SetFolderPath(doc.GetFolderPath(folder));
        // FALSE makes OK ask for a name and save a copy, instead of ending with the working file.
        dialog.SetExistingFile(FALSE);
        dialog.DoModal();
    }
    // The working file is removed whether the dialog ended with OK or cancel; the block above has
    // already closed the dialog.
    DeleteFileW(path.GetString());
}

bool CanMessageFile()
{
    CShelverDoc* doc = GetShelverDoc();
    CFolderView* view = GetFolderView();
    return doc && view && CanMakeMessageFile(*doc, view->GetSelectedFolder());
}

bool CanFolderMessageFile()
{
    CShelverDoc* doc = GetShelverDoc();
    CFolderView* view = GetFolderView();
    // Differs from CanMessageFile in the folder it asks about: the tree's context folder, not its
    // selection.
    return doc && view && CanMakeMessageFile(*doc, view->GetContextFolder());
}

void OnMessageFile()
{
    CShelverDoc* doc = GetShelverDoc();
    CFolderView* view = GetFolderView();
    FolderNode* folder = view ? view->GetSelectedFolder() : nullptr;
    // The condition is tested again when the command runs, so an unsuitable folder does nothing
    // even if the command was not disabled.
    if (doc && CanMakeMessageFile(*doc, folder))
        RunNewMessageFile(*doc, folder);
}

void OnFolderMessageFile()
{
    CShelverDoc* doc = GetShelverDoc();
    CFolderView* view = GetFolderView();
    FolderNode* folder = view ? view->GetContextFolder() : nullptr;
    if (doc && CanMakeMessageFile(*doc, folder))
        RunNewMessageFile(*doc, folder);
}

CString SuggestMessageFilePath(const CString& folder, const CString& title)
{
    CString path;
    path.Format(u"%s/%s.msq", folder.GetString(), title.GetString());
    // Counts up until a free name is found: with New.msq and New1.msq present the result is
    // New2.msq. The name is not reserved, it only fills the save dialog.
    for (int n = 1; FileExists(path); ++n)
        path.Format(u"%s/%s%d.msq", folder.GetString(), title.GetString(), n);
    return path;
}

// ---- the message file dialog ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMsgFileDlg, CDialog)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_MSG_LIST, OnItemChanged)
    ON_BN_CLICKED(IDC_MSG_UP, OnUp)
    ON_BN_CLICKED(IDC_MSG_DOWN, OnDown)
    ON_BN_CLICKED(IDC_MSG_CLEAR, OnClear)
    ON_EN_CHANGE(IDC_MSG_DISPLAY, OnEditChange)
    ON_EN_CHANGE(IDC_MSG_PRINT, OnEditChange)
END_MESSAGE_MAP()

CMsgFileDlg::CMsgFileDlg(CWnd* pParent, CShelverDoc* doc) : CDialog(IDD_MESSAGE_FILE, pParent), m_pDoc(doc) {}

CMsgFileDlg::~CMsgFileDlg() = default;

void CMsgFileDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MSG_LIST, m_list);
    DDX_Control(pDX, IDC_MSG_DISPLAY, m_editDisp);
    DDX_Control(pDX, IDC_MSG_PRINT, m_editPrint);
    DDX_Text(pDX, IDC_MSG_DISPLAY, m_strDisp);
    // A limit of 0 or less means no length check. Each check directly follows the exchange of its
    // own field, so that a failure is tied to that field.
    if (m_nDispLimit > 0)
        DDV_MaxChars(pDX, m_strDisp, m_nDispLimit);
    DDX_Text(pDX, IDC_MSG_PRINT, m_strPrint);
    if (m_nPrintLimit > 0)
        DDV_MaxChars(pDX, m_strPrint, m_nPrintLimit);
}

BOOL CMsgFileDlg::OnInitDialog()
{
    CShelverDoc* doc = DocOr(m_pDoc);
    FolderNode* folder = nullptr;
    if (doc && !m_strFolderPath.IsEmpty())
        folder = doc->GetFolderByPath(m_strFolderPath);
    // An unknown or empty folder path falls back to the folder selected in the tree.
    if (!folder && GetFolderView())
        folder = GetFolderView()->GetSelectedFolder();
    if (ILibraryConverter* converter = GetShelverLinks().converter) {
        converter->CnvInitializeForPrinter(doc && folder ? doc->GetFolderPrinterId(folder) : 0);
        // The limits have to be known before the base class call below, which runs the first data
        // exchange.
        m_nDispLimit = converter->CnvGetLimit(0);
        m_nPrintLimit = converter->CnvGetLimit(1);
        m_bAllowDbcsDisp = converter->CnvSupportsOption(0);
        m_bAllowDbcsPrint = converter->CnvSupportsOption(1);
    }
    // Filling the list and the edits raises change notifications; with the flag up, the handlers
    // leave the rows alone.
    m_bShowing = true;
    CDialog::OnInitDialog();
    m_list.InsertColumn(0, vx::LoadStringOrEmpty(IDS_MSG_NUMBER_COLUMN), LVCFMT_LEFT, 60);
    m_list.InsertColumn(1, vx::LoadStringOrEmpty(IDS_MSG_DISPLAY_COLUMN), LVCFMT_LEFT, 120);
    m_list.InsertColumn(2, vx::LoadStringOrEmpty(IDS_MSG_PRINT_COLUMN), LVCFMT_LEFT, 145);
    m_list.ModifyStyle(0, LVS_NOSORTHEADER);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);

    vx::xfer::CMsqFile file(m_strFilePath);
    m_list.DeleteAllItems();
    // The number column holds two digits: rows beyond 99 are neither shown nor written.
    for (int n = 1; n <= std::min(file.GetMaxUserMsgNum(), kMaxShownMessages); ++n) {
        const CString disp = file.GetDispMsg(n);
        const CString print = file.GetPrintMsg(n);
        // Messages are numbered from 1 and rows from 0, so message 1 stands in row 0.
        const int row = m_list.InsertItem(n - 1, Decimal(n));
        if (row < 0 || !m_list.SetItemText(row, 1, disp) || !m_list.SetItemText(row, 2, print))
            break;
        if (n == 1) {
            m_strDisp = disp;
            m_strPrint = print;
        }
    }
    UpdateData(FALSE);
    if (!m_bExistingFile)
        SetDlgItemText(IDOK, vx::LoadStringOrEmpty(IDS_MSG_SAVE_BUTTON));
    // Lowered for a moment so that selecting the first row reaches OnItemChanged, which records it
    // as the current row.
    m_bShowing = false;
    if (m_list.GetItemCount() > 0) {
        m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.SetFocus();
    }
    m_bShowing = true;
    UpdateData(FALSE);
    m_bShowing = false;
    // FALSE tells the dialog not to move the focus, which has been set to the list.
    return FALSE;
}

int CMsgFileDlg::InsertCallbackRow(int index, LPARAM value)
{
    const int row = m_list.InsertItem(index, u"");
    if (row >= 0)
        m_list.SetItemData(row, DWORD_PTR(value));
    return row;
}

void CMsgFileDlg::ShowRow(int row)
{
    m_strDisp = row >= 0 ? m_list.GetItemText(row, 1) : CString();
    m_strPrint = row >= 0 ? m_list.GetItemText(row, 2) : CString();
    // Without the flag, setting the first field would start OnEditChange, which would copy the new
    // display text together with the old print text into the focused row.
    m_bShowing = true;
    SetDlgItemText(IDC_MSG_DISPLAY, m_strDisp);
    SetDlgItemText(IDC_MSG_PRINT, m_strPrint);
    m_bShowing = false;
}

void CMsgFileDlg::CopyEditsToRow(int row)
{
    if (row < 0 || row >= m_list.GetItemCount())
        return;
    // The length check shows its message; the row takes the texts all the same.
    UpdateData(TRUE);
    // A failed check ends the exchange early and can leave m_strPrint at its former value, so both
    // texts are read directly from the controls.
    GetDlgItemText(IDC_MSG_DISPLAY, m_strDisp);
    GetDlgItemText(IDC_MSG_PRINT, m_strPrint);
    m_list.SetItemText(row, 1, m_strDisp);
    m_list.SetItemText(row, 2, m_strPrint);
}

void CMsgFileDlg::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* item = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    if (pResult)
        *pResult = 0;
    // Notifications about a row losing its selection or focus are ignored; the row gaining it does
    // the work.
    if (m_bShowing || !item || item->iItem < 0 || !(item->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)))
        return;
    // Selection and focus can be reported separately for the same row, and the second report has
    // nothing left to do.
    if (item->iItem == m_nCurrentRow)
        return;
    // The row being left must take its texts before ShowRow overwrites the edits.
    if (m_nCurrentRow >= 0)
        CopyEditsToRow(m_nCurrentRow);
    ShowRow(item->iItem);
    m_nCurrentRow = item->iItem;
}

void CMsgFileDlg::OnEditChange()
{
    if (m_bShowing)
        return;
    // Each change goes straight into the focused row, so the list is up to date when OnOK reads
    // it.
    const int row = m_list.GetNextItem(-1, LVNI_FOCUSED);
    if (row >= 0)
        CopyEditsToRow(row);
}

void CMsgFileDlg::MoveRow(int from, int to)
{
    // Only the texts change places; the number column stays. Moving row 2 to row 1 puts its texts
    // under number 2 and the other texts under number 3.
    const CString disp = m_list.GetItemText(from, 1);
    const CString print = m_list.GetItemText(from, 2);
    m_list.SetItemText(from, 1, m_list.GetItemText(to, 1));
    m_list.SetItemText(from, 2, m_list.GetItemText(to, 2));
    m_list.SetItemText(to, 1, disp);
    m_list.SetItemText(to, 2, print);
    // The moved texts follow the selection; the row change must not copy the edits back.
    m_bShowing = true;
    m_list.SetItemState(from, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetItemState(to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_bShowing = false;
    // OnItemChanged returned early because of the flag, so the current row is set by hand.
    // Otherwise the next selection would copy the edits into the wrong row.
    m_nCurrentRow = to;
    ShowRow(to);
}

void CMsgFileDlg::OnUp()
{
    const int row = m_list.GetNextItem(-1, LVNI_FOCUSED);
    // Neither the first row nor -1, meaning no focused row, can move up.
    if (row > 0)
        MoveRow(row, row - 1);
}

void CMsgFileDlg::OnDown()
{
    const int row = m_list.GetNextItem(-1, LVNI_FOCUSED);
    if (row >= 0 && row + 1 < m_list.GetItemCount())
        MoveRow(row, row + 1);
}

void CMsgFileDlg::OnClear()
{
    const int row = m_list.GetNextItem(-1, LVNI_FOCUSED);
    if (row < 0)
        return;
    m_list.SetItemText(row, 1, u"");
    m_list.SetItemText(row, 2, u"");
    // The edits must be emptied as well, or the next change of row would copy the old texts back.
    ShowRow(row);
}

void CMsgFileDlg::OnOK()
{
    vx::xfer::CMsqFile file(m_strFilePath);
    // The result is only remembered here: the rows are written to the file even when a text is too
    // long, but the dialog then stays open.
    const BOOL good = UpdateData(TRUE);
    const int rows = m_list.GetItemCount();
    // Bounded by the rows, by the count stored in the file and by the limit for shown messages,
    // whichever is smallest.
    for (int r = 0; r < rows && r < std::min(file.GetMaxUserMsgNum(), kMaxShownMessages); ++r) {
        file.WriteDispMsg(r + 1, m_list.GetItemText(r, 1));
        file.WritePrintMsg(r + 1, m_list.GetItemText(r, 2));
        file.WriteSelected(r + 1, 1);
    }
    file.FlushIniFile();
    if (!good)
        return;
    if (m_bExistingFile) {
        EndDialog(IDOK);
        return;
    }
    // Cancelling the save dialog or a failed copy keeps this dialog open with its texts.
    if (SaveAsNewFile())
        EndDialog(IDOK);
}

bool CMsgFileDlg::SaveAsNewFile()
{
    CShelverDoc* doc = DocOr(m_pDoc);
    if (!doc)
        return false;
    const CString folder = doc->GetTransferFolderPath();
    const CString suggested = SuggestMessageFilePath(folder, GetFileTitleBeforeLastDot(vx::LoadStringOrEmpty(IDS_MSG_NEW_NAME)));
    const CString filter = vx::LoadStringOrEmpty(IDS_MSG_FILTER) + u"||";
    CFileDialog dialog(FALSE, u"*.msq", suggested.GetString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       filter.GetString(), this);
    // The structure keeps just the pointer, so folder has to live until DoModal has returned.
    dialog.m_ofn.lpstrInitialDir = folder.GetString();
    if (dialog.DoModal() != IDOK)
        return false;
    const CString chosen = dialog.GetPathName();
    // Choosing the working file itself needs no copy. An existing target is overwritten, since the
    // save dialog has already asked about that.
    if (chosen != m_strFilePath && !CopyFileW(m_strFilePath.GetString(), chosen.GetString(), FALSE)) {
        // Nothing is filed for a file that is not there.
        CString text;
        text.Format(vx::LoadStringOrEmpty(IDP_MSG_COPY_FAILED).GetString(), chosen.GetString());
        RtlMessageBox(text, MB_OK | MB_ICONERROR);
        return false;
    }
    m_strSavedPath = chosen;
    doc->ImportFileRecord(chosen, m_strFolderPath);
    if (CShelverView* list = GetShelverView()) {
        // The list is refreshed before the selection, so that the new file has an item to select.
        list->RefreshItems(-1, true, false);
        list->SelectItemByPath(chosen);
    }
    return true;
}
